// Windows only: a UTF-8 name as the UTF-16 that the wide file calls take,
// which, unlike the ANSI ones, also reach past 260 characters.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

inline std::wstring wide_name(std::string_view utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    }
    return w;
}
