#include "ctrl_z.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A Ctrl-Z at each place of a buffer longer than a few tests of 64, found
// there whatever comes after it; none found where there is none.
TEST(bytes_before_ctrl_z, finds_the_first_wherever_it_stands) {
    const std::string plain(300, 'a');
    EXPECT_EQ(bytes_before_ctrl_z(plain.data(), plain.size()), plain.size());
    EXPECT_EQ(bytes_before_ctrl_z(plain.data(), 0), 0u);
    for (std::size_t at = 0; at < plain.size(); ++at) {
        std::string bytes = plain;
        bytes[at] = '\x1a';
        if (at + 70 < bytes.size()) {
            bytes[at + 70] = '\x1a'; // a later one, in the same test of 64 or the next
        }
        ASSERT_EQ(bytes_before_ctrl_z(bytes.data(), bytes.size()), at) << "at " << at;
        // Bytes beyond size are not looked at.
        ASSERT_EQ(bytes_before_ctrl_z(bytes.data(), at), at) << "at " << at;
    }
}

} // namespace
