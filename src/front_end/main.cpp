// unbrace FILE: writes FILE's text, less every brace-enclosed span, to the
// file named by derive_output_name. With no FILE it asks for one. Nothing
// here allocates or throws: names live in fixed buffers or where the system
// put them, and messages go out straight, a piece at a time.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console.h"
#include "input_file.h"
#include "interrupt_cleanup.h"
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

// The name typed at the prompt, and the output's name: static, so that
// neither a small stack limit nor a want of memory can refuse them.
char typed_name[longest_name + 1];
char output_name[longest_name + output_suffix_size];

struct answer {
    const char* word = "";
    bool too_long = false; // longer than longest_name: word holds only its first part
};

// Shows a message: format with name in place of its one "%s".
void say(console& con, std::string_view format, std::string_view name) {
    const std::size_t at = format.find("%s");
    if (at == std::string_view::npos) {
        console_write(con, format);
        return;
    }
    // Cut by hand: substr checks, and would throw.
    console_write(con, std::string_view(format.data(), at));
    console_write(con, name);
    console_write(con, std::string_view(format.data() + at + 2, format.size() - at - 2));
}

// Asks on the console and reads one word, as scanf's "%s" would: leading
// white space is skipped and the word ends before the next. Empty when the
// input ends first. A NUL byte ends it, as it ends a C string.
answer ask_for_name(console& con) {
    console_write(con, "Strip what file? ");
    console_flush(con); // the prompt must be seen before we wait
    answer a;
    std::size_t size = 0;
    bool cut = false; // by a NUL: what follows is not the name's
    int c = console_read_byte(con);
    while (c != EOF && is_blank(c)) {
        c = console_read_byte(con);
    }
    while (c != EOF && !is_blank(c)) {
        if (c == '\0') {
            cut = true;
        } else if (!cut) {
            if (size < longest_name) {
                typed_name[size++] = static_cast<char>(c);
            } else {
                a.too_long = true;
            }
        }
        c = console_read_byte(con);
    }
    typed_name[size] = '\0';
    a.word = typed_name;
    return a;
}

// What the run says when a file could not be opened for want of the
// system's resources, or else the message given.
const char* failure_message(open_failure why, const char* the_files_message) {
    switch (why) {
    case open_failure::out_of_memory:
        return "Not enough memory to strip %s\n";
    case open_failure::too_many_open_files:
        return "Too many open files to strip %s\n";
    case open_failure::the_file:
        break;
    }
    return the_files_message;
}

// Windows: the output cannot be replaced while another program has it open.
constexpr const char* held_message = "Cannot replace %s: another program has it open\n";

// The input, open; null, its message shown and status set, when it cannot
// be.
std::FILE* open_the_input(console& con, const char* input_name, int& status) {
    open_failure why = open_failure::the_file;
    std::FILE* in = open_input(input_name, why);
    if (in == nullptr) {
        say(con, failure_message(why, "No File %s\n"), input_name);
        status = why == open_failure::the_file ? exit_no_input : exit_failed;
    }
    return in;
}

// Names the output, shows its name and opens it as out for the input in.
// False, its message shown, when standard output is broken, the output
// would be the input or cannot be had; nothing is touched then.
bool open_the_output(console& con, const char* input_name, std::FILE* in, output_file& out) {
    const std::string_view output(output_name, derive_output_name(input_name, output_name));
    say(con, "Output file is %s\n", output);
    // Seen before the output is made, also through a pipe or a file; where
    // standard output is broken, nothing is touched.
    console_flush(con);
    if (con.failed) {
        return false;
    }
    if (is_input_file(in, output_name)) {
        say(con, "Output file %s is the input file\n", output);
        return false;
    }
    if (!open_output(out, output_name, in)) {
        const open_failure failed = open_failure_of(out.error);
        say(con, out.held_by_another ? held_message : failure_message(failed, "Cannot create %s\n"),
            failed == open_failure::the_file ? output : std::string_view(input_name));
        return false;
    }
    return true;
}

// Strips in into out, then closes in and finishes out: the first step that
// failed, if any.
strip_result strip_into_output(std::FILE* in, output_file& out) {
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
    return result;
}

// The status the run ends with; where it failed, its message shown and the
// output abandoned, so that it stays as it was.
int report(console& con, strip_result result, const char* input_name, output_file& out) {
    switch (result) {
    case strip_result::ok:
        return exit_done;
    case strip_result::read_failed:
        say(con, "Cannot read %s\n", input_name);
        break;
    case strip_result::write_failed:
        say(con, out.held_by_another ? held_message : "Cannot write %s\n", out.name);
        break;
    case strip_result::out_of_memory:
        say(con, "Not enough memory to strip %s\n", input_name);
        break;
    }
    abandon_output(out);
    return exit_failed;
}

int strip_file(console& con, const char* input_name) {
    int status = exit_failed;
    std::FILE* in = open_the_input(con, input_name, status);
    if (in == nullptr) {
        return status;
    }
    output_file out;
    if (!open_the_output(con, input_name, in, out)) {
        std::fclose(in);
        return exit_failed;
    }
    return report(con, strip_into_output(in, out), input_name, out);
}

} // namespace

int main(int argc, char** argv) {
    // First of all: on Windows no console event may meet the system's own
    // handler, which under Wine ends the process with status 0.
    install_interrupt_handlers();
    console con;
    answer name;
    if (argc > 1) {
        // Linux refuses to start a program with an argument this long
        // (E2BIG) and a Windows command line holds 32,767 units; where a
        // system passes one, it is no file's name either, and the output's
        // name must still fit its buffer.
        name.word = argv[1];
        name.too_long = std::strlen(argv[1]) > longest_name;
    }
    if (*name.word == '\0') {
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
