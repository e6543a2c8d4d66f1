// Compaction: the kept bytes of a piece moved together by table-driven byte
// shuffles, sixteen at a time, whatever the number of runs. For the cores
// with a byte shuffle (pshufb with AVX2, tbl with NEON), whose primitives
// file includes this after its lane operations: lane, load_lane,
// store_lane, join_halves and shuffle.
#pragma once

#include <cstdint>

#include "compaction_tables.h"
#include "piece.h"

namespace UNBRACE_CORE {
namespace {

// The bits of keep for bytes 8 * group to 8 * group + 7.
inline unsigned kept_in(std::uint64_t keep, unsigned group) {
    return static_cast<std::uint8_t>(keep >> (8 * group));
}

// Writes the bytes of the 16 at p whose bits are set in the low 16 of keep
// (bit i for byte i) to out, in order, and returns the end of them. Each
// half is gathered by its own table, then a second shuffle closes the gap
// between them, so that the 16 take one store. Writes 16 bytes whatever
// their number.
inline char* compact_16(const char* p, std::uint64_t keep, char* out) {
    const unsigned low = kept_in(keep, 0);
    const unsigned high = kept_in(keep, 1);
    const lane grouped =
        shuffle(load_lane(p), join_halves(low_places.places[low], high_places.places[high]));
    store_lane(out, shuffle(grouped, load_lane(gap_places.places[low])));
    return out + __builtin_popcount(static_cast<std::uint16_t>(keep));
}

// The same for a whole piece of 64 bytes, keep having a bit for each.
inline char* compact_piece(const char* p, std::uint64_t keep, char* out) {
    for (unsigned i = 0; i < piece_size; i += 16) {
        out = compact_16(p + i, keep >> i, out);
    }
    return out;
}

} // namespace
} // namespace UNBRACE_CORE
