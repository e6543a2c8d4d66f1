#include "output_name.h"

#include <array>
#include <cctype>

std::string derive_output_name(std::string_view input_name) {
    std::string_view base = input_name;
    const std::size_t dot = input_name.find('.');
    if (dot != std::string_view::npos && dot > 0) {
        base = input_name.substr(0, dot);
    }
    std::string output_name(base);
    output_name += ".strip";
    return output_name;
}

bool is_windows_device_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view last = path;
    if (separator != std::string_view::npos) {
        last = path.substr(separator + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        last = path.substr(2); // a drive's current folder: C:nul.strip
    }
    last = last.substr(0, last.find_first_of(".:")); // NUL: and nul:x are NUL too
    while (!last.empty() && last.back() == ' ') {
        last.remove_suffix(1); // Windows drops trailing blanks: "NUL .strip" is NUL
    }
    std::string upper;
    for (const char c : last) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
        return true;
    }
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
        return false;
    }
    // A digit 1 to 9, or the superscripts ¹ ² ³ in UTF-8.
    const std::string_view number = std::string_view(upper).substr(3);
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
