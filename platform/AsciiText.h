#pragma once
// Case-blind comparison of ASCII letters only, the way Windows compares
// registry keys, profile names and file endings: other bytes (UTF-8
// sequences included) compare as they are, whatever the C locale.
#include <string_view>

namespace platform {

inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace platform
