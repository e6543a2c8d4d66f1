// What the end-to-end tests share: running the built unbrace (UNBRACE_BINARY)
// directly, no shell between, in a fresh folder of each test's own, and
// reading what it left: the console text, the exit status, the files. How a
// program is started is each system's own (posix/ or windows/ beside this
// file, the build choosing one).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"

namespace fs = std::filesystem;

// A cross build run under Wine names the binary by its Unix path; Wine's Z:
// drive is the Unix root.
inline std::string unbrace_binary() {
    const std::string path = UNBRACE_BINARY;
    return on_windows && path.front() == '/' ? "Z:" + path : path;
}

// The words that run the unbrace at binary on args: its path, after the
// wrapper (valgrind, an emulator) that UNBRACE_TEST_WRAPPER may name, its
// words apart by blanks.
inline std::vector<std::string> unbrace_argv(const std::string& binary = unbrace_binary(),
                                             const std::vector<std::string>& args = {}) {
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("UNBRACE_TEST_WRAPPER")) {
        std::istringstream in(wrapper);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
    }
    words.push_back(binary);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Text as a text stream writes it: on Windows each line feed as CR LF.
inline std::string as_written(const std::string& text) {
    if (!on_windows) {
        return text;
    }
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return crlf;
}

// Starts unbrace on args with its standard input a pipe the test writes
// through .to, its console output going to console_file. close_pipe ends
// the input and waits for it.
inline piped_run open_pipe_to(const std::vector<std::string>& args, const fs::path& console_file,
                              const std::string& binary = unbrace_binary(),
                              const start_options& how = {}) {
    return start_piped(unbrace_argv(binary, args), console_file, how);
}

// The text most runs strip, and what unbrace makes of it.
inline const std::string sample = "keep{drop}\n{note}\nx{\nhidden\n}y\n";
inline const std::string sample_stripped = as_written("keep\n\nx\ny\n\n");

struct run_result {
    int status;
    std::string console;
};

class front_end : public testing::Test {
  protected:
    void SetUp() override {
        root = fresh_test_folder("front_end");
        fs::create_directories(root / "work");
        fs::create_directories(root / "io");
        saved_directory = fs::current_path();
        fs::current_path(root / "work");
    }

    void TearDown() override {
        fs::current_path(saved_directory);
        fs::remove_all(root);
    }

    // Runs unbrace in the work folder with console_input as its standard
    // input, started as how says (limits, a program before it).
    run_result run(const std::vector<std::string>& args, const std::string& console_input = "",
                   const start_options& how = {}) {
        write_file(root / "io" / "stdin", console_input);
        const int status = run_program(unbrace_argv(binary, args), root / "io" / "stdin",
                                       root / "io" / "stdout", how);
        return {status, read_file(root / "io" / "stdout")};
    }

    // The names in the work folder, so a test can see nothing was created.
    std::vector<std::string> work_listing() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "work")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    fs::path saved_directory;
    std::string binary = unbrace_binary(); // the unbrace that run() starts
};

// A name in UTF-8 as a path. On Windows a plain string would be taken in
// another code page; elsewhere names are bytes, whatever they hold.
inline fs::path path_of(const std::string& name) {
#ifdef _WIN32
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return fs::path(name);
#endif
}

// Writes the file called name, making its folders.
inline void put_file(const std::string& name, const std::string& text) {
    const fs::path path = path_of(name);
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    write_file(path, text);
}
