// The filter's kernel, the same on every instruction set: a core file
// defines UNBRACE_CORE, includes its primitives (masks_of_piece,
// copy_plain_piece, copy_run, prefix_xor, move_kept) and then this, so that
// each core's kernel lives in a namespace named after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_ops.h"
#include "piece.h"
#include "strip_filter.h"

namespace UNBRACE_CORE {
namespace {

// The rule itself, one byte at a time: for the ends of blocks and the rare
// pieces that hold a NUL or follow one.
char* strip_bytes(strip_state& state, const char* p, std::size_t n, char* o) {
    for (const char* const end = p + n; p < end; ++p) {
        const char c = *p;
        if (c == '\n') {
            if (state.emit_line_break) {
                *o++ = '\n';
            }
            state.emit_line_break = state.depth == 0;
            state.skipping_to_line_end = false;
        } else if (state.skipping_to_line_end) {
            continue; // a NUL ended this line's handling
        } else if (c == '\0') {
            state.skipping_to_line_end = true;
        } else {
            state.depth += c == '{'; // raised before the test...
            if (state.depth == 0) {
                *o++ = c;
                state.emit_line_break = true;
            }
            state.depth -= c == '}'; // ...and lowered after it
        }
    }
    return o;
}

// Which bytes of a piece are tested at depth 0, as a mask, for pieces whose
// spans are simple: no braces, or braces that open and close in turn from
// depth 0 or 1. Moves depth past the piece. False, with depth untouched, for
// any other piece.
bool find_simple_spans(const piece_masks& m, std::int64_t& depth, std::uint64_t& outside) {
    if (depth != 0 && depth != 1) {
        outside = 0; // off depths 0 and 1, a piece without braces keeps nothing
        return m.braces == 0;
    }
    // Each brace toggles between outside and inside; a '}' is still inside.
    // Depth 0 or 1 picks the sense by arithmetic, not by a branch, as where
    // spans are frequent either is as likely at a piece's start.
    const std::uint64_t inside = prefix_xor(m.braces) ^ (0 - static_cast<std::uint64_t>(depth));
    // The toggles leave just the '}'s outside, unless a '{' stands inside or
    // a '}' outside: nesting or a stray '}'.
    if ((m.braces & ~inside) != m.closes) {
        return false;
    }
    outside = ~(inside | m.closes);
    depth = static_cast<std::int64_t>(inside >> 63);
    return true;
}

// The same for any piece, brace by brace: slower, but good for nesting and
// stray braces.
std::uint64_t find_spans_brace_by_brace(const piece_masks& m, std::int64_t& depth) {
    std::uint64_t outside = 0;
    unsigned from = 0; // where the stretch since the last brace begins
    for (std::uint64_t braces = m.braces; braces != 0; braces &= braces - 1) {
        const unsigned at = lowest_bit(braces);
        const std::uint64_t stretch =
            bits_from(~std::uint64_t(0), from) & ((std::uint64_t(1) << at) - 1);
        outside |= depth == 0 ? stretch : 0;
        const bool close = (m.closes >> at) & 1;
        depth += !close;
        outside |= std::uint64_t(depth == 0) << at;
        depth -= close;
        from = at + 1;
    }
    return outside | (depth == 0 ? bits_from(~std::uint64_t(0), from) : 0);
}

// Which bytes of a piece are kept: those tested at depth 0 that are not
// line feeds, and the line feeds whose line began at depth 0 or kept
// something. A line "marks" itself where it begins at depth 0 (just after a
// line feed tested at depth 0, or at the piece's start when the state says
// so) and at each byte it keeps. Adding the marks to the non-line-feed bits
// carries each line's marks up to its line feed, and out past bit 63 for the
// last, unfinished line, which then has its line feed kept later.
std::uint64_t kept_bytes(strip_state& state, std::uint64_t line_feeds, std::uint64_t outside) {
    if (line_feeds == 0) {
        // The line goes on: it keeps what lies outside, and has its line
        // feed kept if it kept anything. A long line saves the sums.
        state.emit_line_break |= outside != 0;
        return outside;
    }
    const std::uint64_t written = outside & ~line_feeds;
    const std::uint64_t starts_outside =
        ((outside & line_feeds) << 1) | std::uint64_t(state.emit_line_break);
    std::uint64_t sum = 0;
    const std::uint64_t carried =
        __builtin_add_overflow(~line_feeds, written | starts_outside, &sum);
    state.emit_line_break = (carried | ((outside & line_feeds) >> 63)) != 0;
    return written | (line_feeds & sum);
}

// Filters a piece of 64 bytes without NULs, given which of its bytes are
// tested at depth 0; kept_bytes says which of them go out.
char* strip_piece(strip_state& state, const char* p, const piece_masks& m, std::uint64_t outside,
                  char* o) {
    const std::uint64_t keep = kept_bytes(state, m.line_feeds, outside);
    const std::uint64_t starts = keep & ~(keep << 1); // the first byte of each run
    return move_kept(p, keep, starts, o);
}

// Copies the pieces from p on that hold no brace and no NUL, as they stand,
// from before stop only, and returns how many bytes it copied.
std::size_t copy_plain_pieces(const char* p, const char* stop, char* o) {
    const char* const from = p;
    while (p < stop && copy_plain_piece(p, o)) {
        p += piece_size;
        o += piece_size;
    }
    return static_cast<std::size_t>(p - from);
}

// Filters pieces from p on through their masks, from before stop only, up
// to and including the first that holds no brace or a NUL: where braces are
// frequent, every piece holds one, and no time goes on trying the plain
// copy.
const char* strip_pieces(strip_state& state, const char* p, const char* stop, char*& o) {
    for (;;) {
        const piece_masks m = masks_of_piece(p);
        if (m.nuls != 0) {
            o = strip_bytes(state, p, piece_size, o);
            return p + piece_size; // the caller skips the rest of the line
        }
        if (m.braces == 0 && state.depth == 0 && state.emit_line_break) {
            copy_run(o, p, piece_size);
            o += piece_size;
        } else {
            std::uint64_t outside = 0;
            if (!find_simple_spans(m, state.depth, outside)) {
                outside = find_spans_brace_by_brace(m, state.depth);
            }
            o = strip_piece(state, p, m, outside, o);
        }
        p += piece_size;
        if (m.braces == 0 || p >= stop) {
            return p;
        }
    }
}

// strip_block for one instruction set.
std::size_t strip_block_here(strip_state& shared_state, const char* in, std::size_t size,
                             char* out) {
    // A local copy can live in registers: stores through a char* could
    // otherwise touch the caller's state, so it would be reloaded after each.
    strip_state state = shared_state;
    const char* p = in;
    const char* const end = in + size;
    char* o = out;
    // Copies may reach 64 bytes past a run; a second piece of input beyond
    // it keeps them inside both buffers, as the output never runs ahead of
    // the input. So pieces go by their masks while two remain, up to stop.
    const char* const stop = size >= 2 * piece_size ? end - (2 * piece_size - 1) : in;
    while (p < stop) {
        if (state.skipping_to_line_end) {
            o = strip_bytes(state, p, piece_size, o);
            p += piece_size;
            continue;
        }
        // Most text lies outside any span on lines that have written
        // something: there only braces and NULs matter, and pieces go out as
        // they stand until one holds either.
        if (state.depth == 0 && state.emit_line_break) {
            const std::size_t copied = copy_plain_pieces(p, stop, o);
            p += copied;
            o += copied;
            if (p >= stop) {
                break;
            }
        }
        p = strip_pieces(state, p, stop, o);
    }
    o = strip_bytes(state, p, static_cast<std::size_t>(end - p), o);
    shared_state = state;
    return static_cast<std::size_t>(o - out);
}

} // namespace
} // namespace UNBRACE_CORE
