#include "strip_filter.h"

#include <cstdint>

#include "cores.h"
#include "malloc_block.h"

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return chosen_core().strip_block(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return chosen_core().strip_crlf_block(state, in, size, out);
}

std::size_t strip_end(const strip_state& state, char* out) {
    if (!state.emit_line_break) {
        return 0;
    }
    *out = '\n';
    return 1;
}

std::size_t strip_crlf_end(strip_state& state, char* out) {
    char* o = out;
    if (state.held_cr) {
        // The text's last byte, and so text, as a CR is in text of line
        // feeds: the filter's own rule decides whether it goes out. Every
        // core gives the same bytes, and the baseline asks the processor
        // nothing.
        state.held_cr = false;
        o += built_cores[built_core_count - 1]->strip_block(state, "\r", 1, o);
    }
    if (state.emit_line_break) {
        *o++ = '\r';
        *o++ = '\n';
    }
    return static_cast<std::size_t>(o - out);
}

namespace {

// Blocks of 32 KiB to 1 MiB timed the same whole-process (bench/README.md,
// "Measured choices"); at 128 KiB both blocks stay inside a core's L2
// cache.
constexpr std::size_t block_size = 128 * 1024;

constexpr std::size_t page_size = 4096;

// The first page boundary in p.
char* page_aligned(char* p) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    return p + (page_size - at % page_size) % page_size;
}

// text_streams over two stdio streams, whose bytes pass as they are.
struct stdio_pair {
    std::FILE* in;
    std::FILE* out;
};

std::size_t read_stdio(void* context, char* into, std::size_t size, bool& failed) {
    std::FILE* const in = static_cast<stdio_pair*>(context)->in;
    const std::size_t got = std::fread(into, 1, size, in);
    failed = got < size && std::ferror(in);
    return got;
}

bool write_stdio(void* context, const char* data, std::size_t size) {
    std::FILE* const out = static_cast<stdio_pair*>(context)->out;
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

} // namespace

strip_result strip_braces(std::FILE* in, std::FILE* out) {
    stdio_pair files{in, out};
    const strip_result result =
        strip_braces(text_streams{&files, read_stdio, write_stdio}, line_breaks::lf);
    if (result == strip_result::ok && std::fflush(out) != 0) {
        return strip_result::write_failed;
    }
    return result;
}

strip_result strip_braces(const text_streams& streams, line_breaks breaks) {
    const bool crlf = breaks == line_breaks::crlf;
    // CR LF text can come out at twice its size, where each line break is
    // a lone LF.
    const std::size_t out_size = crlf ? 2 * block_size + page_size : block_size;
    // On the heap, not the stack, which a small stack limit would overrun;
    // whole pages, where the kernel's copies measured as fast as into the
    // stack and unaligned blocks slower (bench/README.md, "Measured
    // choices").
    const malloc_block blocks = malloc_bytes(block_size + out_size + page_size - 1);
    if (!blocks) {
        return strip_result::out_of_memory;
    }
    char* const in_block = page_aligned(blocks.get());
    char* const out_block = in_block + block_size;
    const filter_core& core = chosen_core();
    strip_state state;
    for (;;) {
        bool failed = false;
        const std::size_t got = streams.read(streams.context, in_block, block_size, failed);
        if (failed) {
            return strip_result::read_failed;
        }
        if (got == 0) {
            break;
        }
        const std::size_t made = crlf ? core.strip_crlf_block(state, in_block, got, out_block)
                                      : core.strip_block(state, in_block, got, out_block);
        if (!streams.write(streams.context, out_block, made)) {
            return strip_result::write_failed;
        }
    }
    const std::size_t made = crlf ? strip_crlf_end(state, out_block) : strip_end(state, out_block);
    if (!streams.write(streams.context, out_block, made)) {
        return strip_result::write_failed;
    }
    return strip_result::ok;
}
