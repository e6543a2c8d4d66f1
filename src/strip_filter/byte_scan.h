// Finding the few bytes that the filter has to look at.
#pragma once

// Returns the first byte in [p, end) that is '{', '}' or NUL, or a line feed
// when with_line_feed is set; end when there is none.
inline const char* find_special(const char* p, const char* end, bool with_line_feed) {
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '{' || c == '}' || c == '\0' || (c == '\n' && with_line_feed)) {
            return p;
        }
    }
    return end;
}
