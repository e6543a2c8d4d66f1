// The filter's kernel, the same on every instruction set: a core file,
// built with UNBRACE_CORE defined as its name, says what it needs of the
// processor (needs), includes its primitives (those piece.h names) and
// then this, so that each core's kernel lives in a namespace named after
// it. Built twice, for text whose line break is LF and for CR LF text
// (crlf): there a CR LF is one line break, whose CR is never text and goes
// out exactly when its LF does, and a lone LF goes out as CR LF. The two
// builds are the filters of the core's row of the table (cores.h), defined
// at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_ops.h"
#include "cores.h"
#include "piece.h"
#include "strip_filter.h"

namespace UNBRACE_CORE {
namespace {

// Where the block being filtered begins and ends.
struct block_bounds {
    const char* begin;
    const char* end;
};

// The rule for one byte that is not a line break.
inline char* strip_text_byte(strip_state& state, char c, char* o) {
    if (state.skipping_to_line_end) {
        return o; // a NUL ended this line's handling
    }
    if (c == '\0') {
        state.skipping_to_line_end = true;
        return o;
    }
    state.depth += c == '{'; // raised before the test...
    if (state.depth == 0) {
        *o++ = c;
        state.emit_line_break = true;
    }
    state.depth -= c == '}'; // ...and lowered after it
    return o;
}

// The rule itself, one byte at a time: for the ends of blocks and the rare
// pieces that hold a NUL or follow one. In CR LF text a CR at the block's
// end is held for the next block's first byte to decide.
template <bool crlf>
char* strip_bytes(strip_state& state, const char* p, std::size_t n, block_bounds block, char* o) {
    for (const char* const end = p + n; p < end; ++p) {
        const char c = *p;
        if (crlf && c == '\r') {
            if (p + 1 == block.end) {
                state.held_cr = true;
                continue;
            }
            if (p[1] == '\n') {
                if (state.emit_line_break) {
                    *o++ = '\r';
                }
                continue;
            }
        }
        if (c == '\n') {
            if (state.emit_line_break) {
                if (crlf && (p == block.begin || p[-1] != '\r')) {
                    *o++ = '\r';
                }
                *o++ = '\n';
            }
            state.emit_line_break = state.depth == 0;
            state.skipping_to_line_end = false;
        } else {
            o = strip_text_byte(state, c, o);
        }
    }
    return o;
}

// strip_bytes on a copy of the state, handed back after: the piece loop's
// state then never has its address taken, so it stays in registers there
// rather than making each piece wait on a store and a load of it.
template <bool crlf>
inline char* strip_bytes_of_copy(strip_state& state, const char* p, std::size_t n,
                                 block_bounds block, char* o) {
    if (!crlf) {
        return strip_bytes<crlf>(state, p, n, block, o); // inlined, its state in registers
    }
    strip_state copy = state;
    o = strip_bytes<crlf>(copy, p, n, block, o);
    state = copy;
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
// something; emit, 0 or 1, is the line's flag (strip_state's
// emit_line_break), before the piece and after. A line "marks" itself where
// it begins at depth 0 (just after a line feed tested at depth 0, or at the
// piece's start when emit says so) and at each byte it keeps. Adding the
// marks to the non-line-feed bits carries each line's marks up to its line
// feed, and out past bit 63 for the last, unfinished line, which then has
// its line feed kept later. In CR LF text a line break's CR (break_crs;
// none in text of line feeds) is no text: it marks nothing, and the carry
// that reaches its LF passes through it, leaving a 0 there, so it is kept
// exactly when its LF is, or where its LF is in the next piece, when the
// line so far is. No branch: where pieces with and without line feeds
// come at random, as in program text, it is hard to foretell.
inline std::uint64_t kept_bytes_by_sums(std::uint64_t& emit, std::uint64_t line_feeds,
                                        std::uint64_t outside, std::uint64_t break_crs) {
    outside &= ~break_crs;
    const std::uint64_t written = outside & ~line_feeds;
    const std::uint64_t starts_outside = ((outside & line_feeds) << 1) | emit;
    std::uint64_t sum = 0;
    const std::uint64_t carried =
        __builtin_add_overflow(~line_feeds, written | starts_outside, &sum);
    emit = carried | ((outside & line_feeds) >> 63);
    return written | (line_feeds & sum) | (break_crs & ~sum);
}

// The same, the flag in the state, with a branch for a piece without line
// feeds.
std::uint64_t kept_bytes(strip_state& state, std::uint64_t line_feeds, std::uint64_t outside,
                         std::uint64_t break_crs) {
    if (line_feeds == 0) {
        // The line goes on: it keeps what lies outside, and has its line
        // feed kept if it kept anything. A long line saves the sums. A CR
        // here ends the piece, its LF the next piece's first byte.
        outside &= ~break_crs;
        state.emit_line_break |= outside != 0;
        return outside | (break_crs & (0 - std::uint64_t(state.emit_line_break)));
    }
    std::uint64_t emit = state.emit_line_break;
    const std::uint64_t keep = kept_bytes_by_sums(emit, line_feeds, outside, break_crs);
    state.emit_line_break = emit != 0;
    return keep;
}

// Where a piece of CR LF text has its line breaks' CRs, and which of its
// bytes follow a CR; none for text of line feeds.
struct crlf_masks {
    std::uint64_t break_crs = 0;
    std::uint64_t after_crs = 0;
};

// Whether no line break ends in the piece: no LF, and in CR LF text no CR
// at its end, whose LF may be the next piece's first byte.
template <bool crlf>
bool ends_no_line(const char* p, const piece_masks& m) {
    return m.line_feeds == 0 && (!crlf || p[piece_size - 1] != '\r');
}

template <bool crlf>
crlf_masks crlf_masks_of(const char* p, const piece_masks& m, block_bounds block) {
    crlf_masks b;
    if (!crlf) {
        return b;
    }
    if (ends_no_line<crlf>(p, m)) {
        return b;
    }
    // The line feeds one place on, the first of the next piece's included:
    // pieces go by their masks with a piece beyond them, so p[64] is there.
    // Without a branch on the byte, which measured slower.
    const std::uint64_t line_feeds_after =
        (m.line_feeds >> 1) | (std::uint64_t(p[piece_size] == '\n') << 63);
    const std::uint64_t crs = mask_of_byte(p, '\r');
    b.break_crs = crs & line_feeds_after;
    b.after_crs = (crs << 1) | std::uint64_t(p != block.begin && p[-1] == '\r');
    return b;
}

// Writes the kept bytes of a piece to o, a CR before each of its kept line
// feeds that has none.
char* move_kept_adding_crs(const char* p, std::uint64_t keep, std::uint64_t lone_line_feeds,
                           char* o) {
    for (; lone_line_feeds != 0; lone_line_feeds &= lone_line_feeds - 1) {
        const std::uint64_t before = keep & ((lone_line_feeds & (0 - lone_line_feeds)) - 1);
        o = move_kept(p, before, before & ~(before << 1), o);
        *o++ = '\r';
        keep &= ~before;
    }
    return move_kept(p, keep, keep & ~(keep << 1), o);
}

// Filters a piece of 64 bytes without NULs, given which of its bytes are
// tested at depth 0; kept_bytes says which of them go out. Always inlined:
// left out of line it would take the piece loop's state by its address,
// holding it in memory.
template <bool crlf>
__attribute__((always_inline)) inline char* strip_piece(strip_state& state, const char* p,
                                                        const piece_masks& m, const crlf_masks& b,
                                                        std::uint64_t outside, char* o) {
    const std::uint64_t keep = kept_bytes(state, m.line_feeds, outside, b.break_crs);
    if (crlf) {
        const std::uint64_t lone_line_feeds = keep & m.line_feeds & ~b.after_crs;
        if (lone_line_feeds != 0) {
            return move_kept_adding_crs(p, keep, lone_line_feeds, o);
        }
    }
    const std::uint64_t starts = keep & ~(keep << 1); // the first byte of each run
    return move_kept(p, keep, starts, o);
}

// Copies the pieces from p on that hold no brace and no NUL, and in CR LF
// text no LF without its CR, as they stand, from before stop only, and
// returns how many bytes it copied.
template <bool crlf>
std::size_t copy_plain_pieces(const char* p, const char* stop, char* o) {
    const char* const from = p;
    while (p < stop && copy_plain_piece<crlf>(p, o)) {
        p += piece_size;
        o += piece_size;
    }
    return static_cast<std::size_t>(p - from);
}

// Whether a piece without NULs, its braces and its depth at the start
// being such that it tests no byte at depth 0, leaves the output and the
// line as they are: so where it ends no line that has kept something (a
// line feed tested off depth 0 starts a line that has kept nothing, as one
// already had). In CR LF text the CR of such a line's break may end the
// piece, its LF in the next: the CR goes out too.
template <bool crlf>
bool line_goes_on(const strip_state& state, const char* p, const piece_masks& m) {
    return !state.emit_line_break || ends_no_line<crlf>(p, m);
}

// Whether a piece's braces cannot bring depth back to 0: above 0 only '}'s
// bring it down, below 0 only '{'s up. Then it moves depth by their counts.
bool stays_off_zero(std::int64_t& depth, const piece_masks& m) {
    const std::int64_t closes = count_bits(m.closes);
    const std::int64_t opens = count_bits(m.braces) - closes;
    if (depth > closes || -depth > opens) {
        depth += opens - closes;
        return true;
    }
    return false;
}

// Where a piece's branches are hard to foretell (a piece in four or five
// holds braces, at random), each wrong guess throws away the loads begun
// past it, and the processor's own prefetching fell behind: text not yet in
// the cache streamed slower. A page ahead is far enough, and much less is
// slower than none (bench/README.md, "Measured choices").
constexpr unsigned prefetch_ahead = 4096;

// The piece loop of the cores whose kept bytes leave a piece in one
// compress (compress_every_piece): every piece whose spans are simple goes
// that way, braces or none, inside spans or out, with no branch on whether
// it holds a brace or a line feed, which in sparse or program text is hard
// to foretell. In it depth stays 0 or 1, held as a mask, and no NUL cuts a
// line short; each piece costs the fewest operations it can, as the loop
// goes as fast as the processor takes them in (bench/README.md). Stops at
// stop (true), or at a piece it does not take (false, p at it): one with
// a NUL, nesting or a stray '}', or in CR LF text a line feed without its
// CR, which goes out with one added.
template <bool crlf>
__attribute__((always_inline)) inline bool compress_pieces(strip_state& state, const char*& p,
                                                           const char* stop, char*& o) {
    std::uint64_t emit = state.emit_line_break;
    std::uint64_t depth = 0 - static_cast<std::uint64_t>(state.depth); // 0 or all ones
    bool taken = true;
    while (p < stop) {
        __builtin_prefetch(p + prefetch_ahead);
        const piece_masks m = masks_of_piece(p);
        // Each brace toggles between outside and inside; a '}' is still
        // inside. The toggles leave just the '}'s outside, unless a '{'
        // stands inside or a '}' outside: nesting or a stray '}'.
        const std::uint64_t inside = prefix_xor(m.braces) ^ depth;
        std::uint64_t break_crs = 0;
        std::uint64_t lone_line_feeds = 0;
        if (crlf) {
            line_break_masks(p, break_crs, lone_line_feeds);
        }
        if ((m.nuls | lone_line_feeds) != 0 || (m.braces & ~inside) != m.closes) {
            taken = false;
            break;
        }
        depth = static_cast<std::uint64_t>(static_cast<std::int64_t>(inside) >> 63);
        const std::uint64_t keep =
            kept_bytes_by_sums(emit, m.line_feeds, ~(inside | m.closes), break_crs);
        o = move_kept(p, keep, keep & ~(keep << 1), o);
        p += piece_size;
    }
    state.emit_line_break = emit != 0;
    state.depth = static_cast<std::int64_t>(depth & 1);
    return taken;
}

// Where the piece loop of a block of size bytes at in stops. Copies may
// reach 64 bytes past a run; a second piece of input beyond it keeps them
// inside both buffers, as the output never runs ahead of the input, or in
// CR LF text not past twice the input. So pieces go by their masks while
// two remain.
inline const char* piece_loop_stop(const char* in, std::size_t size) {
    return size >= 2 * piece_size ? in + size - (2 * piece_size - 1) : in;
}

// In CR LF text, the CR that ended the block before: text unless it began
// a line break, whose LF, this block's first byte, then goes out as CR LF.
// Always inlined: left to GCC, it cost the CR LF filter an instruction a
// piece on dense text.
template <bool crlf>
__attribute__((always_inline)) inline char* strip_held_cr(strip_state& state, const char* in,
                                                          std::size_t size, char* o) {
    if (crlf && state.held_cr && size != 0) {
        state.held_cr = false;
        if (*in != '\n') {
            o = strip_text_byte(state, '\r', o);
        }
    }
    return o;
}

// Filters a piece that holds a NUL or follows one: after a NUL nothing
// counts until the line's end, so a piece that ends no line passes
// untouched.
template <bool crlf>
__attribute__((always_inline)) inline char* strip_piece_after_nul(strip_state& state, const char* p,
                                                                  const piece_masks& m,
                                                                  block_bounds block, char* o) {
    if (!(state.skipping_to_line_end && ends_no_line<crlf>(p, m))) {
        o = strip_bytes_of_copy<crlf>(state, p, piece_size, block, o);
    }
    return o;
}

// Sends out a piece without NULs that the piece loop did not pass, given
// its CR LF masks and which of its bytes are tested at depth 0: as it
// stands where it can, else its kept bytes. Always inlined, as strip_piece
// is. (The CR LF masks are made in the loop: made here, GCC ordered the CR
// LF filter otherwise, with more instructions and mispredicts a piece.)
template <bool crlf>
__attribute__((always_inline)) inline char* send_piece(strip_state& state, const char* p,
                                                       const piece_masks& m, const crlf_masks& b,
                                                       std::uint64_t outside, char* o) {
    if (m.braces == 0 && state.depth == 0 && state.emit_line_break &&
        (!crlf || (m.line_feeds & ~b.after_crs) == 0)) {
        // Outside spans on a line that has kept something, a piece without
        // braces goes out as it stands.
        copy_run(o, p, piece_size);
        o += piece_size;
    } else {
        o = strip_piece<crlf>(state, p, m, b, outside, o);
    }
    return o;
}

// What strip_block does, and with crlf strip_crlf_block: the block's ends
// go by the rule byte by byte, and its pieces, while two remain, each the
// way its masks decide. The state is a local copy, which can live in
// registers: stores through a char* could otherwise touch the caller's, so
// it would be reloaded after each. With plain_copy_first, outside spans on
// a line that has kept something, plain pieces are tried first, but only
// after a piece without braces (where braces are frequent, no time goes on
// trying the plain copy). That copy and the compress loop read the byte
// before each piece in CR LF text, so not at the block's start.
template <bool crlf>
std::size_t strip_block_here(strip_state& shared_state, const char* in, std::size_t size,
                             char* out) {
    strip_state state = shared_state;
    const char* p = in;
    const block_bounds block{in, in + size};
    char* o = strip_held_cr<crlf>(state, in, size, out);
    const char* const stop = piece_loop_stop(in, size);
    [[maybe_unused]] bool plain_may_follow = true; // with plain_copy_first
    while (p < stop) {
        if constexpr (plain_copy_first) {
            if (plain_may_follow && !state.skipping_to_line_end && state.depth == 0 &&
                state.emit_line_break && (!crlf || p != in)) {
                const std::size_t copied = copy_plain_pieces<crlf>(p, stop, o);
                p += copied;
                o += copied;
                if (p >= stop) {
                    break;
                }
            }
        }
        if constexpr (compress_every_piece) {
            if (!state.skipping_to_line_end && static_cast<std::uint64_t>(state.depth) <= 1 &&
                (!crlf || p != in) && compress_pieces<crlf>(state, p, stop, o)) {
                break;
            }
        }
        __builtin_prefetch(p + prefetch_ahead);
        const piece_masks m = masks_of_piece(p);
        plain_may_follow = m.braces == 0;
        if (state.skipping_to_line_end || m.nuls != 0) {
            o = strip_piece_after_nul<crlf>(state, p, m, block, o);
            p += piece_size;
            continue;
        }
        std::uint64_t outside = 0;
        if (m.braces == 0) {
            if (state.depth != 0 && line_goes_on<crlf>(state, p, m)) {
                // Inside spans, most pieces: nothing to do.
                p += piece_size;
                continue;
            }
            outside = state.depth == 0 ? ~std::uint64_t(0) : 0;
        } else if (!find_simple_spans(m, state.depth, outside)) {
            std::int64_t depth = state.depth;
            if (stays_off_zero(depth, m) && line_goes_on<crlf>(state, p, m)) {
                state.depth = depth;
                p += piece_size;
                continue;
            }
            outside = find_spans_brace_by_brace(m, state.depth);
        }
        const crlf_masks b = crlf_masks_of<crlf>(p, m, block);
        o = send_piece<crlf>(state, p, m, b, outside, o);
        p += piece_size;
    }
    o = strip_bytes_of_copy<crlf>(state, p, static_cast<std::size_t>(block.end - p), block, o);
    shared_state = state;
    return static_cast<std::size_t>(o - out);
}

} // namespace

// Named so that a profile tells the cores' filters apart.
std::size_t strip_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<false>(state, in, size, out);
}

std::size_t strip_crlf_block(strip_state& state, const char* in, std::size_t size, char* out) {
    return strip_block_here<true>(state, in, size, out);
}

#define UNBRACE_NAME_OF(core) #core
#define UNBRACE_NAME(core) UNBRACE_NAME_OF(core)

// The core's row of the table (cores.h): its name, what its file says it
// needs, and its two filters.
extern const filter_core row{UNBRACE_NAME(UNBRACE_CORE), needs, strip_block, strip_crlf_block};

} // namespace UNBRACE_CORE
