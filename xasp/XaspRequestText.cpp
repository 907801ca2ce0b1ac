/*
 * Rejects any CR or LF in a header value, and any path separator, "..", or control byte in a file
 * name.
 */
#include "xasp/XaspRequestText.h"

#include <algorithm>

bool IsXaspHeaderValue(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos;
}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.find("..") != std::string_view::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}
