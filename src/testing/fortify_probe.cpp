// Built with the utility's flags, a call the compiler can fortify (the
// buffer's size known, the count only at run time): the hardening test
// finds it fortified (packaging/hardening_test.sh). It is never run.
#include <cstddef>
#include <cstdio>

int main(int argc, char**) {
    char digits[16];
    std::snprintf(digits, static_cast<std::size_t>(argc) + 8, "%d", argc);
    return digits[0] == '\0';
}
