// Windows only: a UTF-8 name as the UTF-16 that the wide file calls take,
// which, unlike the ANSI ones, also reach past 260 characters. Made where
// it is used, as in CreateFileW(wide_name(name).c_str(), ...), and gone at
// the end of that statement. It never throws: a name of up to MAX_PATH
// characters is kept in the object itself; a longer one on the heap, and
// where that cannot be had, c_str() is empty, which no file call finds,
// and whole() is false.
#pragma once

#include <cstdlib>
#include <string_view>

#include <windows.h>

class wide_name {
  public:
    explicit wide_name(std::string_view utf8) {
        const int size = static_cast<int>(utf8.size());
        int n = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
        if (n < 0) {
            n = 0;
        }
        if (static_cast<std::size_t>(n) >= sizeof kept / sizeof kept[0]) {
            on_heap = static_cast<wchar_t*>(
                std::malloc((static_cast<std::size_t>(n) + 1) * sizeof(wchar_t)));
            if (on_heap == nullptr) {
                wide = failed;
                return;
            }
            wide = on_heap;
        }
        if (n > 0) {
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide, n);
        }
        wide[n] = L'\0';
    }
    ~wide_name() {
        std::free(on_heap);
    }
    wide_name(const wide_name&) = delete;
    wide_name& operator=(const wide_name&) = delete;

    const wchar_t* c_str() const {
        return wide;
    }
    bool whole() const {
        return wide != failed;
    }

  private:
    wchar_t kept[MAX_PATH + 1];
    wchar_t* on_heap = nullptr;
    wchar_t* wide = kept;
    static inline wchar_t failed[1] = {L'\0'};
};
