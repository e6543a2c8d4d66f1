#include "output_name.h"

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
