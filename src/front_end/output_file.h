// The output file, replaced safely: the text goes into a new temporary file
// beside it, which takes the output's name only once it is complete. So the
// output's name holds, at every moment, nothing, the earlier output or the
// new one whole; and no existing name, nor a link someone planted, is ever
// opened for writing.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct output_file {
    std::string name;           // the name the user gave, and every message uses
    std::string temporary_name; // empty when the output is written in place
    std::FILE* stream = nullptr;
};

// True when name leads to the file that input reads, through links or not.
bool is_input_file(std::FILE* input, const std::string& name);

// Opens a text stream for the output called name: a new temporary file in
// the same folder, created exclusively, with input's permission bits less
// the umask; or name itself where it is (not through a link) a FIFO or a
// device. A signal that ends the process removes the temporary file first.
// False when no stream can be had; nothing is left behind then.
bool open_output(output_file& out, const std::string& name, std::FILE* input);

// Flushes, syncs and closes the stream, then puts the temporary file in the
// output's place. False, with the temporary file gone and the output as it
// was, when any step fails.
bool finish_output(output_file& out);

// Closes the stream and removes the temporary file: the output stays as it
// was.
void abandon_output(output_file& out);

// True when the last part of path, up to its first '.', is a name Windows
// keeps for a device (CON, NUL, COM1, ...), which swallows what is written
// to it. Used on Windows only, where such an output is refused.
bool is_windows_device_name(std::string_view path);
