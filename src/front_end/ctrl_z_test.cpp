#include "ctrl_z.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // Later ones: the next byte, mostly in the same test of 64, and one
        // in the next test or the one after.
        for (const std::size_t later : {at + 1, at + 70}) {
            if (later < bytes.size()) {
                bytes[later] = '\x1a';
            }
        }
        // Each in a buffer of exactly its size, so that the address
        // sanitizer sees a read past it.
        const std::vector<char> whole(bytes.begin(), bytes.end());
        ASSERT_EQ(bytes_before_ctrl_z(whole.data(), whole.size()), at) << "at " << at;
        // Bytes beyond size are not looked at.
        const std::vector<char> before(bytes.begin(), bytes.begin() + at);
        ASSERT_EQ(bytes_before_ctrl_z(before.data(), at), at) << "at " << at;
    }
}

} // namespace
