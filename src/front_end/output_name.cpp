#include "output_name.h"

#include <array>
#include <cctype>
#include <cstring>

// The parts of names are cut by hand throughout: substr checks, and would
// throw.

std::size_t derive_output_name(std::string_view input_name, char* into) {
    std::string_view base = input_name;
    const std::size_t dot = input_name.find('.');
    if (dot != std::string_view::npos && dot > 0) {
        base = std::string_view(input_name.data(), dot);
    }
    std::memcpy(into, base.data(), base.size());
    std::memcpy(into + base.size(), ".strip", output_suffix_size);
    return base.size() + output_suffix_size - 1;
}

namespace {

// The reserved names are ASCII: text is one of them in any case.
bool equal_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_windows_device_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view last = path;
    if (separator != std::string_view::npos) {
        last.remove_prefix(separator + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        last.remove_prefix(2); // a drive's current folder: C:nul.strip
    }
    if (const std::size_t end = last.find_first_of(".:"); end != std::string_view::npos) {
        last.remove_suffix(last.size() - end); // NUL: and nul:x are NUL too
    }
    while (!last.empty() && last.back() == ' ') {
        last.remove_suffix(1); // Windows drops trailing blanks: "NUL .strip" is NUL
    }
    if (equal_ignoring_case(last, "CON") || equal_ignoring_case(last, "PRN") ||
        equal_ignoring_case(last, "AUX") || equal_ignoring_case(last, "NUL")) {
        return true;
    }
    if (last.size() < 4) {
        return false;
    }
    const std::string_view prefix(last.data(), 3);
    if (!equal_ignoring_case(prefix, "COM") && !equal_ignoring_case(prefix, "LPT")) {
        return false;
    }
    // A digit 1 to 9, or the superscripts ¹ ² ³ in UTF-8.
    const std::string_view number(last.data() + 3, last.size() - 3);
    static constexpr std::array<std::string_view, 3> superscripts = {"\xc2\xb9", "\xc2\xb2",
                                                                     "\xc2\xb3"};
    if (number.size() == 1) {
        return number[0] >= '1' && number[0] <= '9';
    }
    for (const std::string_view s : superscripts) {
        if (number == s) {
            return true;
        }
    }
    return false;
}
