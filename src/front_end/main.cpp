// unbrace FILE: writes FILE's text, less every brace-enclosed span, to the
// file named by derive_output_name. With no FILE it asks for one.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "console.h"
#include "input_file.h"
#include "output_file.h"
#include "output_name.h"
#include "text_files.h"

namespace {

constexpr int exit_done = 0;
constexpr int exit_no_input = 1;
constexpr int exit_failed = 2;

bool is_blank(int c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// No file name is longer than this on any system it runs on (Windows allows
// 32,767 UTF-16 units, three bytes each at most); a longer word is not kept
// whole, so memory stays bounded whatever is piped in.
constexpr std::size_t longest_name = 128 * 1024;

struct answer {
    std::string word;
    bool too_long = false; // word holds only its first longest_name bytes
};

// Shows a message: format with name in place of its one "%s".
void say(console& con, std::string_view format, const std::string& name) {
    const std::size_t at = format.find("%s");
    std::string text(format.substr(0, at));
    text += name;
    text += format.substr(at + 2);
    console_write(con, text);
}

// Asks on the console and reads one word, as scanf's "%s" would: leading
// white space is skipped and the word ends before the next. Empty when the
// input ends first.
answer ask_for_name(console& con) {
    console_write(con, "Strip what file? ");
    console_flush(con); // the prompt must be seen before we wait
    answer a;
    int c = console_read_byte(con);
    while (c != EOF && is_blank(c)) {
        c = console_read_byte(con);
    }
    while (c != EOF && !is_blank(c)) {
        if (a.word.size() < longest_name) {
            a.word.push_back(static_cast<char>(c));
        } else {
            a.too_long = true;
        }
        c = console_read_byte(con);
    }
    // A name is a C string: a NUL byte ends it.
    if (const std::size_t nul = a.word.find('\0'); nul != std::string::npos) {
        a.word.resize(nul);
        a.too_long = false;
    }
    return a;
}

int strip_file(console& con, const std::string& input_name) {
    std::FILE* in = open_input(input_name);
    if (in == nullptr) {
        say(con, "No File %s\n", input_name);
        return exit_no_input;
    }
    const std::string output_name = derive_output_name(input_name);
    say(con, "Output file is %s\n", output_name);
    // Seen before the output is made, also through a pipe or a file; where
    // standard output is broken, nothing is touched.
    console_flush(con);
    if (con.failed) {
        std::fclose(in);
        return exit_failed;
    }
    if (is_input_file(in, output_name)) {
        std::fclose(in);
        say(con, "Output file %s is the input file\n", output_name);
        return exit_failed;
    }
    output_file out;
    if (!open_output(out, output_name, in)) {
        std::fclose(in);
        say(con, "Cannot create %s\n", output_name);
        return exit_failed;
    }
    // The filter writes blocks of its own; a stream buffer would only split
    // each into two writes. Should this fail, the buffer stays: slower, as
    // correct.
    std::setvbuf(out.stream, nullptr, _IONBF, 0);
    strip_result result = strip_text_file(in, out.stream);
    if (std::fclose(in) != 0 && result == strip_result::ok) {
        result = strip_result::read_failed;
    }
    if (result == strip_result::ok && !finish_output(out)) {
        result = strip_result::write_failed;
    }
    switch (result) {
    case strip_result::ok:
        return exit_done;
    case strip_result::read_failed:
        say(con, "Cannot read %s\n", input_name);
        break;
    case strip_result::write_failed:
        say(con, "Cannot write %s\n", output_name);
        break;
    case strip_result::out_of_memory:
        say(con, "Not enough memory to strip %s\n", input_name);
        break;
    }
    abandon_output(out); // the output stays as it was
    return exit_failed;
}

} // namespace

int main(int argc, char** argv) {
    console con;
    answer name;
    if (argc > 1) {
        name.word = argv[1];
    }
    if (name.word.empty()) {
        name = ask_for_name(con);
    }
    int status = exit_no_input;
    if (name.too_long) {
        // No file has such a name, and its first part must not be taken
        // for one.
        say(con, "No File %s\n", name.word);
    } else {
        status = strip_file(con, name.word);
    }
    // Messages that never reached the console are a failure too.
    if (!console_finish(con) && status == exit_done) {
        status = exit_failed;
    }
    return status;
}
