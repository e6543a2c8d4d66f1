#include "strip_filter.h"

#include "strip_core.h"

#if UNBRACE_AVX2_DISPATCH
std::size_t strip_block_avx2(strip_state& state, const char* in, std::size_t size, char* out);
#endif

std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
#if UNBRACE_AVX2_DISPATCH
    // Every processor with AVX2 so far has these too, but ask all the same.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul") &&
        __builtin_cpu_supports("popcnt")) {
        return strip_block_avx2(state, in, size, out);
    }
#endif
    return strip_block_here(state, in, size, out);
}

std::size_t strip_end(const strip_state& state, char* out) {
    if (!state.emit_line_break) {
        return 0;
    }
    *out = '\n';
    return 1;
}

namespace {

constexpr std::size_t block_size = 128 * 1024;

bool write_all(std::FILE* out, const char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

} // namespace

strip_result strip_braces(std::FILE* in, std::FILE* out) {
    strip_state state;
    char in_block[block_size];
    char out_block[block_size];
    for (;;) {
        const std::size_t got = std::fread(in_block, 1, block_size, in);
        if (got < block_size && std::ferror(in)) {
            return strip_result::read_failed;
        }
        const std::size_t made = strip_block(state, in_block, got, out_block);
        if (!write_all(out, out_block, made)) {
            return strip_result::write_failed;
        }
        if (got < block_size) {
            break;
        }
    }
    const std::size_t made = strip_end(state, out_block);
    if (!write_all(out, out_block, made) || std::fflush(out) != 0) {
        return strip_result::write_failed;
    }
    return strip_result::ok;
}
