// The tables the compaction's byte shuffles take, made at compile time.
#pragma once

#include <cstdint>

namespace UNBRACE_CORE {
namespace {

// For each 8-bit mask, the places of its set bits in order, counted from
// first, then places past any vector, which the shuffles turn into zero
// bytes.
struct shuffle_table {
    std::uint8_t places[256][8];
};

constexpr shuffle_table make_shuffle_table(std::uint8_t first) {
    shuffle_table t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1) {
                t.places[mask][k++] = static_cast<std::uint8_t>(first + bit);
            }
        }
        while (k < 8) {
            t.places[mask][k++] = 0x80;
        }
    }
    return t;
}

// For the low and the high half of 16 bytes.
inline constexpr shuffle_table low_places = make_shuffle_table(0);
inline constexpr shuffle_table high_places = make_shuffle_table(8);

// For each 8-bit mask of the bytes kept in the low half of 16, the places
// that close the gap after them: the high half's kept bytes, gathered at
// its start, follow at once. Found by the mask itself, so that finding it
// waits on no count.
struct gap_table {
    std::uint8_t places[256][16];
};

constexpr gap_table make_gap_table() {
    gap_table t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        const unsigned k = static_cast<unsigned>(__builtin_popcount(mask));
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned from = i < k ? i : i - k + 8;
            t.places[mask][i] = static_cast<std::uint8_t>(from < 16 ? from : 0x80);
        }
    }
    return t;
}

inline constexpr gap_table gap_places = make_gap_table();

} // namespace
} // namespace UNBRACE_CORE
