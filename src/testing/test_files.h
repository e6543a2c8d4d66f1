// What the tests share: whole files written and read back, a folder of
// each test's own, named after the unit, the process and the test, so that
// runs by other users or at the same time never meet, how long a name in it
// may be, and whether a folder takes unnamed files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new, empty folder in the temporary folder for the running test. The
// test removes it when it ends.
inline std::filesystem::path fresh_test_folder(const std::string& unit) {
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = getpid();
#endif
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '_'); // a row of a table: name/row
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("unbrace_" + unit + "_" + std::to_string(process) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A length of a name's last part that folder surely takes: under the 255
// bytes a folder holds, and on Windows so that the whole path stays within
// the 259 characters that Wine keeps to whatever the manifest says.
inline std::size_t room_for_a_name_in(const std::filesystem::path& folder) {
#ifdef _WIN32
    return 250 - (folder.string().size() + 1);
#else
    (void)folder;
    return 250;
#endif
}

// Whether folder lets a file be made without a name (Linux's O_TMPFILE):
// there the output has none until it is finished, so not even SIGKILL
// leaves an unfinished file.
inline bool takes_unnamed_files(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.string().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd != -1) {
        ::close(fd);
        return true;
    }
#endif
    (void)folder;
    return false;
}
