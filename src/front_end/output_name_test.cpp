/*
 * Checks the naming rule and the device names from tables of strings, touching no file. A local
 * wrapper puts the caller's buffer behind a std::string, so that the tables can compare whole
 * names.
 */
#include "output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer is just as large as the header asks, and filled with '#', so a NUL at the returned
// length was surely written by the call. README takes all of its 13 bytes: 12 characters and the
// NUL. The leading :: is needed, as this function hides the global one of the same name.
std::string derive_output_name(const std::string& input_name) {
    std::string into(input_name.size() + output_suffix_size, '#');
    const std::size_t length = ::derive_output_name(input_name, into.data());
    EXPECT_EQ(into[length], '\0') << "input " << input_name;
    into.resize(length);
    return into;
}

struct naming_case {
    const char* input;
    const char* output;
};

TEST(derive_output_name, cuts_at_the_first_dot_unless_it_leads) {
    // In old.files/notes.txt the first dot is at index 3, inside the folder's name, so only "old"
    // is kept.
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
    // Longer than the 255 bytes many file systems allow a name: the rule itself must not cut or
    // refuse it.
    const std::string stem(300, 'n');
    EXPECT_EQ(derive_output_name(stem + ".txt"), stem + ".strip");
    EXPECT_EQ(derive_output_name(stem), stem + ".strip");
}

TEST(is_windows_device_name, knows_the_reserved_names_in_any_case) {
    // C:con:x loses its drive first, then all from the next ':', which leaves con.
    const char* devices[] = {
        "aux.strip",   "AUX.strip",     "nul.strip",        "Con.strip",   "prn",
        "com1.strip",  "COM9.strip",    "lpt1.strip",       "LpT9.strip",  "com\xc2\xb9.strip",
        "lpt\xc2\xb3", "sub/aux.strip", "C:\\x\\nul.strip", "C:nul.strip", "nul .strip",
        "NUL:",        "nul:x.strip",   "NUL:.strip",       "C:con:x",     "sub\\aux:.strip",
    };
    for (const char* name : devices) {
        EXPECT_TRUE(is_windows_device_name(name)) << name;
    }
    // Near misses: ab: is no drive, its colon being third, so ab is what remains. After a
    // separator no drive is looked for, so sub/x:nul.strip comes down to x.
    const char* files[] = {
        "auxiliary.strip", "com0.strip",        "com10.strip",   "lpt.strip",
        "con_.strip",      "notes.strip",       "aux.d/x.strip", "nul/x.strip",
        "xnul.strip",      "com\xc2\xb4.strip", ".strip",        "",
        "ab:nul.strip",    "sub/x:nul.strip",   "nul.d/x.strip",
    };
    for (const char* name : files) {
        EXPECT_FALSE(is_windows_device_name(name)) << name;
    }
}

} // namespace
