// What every core works on: pieces of 64 bytes, and what it needs to know
// about one, as bit masks (bit i for byte i). A core is built with
// UNBRACE_CORE defined as its name, the namespace its code lives in.
#pragma once

#include <cstdint>

namespace UNBRACE_CORE {
namespace {

constexpr unsigned piece_size = 64;

struct piece_masks {
    std::uint64_t braces; // '{' and '}'
    std::uint64_t closes; // '}'
    std::uint64_t line_feeds;
    std::uint64_t nuls; // not zero if the piece holds a NUL; the vector
                        // cores do not say where
};

// What each core's primitives file (primitives_NAME.h) defines, and the
// kernel uses. Every file sets the two constants; the kernel's code for
// either is built only in the cores that set it.

// Whether, outside spans on a line that has kept something, pieces are
// first tried by copy_plain_piece, and found masks only where that fails:
// for the cores whose masks cost many times that test (no movemask).
// Elsewhere every piece's masks are found, once, and decide.
// constexpr bool plain_copy_first;

// Whether every piece whose spans are simple has its kept bytes worked out
// and moved by move_kept, braces or none, in a loop of its own: for the
// cores whose move_kept is one compress and one store whatever the runs
// (AVX-512), where that costs less than the unforeseeable branches on
// whether a piece holds a brace or a line feed.
// constexpr bool compress_every_piece;

// The masks of the 64 bytes at p.
inline piece_masks masks_of_piece(const char* p);

// The bits of the bytes of the piece at p that equal c.
inline std::uint64_t mask_of_byte(const char* p, char c);

// Copies the n bytes at src, n at most 64, to out; the vector cores copy 64
// whatever n, so the caller keeps 64 bytes of room past both.
inline void copy_run(char* out, const char* src, unsigned n);

// Writes the bytes of the piece at p that keep marks, in order, to o, and
// returns the end of them; starts marks the first byte of each kept run.
// May write up to 64 bytes past that end.
inline char* move_kept(const char* p, std::uint64_t keep, std::uint64_t starts, char* o);

// With plain_copy_first: copies the 64 bytes at p to out where none is a
// brace or a NUL, and in CR LF text (crlf) no LF is without a CR just
// before (the byte before p is read too), and says whether that is so;
// where it is not, the copy may have been made all the same, and the
// caller writes over it.
template <bool crlf>
inline bool copy_plain_piece(const char* p, char* out);

// In CR LF text, the piece's line breaks' CRs (each CR just before an LF,
// the next piece's first byte included), and its line feeds with no CR
// just before (the byte before p is read): for the cores with
// compress_every_piece, which the others define from mask_of_byte, as a
// function the kernel names needs a definition whether it runs or not.
inline void line_break_masks(const char* p, std::uint64_t& break_crs,
                             std::uint64_t& lone_line_feeds);

} // namespace
} // namespace UNBRACE_CORE
