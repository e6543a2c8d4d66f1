#include "text_files.h"
#include "ctrl_z.h"

namespace {

struct text_file_pair {
    std::FILE* in;
    std::FILE* out;
    bool ended = false; // a Ctrl-Z ended the text
};

// Reads the bytes as they are, up to a Ctrl-Z, after which it reads no
// more; the filter takes CR LF as the line break itself.
std::size_t read_text(void* context, char* into, std::size_t size, bool& failed) {
    text_file_pair& f = *static_cast<text_file_pair*>(context);
    if (f.ended) {
        return 0;
    }
    const std::size_t got = std::fread(into, 1, size, f.in);
    failed = got < size && std::ferror(f.in);
    const std::size_t text = bytes_before_ctrl_z(into, got);
    f.ended = text < got;
    return text;
}

bool write_bytes(void* context, const char* data, std::size_t size) {
    std::FILE* const out = static_cast<text_file_pair*>(context)->out;
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

} // namespace

strip_result strip_text_file(std::FILE* in, std::FILE* out) {
    text_file_pair files{in, out};
    const strip_result result =
        strip_braces(text_streams{&files, read_text, write_bytes}, line_breaks::crlf);
    if (result == strip_result::ok && std::fflush(out) != 0) {
        return strip_result::write_failed;
    }
    return result;
}
