#include "common/FormatStdString.h"

#include <cstdio>
#include <memory>

std::string& FormatStdString(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatStdStringV(out, format, args);
    va_end(args);
    return out;
}

std::string& FormatStdStringV(std::string& out, const char* format, va_list args)
{
    // Request lines and log texts are nearly always short: format them into
    // the stack buffer in one go and only measure again for a longer text.
    char stackBuffer[512];
    va_list first;
    va_copy(first, args);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, first);
    va_end(first);
    if (length < 0) {
        out.clear();
        return out;
    }
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        out.assign(stackBuffer);
        return out;
    }
    const size_t size = static_cast<size_t>(length) + 1;
    std::unique_ptr<char[]> heapBuffer(new char[size]);
    va_list second;
    va_copy(second, args);
    std::vsnprintf(heapBuffer.get(), size, format, second);
    va_end(second);
    out.assign(heapBuffer.get());
    return out;
}
