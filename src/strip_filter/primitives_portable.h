// The portable core's primitives, in plain C++ for any processor: eight
// bytes at a time, in 64-bit words, each byte of a word tested by
// arithmetic that keeps within the byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "bit_ops.h"
#include "piece.h"

#if !defined(__BYTE_ORDER__) || !defined(__ORDER_BIG_ENDIAN__) || !defined(__ORDER_LITTLE_ENDIAN__)
#error "the portable core needs the compiler to say the byte order (__BYTE_ORDER__)"
#endif

namespace UNBRACE_CORE {
namespace {

// Its masks cost several times its plain test: pieces are tried by that
// first.
constexpr bool plain_copy_first = true;
constexpr bool compress_every_piece = false;

using word = std::uint64_t;
constexpr unsigned word_size = sizeof(word);

constexpr word low_bits = 0x0101010101010101u;  // bit 0 of each byte
constexpr word high_bits = 0x8080808080808080u; // bit 7 of each byte
constexpr word below_high = 0x7f7f7f7f7f7f7f7fu;

// The eight bytes at p, in the processor's order: a load, wherever p lies.
inline word load_word(const char* p) {
    word w;
    std::memcpy(&w, p, word_size);
    return w;
}

inline word every_byte(char c) {
    return low_bits * static_cast<unsigned char>(c);
}

// The masks' tests read the bytes of a word at once and are exact for
// every byte: x + 0x7f, x a byte's low seven bits, reaches bit 7 exactly
// when x is not zero and never carries into the next byte. (The usual
// (w - low_bits) & ~w borrows past a zero byte and may mark the byte above
// it too.) The bytes looked for ('{', '}', LF, CR, NUL) are below 0x80, so
// a byte equals one where its bit 7 is clear and its low seven bits are
// the byte's.

// Bit 7 set in each byte of low, the low seven bits of a word's bytes,
// that differs from c.
inline word differs_from(word low, char c) {
    return (low ^ every_byte(c)) + below_high;
}

// The bits of the bytes of a word marked by their bit 7 (marks), gathered
// into the low eight bits, bit k for the byte k places into memory. One
// multiplication moves each mark to its place in the top byte: the copies
// of the marks it adds up never meet, so nothing carries.
inline word bits_of(word marks) {
    marks &= high_bits;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Byte k of memory is the word's byte 7 - k: its mark, at bit 63 - 8k,
    // shifted to 56 - 8k, moves up by 9k.
    return ((marks >> 7) * 0x8040201008040201u) >> 56;
#else
    // Byte k's mark, at bit 8k + 7, moves up by 7 (7 - k).
    return (marks * 0x0002040810204081u) >> 56;
#endif
}

// The bits of the bytes of the piece at p that equal c; with seven_bit,
// for a piece whose bytes are all below 0x80 (see masks_of_words).
template <bool seven_bit>
inline std::uint64_t mask_of_bytes(const char* p, char c, word& high) {
    std::uint64_t differ = 0;
    for (unsigned i = 0; i < piece_size / word_size; ++i) {
        const word w = load_word(p + i * word_size);
        high |= w;
        differ |= bits_of(seven_bit ? differs_from(w, c) : differs_from(w & below_high, c) | w)
                  << (8 * i);
    }
    return ~differ;
}

inline std::uint64_t mask_of_byte(const char* p, char c) {
    word high = 0;
    const std::uint64_t mask = mask_of_bytes<true>(p, c, high);
    if (__builtin_expect((high & high_bits) != 0, 0)) {
        return mask_of_bytes<false>(p, c, high);
    }
    return mask;
}

// A piece's mask built without multiplying: each word's marks go to bit i
// of its bytes (i the word's place in the piece), all eight words' into one
// word, which then holds the mask as an 8 x 8 matrix of bits turned over
// (byte k, bit i: byte k of word i). Three exchanges of blocks across its
// diagonal turn it back. That takes more operations than multiplying, but
// keeps eight multiplications off the multiplier, where the other masks
// queue (bench/README.md, "The portable core").
struct turned_mask {
    word bits = 0;
};

inline void add_marks(turned_mask& m, word marks, unsigned word_index) {
    m.bits |= (marks & high_bits) >> (7 - word_index);
}

inline std::uint64_t mask_of(const turned_mask& m) {
    word x = m.bits;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x); // a word's byte k is byte 7 - k in memory
#endif
    // The 1 x 1 blocks, then the 2 x 2, then the 4 x 4.
    word t = (x ^ (x >> 7)) & 0x00aa00aa00aa00aau;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000cccc0000ccccu;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000f0f0f0f0u;
    x ^= t ^ (t << 28);
    return x;
}

// The masks are gathered from the bytes that differ: from both braces, and
// from an LF. Where every byte of the piece is below 0x80 (seven_bit), the
// tests need not clear bit 7 first nor set it after; high collects the
// bytes' bit 7 to tell whether they were.
template <bool seven_bit>
inline piece_masks masks_of_words(const char* p, word& high) {
    std::uint64_t no_brace = 0;
    turned_mask no_line_feed;
    word no_nul = high_bits;
    for (unsigned i = 0; i < piece_size / word_size; ++i) {
        const word w = load_word(p + i * word_size);
        const word low = seven_bit ? w : w & below_high;
        const word high_bytes = seven_bit ? 0 : w;
        high |= w;
        no_brace |= bits_of((differs_from(low, '{') & differs_from(low, '}')) | high_bytes)
                    << (8 * i);
        add_marks(no_line_feed, differs_from(low, '\n') | high_bytes, i);
        no_nul &= differs_from(low, '\0') | high_bytes;
    }
    // (The NUL mask says whether, not where.)
    return piece_masks{~no_brace, 0, ~mask_of(no_line_feed), ~no_nul & high_bits};
}

// Most text is ASCII: a piece is tested as seven-bit bytes first, and again
// in full where it holds a high byte. Its '}' mask is found only where
// there are braces, which most pieces that come here in sparse text, or
// inside spans, lack.
inline piece_masks masks_of_piece(const char* p) {
    word high = 0;
    piece_masks m = masks_of_words<true>(p, high);
    if (__builtin_expect((high & high_bits) != 0, 0)) {
        m = masks_of_words<false>(p, high);
    }
    if (m.braces != 0) {
        m.closes = (high & high_bits) == 0 ? mask_of_bytes<true>(p, '}', high)
                                           : mask_of_bytes<false>(p, '}', high);
    }
    return m;
}

// Bit 7 set in each byte of w that is not a brace or a NUL, and in CR LF
// text (crlf) not an LF without a CR just before; before holds the bytes
// one place earlier in memory.
template <bool crlf>
inline word plain_bytes(word w, word before) {
    const word low = w & below_high;
    word plain = differs_from(low, '{') & differs_from(low, '}') & differs_from(low, '\0');
    if (crlf) {
        // A CR before: bit 7 clear and the low bits a CR's.
        const word cr_before = ~(differs_from(before & below_high, '\r') | before);
        plain &= differs_from(low, '\n') | cr_before;
    }
    return plain | w;
}

// Bit 7 set in each byte of w that may be a brace or a NUL: every '{', '}'
// and NUL, but also '|', '~' and DEL (adding 5 takes 0x7b to 0x7f past bit
// 7, and a carry from below only adds 1), bytes above a NUL, and a 'z' just
// after a byte of 0xfb or more. High bytes are not marked, so that text in
// UTF-8 passes as quickly as ASCII.
inline word may_be_odd(word w) {
    return ((w + 0x0505050505050505u) | (w - low_bits)) & ~w & high_bits;
}

// The copy is made whatever the bytes: a store costs less than a branch.
// Each word is tested on its own, the first odd one ending the test, which
// measured faster than one test of all eight: where it ends is guessed
// wrong as often, but found out sooner. In text of line feeds the quick
// test spares most words the exact one (bench/README.md, "The portable
// core").
template <bool crlf>
inline bool copy_plain_piece(const char* p, char* out) {
    std::memcpy(out, p, piece_size);
    for (unsigned i = 0; i < piece_size; i += word_size) {
        const word w = load_word(p + i);
        if (!crlf && may_be_odd(w) == 0) {
            continue;
        }
        const word plain = plain_bytes<crlf>(w, crlf ? load_word(p + i - 1) : 0);
        if ((plain & high_bits) != high_bits) {
            return false;
        }
    }
    return true;
}

// One copy of 64 whatever n: a fixed length is a few moves, not a call, and
// leaves no branch to guess wrong.
inline void copy_run(char* out, const char* src, unsigned) {
    std::memcpy(out, src, piece_size);
}

inline void line_break_masks(const char* p, std::uint64_t& break_crs,
                             std::uint64_t& lone_line_feeds) {
    break_crs = mask_of_byte(p, '\r') & mask_of_byte(p + 1, '\n');
    lone_line_feeds = mask_of_byte(p, '\n') & ~mask_of_byte(p - 1, '\r');
}

} // namespace
} // namespace UNBRACE_CORE

#include "kept_runs.h"

namespace UNBRACE_CORE {
namespace {

// The kept runs one after another, as copy_runs_one_after_another places
// them, but with no count of them first (without an instruction for it,
// counting bits is a library call) and no test for an empty mask: at least
// few_runs copies, so that a piece with fewer takes no branch on how many,
// then one for each run left. A missing run reads as one at byte 63, of
// length 0; so does the end of a run that reaches the piece's end, which
// then comes out one byte short, and as no run follows it, that byte is
// added at the end.
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o) {
    constexpr std::uint64_t last = std::uint64_t(1) << 63;
    std::uint64_t ends = ~keep & (keep << 1); // the byte past each run
    for (int i = 0; i < few_runs || starts != 0; ++i) {
        const unsigned start = lowest_bit(starts | last);
        const unsigned end = lowest_bit(ends | last);
        copy_run(o, p + start, end - start);
        o += end - start;
        starts &= starts - 1;
        ends &= ends - 1;
    }
    return o + (keep >> 63);
}

} // namespace
} // namespace UNBRACE_CORE
