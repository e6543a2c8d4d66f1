#include "output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct naming_case {
    const char* input;
    const char* output;
};

TEST(derive_output_name, cuts_at_the_first_dot_unless_it_leads) {
    const naming_case cases[] = {
        {"notes.txt", "notes.strip"},
        {"archive.tar.gz", "archive.strip"},
        {"README", "README.strip"},
        {".profile", ".profile.strip"},
        {".config.old", ".config.old.strip"},
        {"./data.txt", "./data.txt.strip"},
        {"../data.txt", "../data.txt.strip"},
        {"old.files/notes.txt", "old.strip"},
        {"sub/notes.txt", "sub/notes.strip"},
        {"/abs/path/notes.txt", "/abs/path/notes.strip"},
        {"sub\\notes.txt", "sub\\notes.strip"},
        {"trailing.", "trailing.strip"},
        {"", ".strip"},
    };
    for (const naming_case& c : cases) {
        EXPECT_EQ(derive_output_name(c.input), c.output) << "input " << c.input;
    }
}

TEST(derive_output_name, keeps_names_of_any_length_whole) {
    const std::string stem(300, 'n');
    EXPECT_EQ(derive_output_name(stem + ".txt"), stem + ".strip");
    EXPECT_EQ(derive_output_name(stem), stem + ".strip");
}

} // namespace
