// The portable core's primitives: plain loops, for any processor, and for
// testing the rest against.
#pragma once

#include <cstdint>
#include <cstring>

#include "bit_ops.h"
#include "piece.h"

namespace UNBRACE_CORE {
namespace {

// Its masks take a loop over every byte, its plain test stops at the first
// brace.
constexpr bool plain_copy_first = true;
constexpr bool compress_every_piece = false;

inline piece_masks masks_of_piece(const char* p) {
    piece_masks m{0, 0, 0, 0};
    for (unsigned i = 0; i < piece_size; ++i) {
        const char c = p[i];
        m.braces |= std::uint64_t(c == '{' || c == '}') << i;
        m.closes |= std::uint64_t(c == '}') << i;
        m.line_feeds |= std::uint64_t(c == '\n') << i;
        m.nuls |= std::uint64_t(c == '\0') << i;
    }
    return m;
}

template <bool crlf>
inline bool copy_plain_piece(const char* p, char* out) {
    for (const char* c = p; c < p + piece_size; ++c) {
        if (*c == '{' || *c == '}' || *c == '\0' || (crlf && *c == '\n' && c[-1] != '\r')) {
            return false;
        }
    }
    std::memcpy(out, p, piece_size);
    return true;
}

inline std::uint64_t mask_of_byte(const char* p, char c) {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < piece_size; ++i) {
        mask |= std::uint64_t(p[i] == c) << i;
    }
    return mask;
}

inline void line_break_masks(const char* p, std::uint64_t& break_crs,
                             std::uint64_t& lone_line_feeds) {
    break_crs = mask_of_byte(p, '\r') & mask_of_byte(p + 1, '\n');
    lone_line_feeds = mask_of_byte(p, '\n') & ~mask_of_byte(p - 1, '\r');
}

inline void copy_run(char* out, const char* src, unsigned n) {
    std::memcpy(out, src, n);
}

inline std::uint64_t prefix_xor(std::uint64_t x) {
    return prefix_xor_by_shifts(x);
}

} // namespace
} // namespace UNBRACE_CORE

#include "kept_runs.h"

namespace UNBRACE_CORE {
namespace {

inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o) {
    return copy_runs_one_after_another(p, keep, starts, o);
}

} // namespace
} // namespace UNBRACE_CORE
