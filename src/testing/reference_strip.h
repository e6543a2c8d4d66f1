// The filter's model, for the tests, the fuzzer and the benchmark: its rule
// written as plainly as it can be, one record (line) at a time over a whole
// string. The fast filter must agree with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string reference_strip(std::string_view input) {
    std::string output;
    std::int64_t depth = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t line_feed = input.find('\n', start);
        const std::string_view record =
            input.substr(start, line_feed == std::string_view::npos ? std::string_view::npos
                                                                    : line_feed - start);
        bool emit_line_break = depth == 0;
        for (const char c : record) {
            if (c == '\0') {
                break;
            }
            if (c == '{') {
                ++depth;
            }
            if (depth == 0) {
                output += c;
                emit_line_break = true;
            }
            if (c == '}') {
                --depth;
            }
        }
        if (emit_line_break) {
            output += '\n';
        }
        if (line_feed == std::string_view::npos) {
            return output;
        }
        start = line_feed + 1;
    }
}

// The same for CR LF text, as a Windows text stream has it: the text read
// (each CR LF as LF), stripped, and written (each LF as CR LF).
inline std::string reference_strip_crlf(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') {
            text += bytes[i];
        }
    }
    std::string output;
    for (const char c : reference_strip(text)) {
        if (c == '\n') {
            output += '\r';
        }
        output += c;
    }
    return output;
}
