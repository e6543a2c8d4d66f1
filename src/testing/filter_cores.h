// For the filter's tests: every core of the build's table as a test
// parameter, the tables' case, and one runner for both kinds of line break
// that gives each block and its output buffers of exactly their size. A
// test of a core this processor cannot run is skipped, and says which
// core, so a missing core never passes in silence.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cores.h"

inline void PrintTo(const filter_core& core, std::ostream* os) {
    *os << core.name;
}

inline auto every_core() {
    std::vector<filter_core> cores;
    for (std::size_t i = 0; i < built_core_count; ++i) {
        cores.push_back(*built_cores[i]);
    }
    return testing::ValuesIn(cores);
}

inline const filter_core& core_of(const filter_core& core) {
    return core;
}

template <class Case>
const filter_core& core_of(const std::tuple<filter_core, Case>& param) {
    return std::get<0>(param);
}

// A test run by each core, its parameter a core or a core and a case.
template <class Param>
class for_each_core : public testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (!fits(core())) {
            GTEST_SKIP() << "the " << core().name << " core: this processor lacks what it needs";
        }
    }

    const filter_core& core() const {
        return core_of(this->GetParam());
    }
};

// A row of a table of cases: its name, the input, and what the filter gives.
struct strip_case {
    const char* name;
    std::string input;
    std::string expected;
};

inline void PrintTo(const strip_case& c, std::ostream* os) {
    *os << c.name;
}

// Runs a core's filter for text of breaks over input cut into blocks of
// block bytes, carrying state from the first block to the end. Each block
// is a heap buffer of exactly its size, and its output one of exactly the
// room the filter is promised (size bytes for LF text, 2 * size + 1 for
// CR LF; at the end 1 and 3), so that the address sanitizer sees a read or
// a write past either.
inline std::string strip_in_blocks(const filter_core& core, line_breaks breaks,
                                   const std::string& input, std::size_t block,
                                   strip_state& state) {
    const bool crlf = breaks == line_breaks::crlf;
    std::string output;
    for (std::size_t at = 0; at < input.size(); at += block) {
        const std::size_t size = std::min(block, input.size() - at);
        const std::vector<char> in(input.begin() + at, input.begin() + at + size);
        std::vector<char> out(crlf ? 2 * size + 1 : size);
        output.append(out.data(), crlf ? core.strip_crlf_block(state, in.data(), size, out.data())
                                       : core.strip_block(state, in.data(), size, out.data()));
    }
    std::vector<char> end(crlf ? 3 : 1);
    output.append(end.data(),
                  crlf ? strip_crlf_end(state, end.data()) : strip_end(state, end.data()));
    return output;
}

inline std::string strip_in_blocks(const filter_core& core, line_breaks breaks,
                                   const std::string& input, std::size_t block) {
    strip_state state;
    return strip_in_blocks(core, breaks, input, block, state);
}

// strip_in_blocks by one core, as expect_the_model_at_every_place takes it.
inline auto strip_by(const filter_core& core, line_breaks breaks) {
    return [&core, breaks](const std::string& input, std::size_t block) {
        return strip_in_blocks(core, breaks, input, block);
    };
}

// Checks a filter, strip(input, block), against the model on text started
// at every place of a piece (after 0 to 63 bytes of plain text) and followed
// by tail, the input cut into blocks of each size given. Stops at the first
// difference; call it inside ASSERT_NO_FATAL_FAILURE.
template <class Filter, class Model>
void expect_the_model_at_every_place(const std::string& text, const std::string& tail,
                                     std::initializer_list<std::size_t> blocks, Filter strip,
                                     Model model) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
        const std::string input = std::string(offset, 'o') + text + tail;
        const std::string expected = model(input);
        for (const std::size_t block : blocks) {
            ASSERT_EQ(strip(input, block), expected)
                << "text " << text.substr(0, 40) << " offset " << offset << " block " << block;
        }
    }
}
