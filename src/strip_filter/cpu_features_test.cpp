// detect_cpu_features against what the kernel found, where it says so:
// Linux lists in /proc/cpuinfo each feature the processor has and the
// kernel lets programs use, the register state included.
#include "cpu_features.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The feature flags of the first processor listed, or none where the
// system has no such list.
std::set<std::string> kernel_flags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0 && line.find(':') != std::string::npos) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            for (std::string word; words >> word;) {
                flags.insert(word);
            }
            return flags;
        }
    }
    return {};
}

TEST(detect_cpu_features, finds_what_the_kernel_lets_programs_use) {
    const std::set<std::string> flags = kernel_flags();
    if (flags.empty()) {
        GTEST_SKIP() << "no feature flags in /proc/cpuinfo to compare with";
    }
    const struct {
        const char* flag;
        cpu_features bit;
    } features[] = {
        {"avx2", cpu::avx2},         {"bmi1", cpu::bmi1},
        {"bmi2", cpu::bmi2},         {"pclmulqdq", cpu::pclmul},
        {"popcnt", cpu::popcnt},     {"avx512f", cpu::avx512f},
        {"avx512bw", cpu::avx512bw}, {"avx512_vbmi2", cpu::avx512vbmi2},
    };
    const cpu_features found = detect_cpu_features();
    cpu_features known = 0;
    for (const auto& f : features) {
        EXPECT_EQ((found & f.bit) != 0, flags.count(f.flag) != 0) << f.flag;
        known |= f.bit;
    }
    EXPECT_EQ(found & ~known, 0u) << "a bit no feature has";
}

} // namespace
