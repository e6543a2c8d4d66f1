// Finding the few bytes the filter has to look at: '{', '}', NUL and, when
// the record still owes its line feed, '\n'. Everything between them is
// skipped or copied many bytes at a time.
#pragma once

#include <cstddef>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && !defined(UNBRACE_PORTABLE_FILTER)
#define UNBRACE_SSE2 1
#include <emmintrin.h>
#endif

inline bool is_special(char c, bool with_line_feed) {
    return c == '{' || c == '}' || c == '\0' || (c == '\n' && with_line_feed);
}

#if UNBRACE_SSE2

// One bit per byte of the 16 at p that is special.
inline unsigned special_mask(const char* p, __m128i line_feed) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    const __m128i others =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, line_feed));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(braces, others)));
}

// '{' stands in for the line feed when it is not wanted: it is in the set anyway.
inline __m128i line_feed_probe(bool with_line_feed) {
    return _mm_set1_epi8(with_line_feed ? '\n' : '{');
}

inline unsigned lowest_bit(unsigned mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}

#endif

// Returns the first special byte in [p, end), or end.
inline const char* find_special(const char* p, const char* end, bool with_line_feed) {
#if UNBRACE_SSE2
    const __m128i line_feed = line_feed_probe(with_line_feed);
    for (; end - p >= 16; p += 16) {
        if (const unsigned mask = special_mask(p, line_feed)) {
            return p + lowest_bit(mask);
        }
    }
#endif
    for (; p < end; ++p) {
        if (is_special(*p, with_line_feed)) {
            return p;
        }
    }
    return end;
}

// Copies the bytes of [p, end) up to the first special one to out and
// returns where it stopped. out must have room for end - p bytes: it may be
// written past the copied bytes, but never past that.
inline const char* copy_to_special(const char* p, const char* end, char* out,
                                   bool with_line_feed) {
#if UNBRACE_SSE2
    const __m128i line_feed = line_feed_probe(with_line_feed);
    for (; end - p >= 16; p += 16, out += 16) {
        // Storing before looking saves a second pass over the bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (const unsigned mask = special_mask(p, line_feed)) {
            return p + lowest_bit(mask);
        }
    }
#endif
    const char* stop = find_special(p, end, with_line_feed);
    std::memcpy(out, p, static_cast<std::size_t>(stop - p));
    return stop;
}
