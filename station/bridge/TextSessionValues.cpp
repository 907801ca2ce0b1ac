/*
 * Reads an unsigned decimal that follows a key in text cut off at its first NUL.
 */
#include "station/bridge/TextSessionValues.h"

#include <cstdio>
#include <string>

bool GetHeaderUInt64(std::string_view text, std::string_view key, uint64_t& value)
{
    // With key "ID=", the text "ID=42\0junk" reads 42.
    const std::string head(text.substr(0, text.find('\0')));
    const size_t at = head.find(key);
    if (at == std::string::npos)
        return false;
    value = 0;
    unsigned long long number = 0;
    if (std::sscanf(head.c_str() + at + key.size(), "%llu", &number) != 1)
        return false;
    value = number;
    return true;
}
