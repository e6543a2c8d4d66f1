// The output-file tests' fixture: a folder of the test's own, with an
// input file open for reading. Shared by the tests every system runs
// (output_file_test.cpp) and those only POSIX systems run
// (posix/output_file_posix_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "output_file.h"
#include "test_files.h"

class output_file_in_folder : public testing::Test {
  protected:
    void SetUp() override {
        folder = fresh_test_folder("output_file");
        write_file(folder / "notes.txt", "input\n");
        input = std::fopen((folder / "notes.txt").string().c_str(), "r");
        ASSERT_NE(input, nullptr);
    }

    void TearDown() override {
        if (input != nullptr) {
            std::fclose(input);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string path(const char* name) const {
        return (folder / name).string();
    }

    // Writes text through a new output called name and finishes it.
    bool write_output(const std::string& name, const std::string& text) {
        output_file out;
        if (!open_output(out, name.c_str(), input)) {
            return false;
        }
        const bool wrote = std::fputs(text.c_str(), out.stream) >= 0;
        return finish_output(out) && wrote;
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::FILE* input = nullptr;
};
