// Runs the built unbrace in a fresh folder and checks what a user sees: the
// console text byte for byte, the exit status and the files left behind, on
// every system. What only a POSIX system lets a test cause is in
// posix/front_end_posix_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end.h"
#include "reference_strip.h"

namespace {

TEST_F(front_end, names_the_output_by_the_first_dot_and_writes_it_there) {
    struct naming_case {
        const char* input;
        const char* output;
    };
    const naming_case cases[] = {
        {"notes.txt", "notes.strip"},         {"archive.tar.gz", "archive.strip"},
        {"README", "README.strip"},           {".profile", ".profile.strip"},
        {"./data.txt", "./data.txt.strip"},   {"../data.txt", "../data.txt.strip"},
        {"old.files/notes.txt", "old.strip"}, {"sub/notes.txt", "sub/notes.strip"},
    };
    fs::create_directories("old.files");
    fs::create_directories("sub");
    for (const naming_case& c : cases) {
        write_file(c.input, sample);
        const run_result r = run({c.input});
        EXPECT_EQ(r.console, as_written(std::string("Output file is ") + c.output + "\n"))
            << c.input;
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(read_file(c.output), sample_stripped) << c.input;
        EXPECT_EQ(read_file(c.input), sample) << "input changed: " << c.input;
    }
}

// Runs of one shape: files and folders made, unbrace run with arguments
// and typed text, then the console, the status and the files compared. Each
// row is a test of its own.
struct run_case {
    const char* name = "";
    std::vector<std::pair<std::string, std::string>> files = {}; // made first: name, text
    std::vector<std::string> folders = {};                       // made first
    std::vector<std::string> args = {};
    std::string typed = {};   // standard input
    std::string console = {}; // as the program writes it, line feeds for line ends
    int status = 0;
    std::vector<std::pair<std::string, std::string>> outputs = {}; // name, text (line feeds)
    std::vector<std::string> listing = {}; // the work folder's names after, unless empty
};

const run_case run_cases[] = {
    {.name = "asks_for_the_name_and_takes_one_word",
     .files = {{"my", sample}},
     .typed = "\n  \t\n my file.txt\n",
     .console = "Strip what file? Output file is my.strip\n",
     .status = 0,
     .outputs = {{"my.strip", "keep\n\nx\ny\n\n"}}},
    {.name = "an_empty_argument_asks_too",
     .files = {{"notes.txt", sample}},
     .args = {"", "ignored.txt"},
     .typed = "notes.txt",
     .console = "Strip what file? Output file is notes.strip\n",
     .status = 0,
     .listing = {"notes.strip", "notes.txt"}},
    {.name = "end_of_input_at_the_prompt_is_no_file",
     .typed = "  \n",
     .console = "Strip what file? No File \n",
     .status = 1},
    {.name = "further_arguments_have_no_effect",
     .files = {{"a.txt", sample}, {"b.txt", sample}},
     .args = {"a.txt", "b.txt", "-x"},
     .console = "Output file is a.strip\n",
     .status = 0,
     .listing = {"a.strip", "a.txt", "b.txt"}},
    {.name = "a_missing_input_is_no_file_and_creates_nothing",
     .files = {{"other", ""}},
     .args = {"missing.txt"},
     .console = "No File missing.txt\n",
     .status = 1,
     .listing = {"other"}},
    {.name = "a_name_of_quotes_blanks_and_backslashes_arrives_whole",
     .files = {{"other", ""}},
     .args = {"say \"hi\\\" \\ to\\\\"},
     .console = "No File say \"hi\\\" \\ to\\\\\n",
     .status = 1,
     .listing = {"other"}},
    {.name = "a_directory_is_no_file_and_creates_nothing",
     .folders = {"folder.d"},
     .args = {"folder.d"},
     .console = "No File folder.d\n",
     .status = 1,
     .listing = {"folder.d"}},
    {.name = "an_empty_input_gives_one_line_break",
     .files = {{"empty.txt", ""}},
     .args = {"empty.txt"},
     .console = "Output file is empty.strip\n",
     .status = 0,
     .outputs = {{"empty.strip", "\n"}}},
    {.name = "overwrites_an_existing_output",
     .files = {{"notes.txt", "new\n"}, {"notes.strip", std::string(10000, 'o')}},
     .args = {"notes.txt"},
     .console = "Output file is notes.strip\n",
     .status = 0,
     .outputs = {{"notes.strip", "new\n\n"}}},
    {.name = "says_when_the_output_cannot_be_created",
     .files = {{"notes.txt", sample}},
     .folders = {"notes.strip"},
     .args = {"notes.txt"},
     .console = "Output file is notes.strip\nCannot create notes.strip\n",
     .status = 2,
     .listing = {"notes.strip", "notes.txt"}},
};

class front_end_run : public front_end, public testing::WithParamInterface<run_case> {};

TEST_P(front_end_run, gives_what_the_row_says) {
    const run_case& c = GetParam();
    for (const auto& [name, text] : c.files) {
        write_file(name, text);
    }
    for (const std::string& folder : c.folders) {
        fs::create_directories(folder);
    }
    const run_result r = run(c.args, c.typed);
    EXPECT_EQ(r.console, as_written(c.console));
    EXPECT_EQ(r.status, c.status);
    for (const auto& [name, text] : c.outputs) {
        EXPECT_EQ(read_file(name), as_written(text)) << name;
    }
    if (!c.listing.empty()) {
        EXPECT_EQ(work_listing(), c.listing);
    }
    for (const std::string& folder : c.folders) {
        EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder)) << folder << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(rows, front_end_run, testing::ValuesIn(run_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(front_end, shows_the_prompt_before_waiting_for_the_answer) {
    write_file("notes.txt", sample);
    const fs::path console = root / "io" / "stdout";
    piped_run answer = open_pipe_to({}, console);
    ASSERT_NE(answer.to, nullptr);
    // The answer is given once the prompt has reached the console file. A
    // prompt left in a buffer never gets there while the program waits.
    bool prompt_seen = false;
    for (int tries = 0; tries < 1000 && !prompt_seen; ++tries) {
        prompt_seen = read_file(console) == "Strip what file? ";
        if (!prompt_seen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::fputs("notes.txt\n", answer.to);
    const int status = exit_status(close_pipe(answer));
    EXPECT_TRUE(prompt_seen);
    EXPECT_EQ(read_file(console), as_written("Strip what file? Output file is notes.strip\n"));
    EXPECT_EQ(status, 0);
}

TEST_F(front_end, reads_and_writes_text_the_way_the_platform_does) {
    // Windows text streams turn CR LF into LF when reading, end the text at
    // a Ctrl-Z and write each LF as CR LF; elsewhere bytes pass unchanged.
    struct text_case {
        const char* stem;
        std::string input;
        std::string output_here;
        std::string output_on_windows;
    };
    const text_case cases[] = {
        {"crlf", "a{b}c\r\nd\r\n", "ac\r\nd\r\n\n", "ac\r\nd\r\n\r\n"},
        {"lone_cr", "a\rb{c}\n", "a\rb\n\n", "a\rb\r\n\r\n"},
        {"ctrl_z", "ab{c}\x1a{never\nread", "ab\x1a\n", "ab\r\n"},
        {"span_over_crlf_lines", "x{\r\nhidden\r\n}y\r\n", "x\ny\r\n\n", "x\r\ny\r\n\r\n"},
    };
    for (const text_case& c : cases) {
        const std::string stem = c.stem;
        write_file(stem + ".txt", c.input);
        const run_result r = run({stem + ".txt"});
        EXPECT_EQ(r.console, as_written("Output file is " + stem + ".strip\n"));
        EXPECT_EQ(r.status, 0) << stem;
        EXPECT_EQ(read_file(stem + ".strip"), on_windows ? c.output_on_windows : c.output_here)
            << stem;
    }
}

TEST_F(front_end, a_backslash_is_part_of_the_name) {
    // On Windows it separates folders; elsewhere it is just a character.
    if (on_windows) {
        fs::create_directories("sub");
    }
    write_file("sub\\notes.txt", sample);
    const run_result r = run({"sub\\notes.txt"});
    EXPECT_EQ(r.console, as_written("Output file is sub\\notes.strip\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file("sub\\notes.strip"), sample_stripped);
}

TEST_F(front_end, takes_long_names_whole_from_argument_and_prompt) {
    const std::string stem(200, 'n');
    write_file(stem + ".txt", "a{b}c");
    const run_result from_argument = run({stem + ".txt"});
    EXPECT_EQ(from_argument.console, as_written("Output file is " + stem + ".strip\n"));
    EXPECT_EQ(read_file(stem + ".strip"), as_written("ac\n"));
    fs::remove(stem + ".strip");
    const run_result from_prompt = run({}, stem + ".txt\n");
    EXPECT_EQ(from_prompt.console,
              as_written("Strip what file? Output file is " + stem + ".strip\n"));
    EXPECT_EQ(read_file(stem + ".strip"), as_written("ac\n"));
}

TEST_F(front_end, refuses_a_name_longer_than_its_folder_holds) {
    // A last part of 255 bytes is the most a folder holds on the file
    // systems the tests run on (ext4, tmpfs, NTFS as Wine gives it): a stem
    // one byte longer has its input but not its output. Given and typed.
    const std::string longest(255 - 6, 'n');
    const std::string over(256 - 6, 'q');
    write_file(longest + ".txt", "a{b}c");
    write_file(over + ".txt", "a{b}c");
    for (const bool typed : {false, true}) {
        const std::string what = typed ? "typed" : "given";
        const std::string prompt = typed ? "Strip what file? " : "";
        const run_result fits = typed ? run({}, longest + ".txt\n") : run({longest + ".txt"});
        EXPECT_EQ(fits.console, as_written(prompt + "Output file is " + longest + ".strip\n"))
            << what;
        EXPECT_EQ(fits.status, 0) << what;
        EXPECT_EQ(read_file(longest + ".strip"), as_written("ac\n")) << what;
        fs::remove(longest + ".strip");
        const run_result refused = typed ? run({}, over + ".txt\n") : run({over + ".txt"});
        EXPECT_EQ(refused.console, as_written(prompt + "Output file is " + over +
                                              ".strip\nCannot create " + over + ".strip\n"))
            << what;
        EXPECT_EQ(refused.status, 2) << what;
        EXPECT_EQ(work_listing(), (std::vector<std::string>{longest + ".txt", over + ".txt"}))
            << what;
    }
}

TEST_F(front_end, keeps_every_character_of_a_name) {
    // Some look like a file beside them (a decoy), which must be left alone.
    struct name_case {
        std::string input;
        std::string output;
        std::string decoy;
        std::string decoy_output; // must not appear
    };
    std::vector<name_case> cases = {
        {"日本語のメモ.txt", "日本語のメモ.strip", "", ""},
        {"Ελληνικά/σημειώσεις.txt", "Ελληνικά/σημειώσεις.strip", "", ""},
        {"Ωmega.txt", "Ωmega.strip", "Omega.txt", "Omega.strip"},
        {"a／b.txt", "a／b.strip", "a/b.txt", "a/b.strip"},
        {"naïve café.txt", "naïve café.strip", "naive cafe.txt", "naive cafe.strip"},
        {"😀 beyond the first plane.txt", "😀 beyond the first plane.strip", "", ""},
    };
    if (!on_windows) {
        // Wine 8 keeps the 260-character limit whatever the manifest says.
        cases.push_back({std::string(120, 'd') + "/" + std::string(120, 'e') + "/notes.txt",
                         std::string(120, 'd') + "/" + std::string(120, 'e') + "/notes.strip", "",
                         ""});
        cases.push_back({"\xff\xfe not UTF-8.txt", "\xff\xfe not UTF-8.strip", "", ""});
    }
    for (const name_case& c : cases) {
        put_file(c.input, sample);
        if (!c.decoy.empty()) {
            put_file(c.decoy, "decoy{x}\n");
        }
        for (const bool from_prompt : {false, true}) {
            const bool has_blank = c.input.find(' ') != std::string::npos;
            if (from_prompt && has_blank) {
                continue; // the prompt takes one word
            }
            fs::remove(path_of(c.output));
            const run_result r = from_prompt ? run({}, c.input + "\n") : run({c.input});
            const std::string what = c.input + (from_prompt ? " typed" : "");
            EXPECT_EQ(r.console, as_written((from_prompt ? "Strip what file? " : "") +
                                            std::string("Output file is ") + c.output + "\n"))
                << what;
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_EQ(read_file(path_of(c.output)), sample_stripped) << what;
        }
        if (!c.decoy.empty()) {
            EXPECT_EQ(read_file(path_of(c.decoy)), "decoy{x}\n") << c.decoy;
            EXPECT_FALSE(fs::exists(path_of(c.decoy_output))) << c.decoy_output;
        }
    }
}

TEST_F(front_end, refuses_an_output_named_like_a_windows_device) {
    // Windows keeps these names for devices, which would swallow the text.
    // Elsewhere they are names like any other. The folders are only passed
    // through: Windows takes "x/.." away by itself, as it would not let
    // such a folder be made; elsewhere they are made.
    struct device_case {
        const char* folder;
        const char* input;
        const char* output;
    };
    const device_case cases[] = {
        {"aux.d", "aux.d/../n.txt", "aux.strip"},
        {"nul.old", "nul.old/../n.txt", "nul.strip"},
        {"CoM9.d", "CoM9.d/../n.txt", "CoM9.strip"},
        {"lpt\xc2\xb9.d", "lpt\xc2\xb9.d/../n.txt", "lpt\xc2\xb9.strip"},
        {"sub/con.d", "sub/con.d/../../n.txt", "sub/con.strip"},
        {"Nul .d", "Nul .d/../n.txt", "Nul .strip"},
    };
    write_file("n.txt", sample);
    for (const device_case& c : cases) {
        const std::string input = c.input;
        const std::string output = c.output;
        if (!on_windows) {
            fs::create_directories(path_of(c.folder));
        }
        const run_result r = run({input});
        if (on_windows) {
            EXPECT_EQ(r.console,
                      as_written("Output file is " + output + "\nCannot create " + output + "\n"))
                << input;
            EXPECT_EQ(r.status, 2) << input;
        } else {
            EXPECT_EQ(r.console, "Output file is " + output + "\n") << input;
            EXPECT_EQ(r.status, 0) << input;
            EXPECT_EQ(read_file(path_of(output)), sample_stripped) << input;
        }
    }
}

TEST_F(front_end, refuses_a_windows_device_named_with_a_colon) {
    // On Windows nul:x.txt is the NUL device, which reads as empty, and
    // nul:x.strip would swallow the text; elsewhere both are plain names.
    if (!on_windows) {
        write_file("nul:x.txt", sample);
    }
    const run_result r = run({"nul:x.txt"});
    if (on_windows) {
        EXPECT_EQ(r.console, as_written("Output file is nul:x.strip\nCannot create nul:x.strip\n"));
        EXPECT_EQ(r.status, 2);
    } else {
        EXPECT_EQ(r.console, "Output file is nul:x.strip\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file("nul:x.strip"), sample_stripped);
    }
}

// POSIX systems replace the link in one rename; Windows refuses it.
TEST_F(front_end, replaces_a_link_to_a_folder_where_a_rename_can) {
    fs::create_directories("real.d");
    write_file("real.d/kept", "kept\n");
    std::error_code no_link;
    fs::create_directory_symlink("real.d", "notes.strip", no_link);
    if (no_link) { // as under Wine
        GTEST_SKIP() << "no links to folders here: " << no_link.message();
    }
    write_file("notes.txt", sample);
    const run_result r = run({"notes.txt"});
    if (on_windows) {
        EXPECT_EQ(r.console, as_written("Output file is notes.strip\nCannot create notes.strip\n"));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(fs::is_directory("notes.strip")) << "the link is gone";
    } else {
        EXPECT_EQ(r.console, "Output file is notes.strip\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(fs::is_symlink("notes.strip"));
        EXPECT_EQ(read_file("notes.strip"), sample_stripped);
    }
    EXPECT_EQ(read_file("real.d/kept"), "kept\n");
}

TEST_F(front_end, refuses_to_write_over_its_own_input) {
    write_file("notes.strip", sample);
    std::vector<std::string> stems = {"notes"};
    // Links where the file system has them: the same file by another name.
    write_file("linked.txt", sample);
    std::error_code no_link;
    fs::create_hard_link("linked.txt", "linked.strip", no_link);
    if (!no_link) {
        stems.push_back("linked");
    }
    write_file("symlinked.txt", sample);
    fs::create_symlink("symlinked.txt", "symlinked.strip", no_link);
    if (!no_link) {
        stems.push_back("symlinked");
    }
    EXPECT_TRUE(on_windows || stems.size() == 3) << "links are expected to work here";
    for (const std::string& stem : stems) {
        const std::string input = stem == "notes" ? "notes.strip" : stem + ".txt";
        const run_result r = run({input});
        EXPECT_EQ(r.console, as_written("Output file is " + stem + ".strip\nOutput file " + stem +
                                        ".strip is the input file\n"));
        EXPECT_EQ(r.status, 2) << input;
        EXPECT_EQ(read_file(input), sample) << "input harmed: " << input;
    }
}

// Inputs no one writes on purpose; each must end, quickly, with what the rule
// gives. They avoid CR LF pairs and Ctrl-Z, which a Windows text stream
// changes, so one expectation holds on every platform.
TEST_F(front_end, survives_hostile_inputs) {
    std::string binary;
    std::uint32_t x = 12345;
    while (binary.size() < (1 << 20)) {
        x = x * 1103515245u + 12345u;
        const char c = static_cast<char>(x >> 24);
        binary += c == '\x1a' || c == '\r' ? '\0' : c;
    }
    binary += std::string(300, '\0') + std::string(300, '\xff');
    struct hostile_case {
        const char* stem;
        std::string input;
    };
    const hostile_case cases[] = {
        {"nested",
         std::string(1, 'a') + std::string(3000000, '{') + "b" + std::string(3000000, '}') + "c"},
        {"closes", std::string(1000000, '}')},
        {"binary", binary},
        {"carriage_returns", std::string(100000, '\r')},
    };
    for (const hostile_case& c : cases) {
        const std::string stem = c.stem;
        write_file(stem + ".txt", c.input);
        const run_result r = run({stem + ".txt"});
        EXPECT_EQ(r.console, as_written("Output file is " + stem + ".strip\n"));
        EXPECT_EQ(r.status, 0) << stem;
        EXPECT_EQ(read_file(stem + ".strip"), as_written(reference_strip(c.input))) << stem;
    }
    EXPECT_EQ(reference_strip(cases[0].input), "ac\n");
    EXPECT_EQ(reference_strip(cases[1].input), "}\n");
}

} // namespace
