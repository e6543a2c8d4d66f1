// For the filter's tests: every core of the build's table as a test
// parameter. A test of a core this processor cannot run is skipped, and
// says which core, so a missing core never passes in silence.
#pragma once

#include <gtest/gtest.h>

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
