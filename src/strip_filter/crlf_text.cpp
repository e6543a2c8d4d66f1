#include "crlf_text.h"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#define UNBRACE_CORE crlf_sse2
#include "primitives_sse2.h"
#define UNBRACE_CRLF_VECTORS 1
#endif

namespace {

constexpr char cr = '\r';
constexpr char ctrl_z = '\x1a';

} // namespace

std::size_t crlf_to_lf(crlf_reading& reading, const char* bytes, std::size_t size, bool at_end,
                       char* text) {
    char* o = text;
    const char* p = bytes;
    const char* const end = bytes + size;
    reading.held_cr = false;
    for (;;) {
#if UNBRACE_CRLF_VECTORS
        // Sixteen bytes at a time, while three pieces of sixteen remain, so
        // that no load or store reaches past the bytes. A piece holding at
        // most one CR LF goes out in two overlapping stores, the second
        // from just past its CR, or from past the piece where there is
        // none: the same steps either way, no branch to guess wrong. The
        // rest (two pairs, a Ctrl-Z) go below.
        using namespace crlf_sse2;
        while (end - p >= 48) {
            const vector v = load(p);
            const std::uint32_t pairs =
                bits_of(bytes_equal(v, cr)) & bits_of(bytes_equal(load(p + 1), '\n'));
            if (bits_of(bytes_equal(v, ctrl_z)) != 0 || (pairs & (pairs - 1)) != 0) {
                break;
            }
            const unsigned at = lowest_bit(pairs | 0x10000); // 16 where there is none
            store(o, v);
            store(o + at, load(p + at + 1));
            o += 16 - (pairs != 0);
            p += 16;
        }
#endif
        // Up to the next CR or Ctrl-Z, and that one, a byte at a time.
        while (p < end && *p != cr && *p != ctrl_z) {
            *o++ = *p++;
        }
        if (p == end) {
            break;
        }
        if (*p == ctrl_z) {
            reading.ended = true;
            break;
        }
        // A CR: dropped before an LF, kept before anything else, held back
        // at the block's end.
        if (p + 1 == end) {
            if (at_end) {
                *o++ = cr;
            } else {
                reading.held_cr = true;
            }
            break;
        }
        if (p[1] != '\n') {
            *o++ = cr;
        }
        ++p;
    }
    return static_cast<std::size_t>(o - text);
}

std::size_t lf_to_crlf(const char* text, std::size_t size, char* out) {
    char* o = out;
    const char* p = text;
    const char* const end = text + size;
    for (;;) {
#if UNBRACE_CRLF_VECTORS
        // Sixteen bytes at a time, while three pieces of sixteen remain. A
        // piece holding at most one LF goes out in two overlapping stores
        // with a gap for a CR before its LF, or past the piece where there
        // is none, the CR then written where the next piece goes. The rest
        // go below.
        using namespace crlf_sse2;
        while (end - p >= 48) {
            const vector v = load(p);
            const std::uint32_t line_feeds = bits_of(bytes_equal(v, '\n'));
            if ((line_feeds & (line_feeds - 1)) != 0) {
                break;
            }
            const unsigned at = lowest_bit(line_feeds | 0x10000); // 16 where there is none
            store(o, v);
            store(o + at + 1, load(p + at));
            o[at] = cr;
            o += 16 + (line_feeds != 0);
            p += 16;
        }
#endif
        // Up to the next LF, and that one, a byte at a time.
        while (p < end && *p != '\n') {
            *o++ = *p++;
        }
        if (p == end) {
            break;
        }
        *o++ = cr;
        *o++ = '\n';
        ++p;
    }
    return static_cast<std::size_t>(o - out);
}
