// For the filter's tests: every core of the build's table as a test
// parameter. A test of a core this processor cannot run is skipped, and
// says which core, so a missing core never passes in silence.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>

#include "cores.h"

inline void PrintTo(const filter_core& core, std::ostream* os) {
    *os << core.name;
}

inline auto every_core() {
    return testing::ValuesIn(built_cores, built_cores + built_core_count);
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
        if (!core().fits()) {
            GTEST_SKIP() << "the " << core().name << " core: this processor lacks what it needs";
        }
    }

    const filter_core& core() const {
        return core_of(this->GetParam());
    }
};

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
