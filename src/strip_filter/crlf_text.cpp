#include "crlf_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define UNBRACE_CORE crlf_sse2
#include "primitives_sse2.h"
#define UNBRACE_CRLF_VECTORS 1
#endif

namespace {

constexpr char cr = '\r';
constexpr char ctrl_z = '\x1a';

} // namespace

std::size_t crlf_to_lf(crlf_reading& reading, char* text, std::size_t size, bool at_end) {
    char* o = text;
    const char* p = text;
    const char* const end = text + size;
    reading.held_cr = false;
    for (;;) {
#if UNBRACE_CRLF_VECTORS
        // Sixteen bytes at a time up to the next CR or Ctrl-Z. The output
        // never runs ahead of the input, so a store of sixteen consumed
        // bytes only writes over bytes already loaded; the few before a
        // stop are moved, as a store would reach past it.
        using namespace crlf_sse2;
        while (end - p >= 16) {
            const vector v = load(p);
            const std::uint32_t stops = bits_of(either(bytes_equal(v, cr), bytes_equal(v, ctrl_z)));
            if (stops != 0) {
                const unsigned at = lowest_bit(stops);
                std::memmove(o, p, at);
                o += at;
                p += at;
                break;
            }
            store(o, v);
            o += 16;
            p += 16;
        }
#endif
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
        using namespace crlf_sse2;
        while (end - p >= 16) {
            const vector v = load(p);
            const std::uint32_t line_feeds = bits_of(bytes_equal(v, '\n'));
            store(o, v);
            if (line_feeds != 0) {
                const unsigned at = lowest_bit(line_feeds);
                o += at;
                p += at;
                break;
            }
            o += 16;
            p += 16;
        }
#endif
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
