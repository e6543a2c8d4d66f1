#include <io.h>
#include <windows.h>

#include <algorithm>

#include "ctrl_z.h"
#include "text_files.h"

namespace {

struct text_files {
    std::FILE* in;
    HANDLE out;
    bool ended = false; // a Ctrl-Z ended the text
};

// Reads the bytes as they are, up to a Ctrl-Z, after which it reads no
// more; the filter takes CR LF as the line break itself.
std::size_t read_text(void* context, char* into, std::size_t size, bool& failed) {
    text_files& f = *static_cast<text_files*>(context);
    if (f.ended) {
        return 0;
    }
    const std::size_t got = std::fread(into, 1, size, f.in);
    failed = got < size && std::ferror(f.in);
    const std::size_t text = bytes_before_ctrl_z(into, got);
    f.ended = text < got;
    return text;
}

// Each block the filter makes goes to the file as it is made, by WriteFile
// on the stream's handle: nothing else writes the stream, and the C
// runtime would only add a layer.
bool write_text(void* context, const char* data, std::size_t size) {
    const HANDLE out = static_cast<text_files*>(context)->out;
    while (size > 0) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(out, data, chunk, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        data += wrote;
        size -= wrote;
    }
    return true;
}

} // namespace

strip_result strip_text_file(std::FILE* in, std::FILE* out) {
    text_files f{in, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)))};
    return strip_braces(text_streams{&f, read_text, write_text}, line_breaks::crlf);
}
