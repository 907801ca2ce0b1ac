#pragma once
// The "name = value" line form of the parameter-set dumps and the copy-out rule
// they share: a null buffer asks for the size (text length plus 1), a buffer of
// that size receives the text and its terminating zero.
#include <cstdint>
#include <cstring>
#include <string>

inline void AppendDumpLine(std::string& text, const char* name, uint32_t value, const char* indent = "")
{
    text += indent;
    text += name;
    text += " = ";
    text += std::to_string(value);
    text += '\n';
}

inline int CopyDumpText(const std::string& text, char* buffer)
{
    if (buffer != nullptr)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size() + 1);
}
