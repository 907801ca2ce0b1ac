/*
 * Formats a printf-style message behind a prefix holding the four-digit source line, e.g.
 * "[XaRenderer]:0042 ", and passes the whole line to the platform debug output in one call.
 */
#include "renderer/RendererLog.h"

#include <cstdio>
#include <string>

#include "platform/DebugOutput.h"

namespace xarender {

void RendererLogV(int line, const char* format, va_list arguments)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "[XaRenderer]:%04d ", line);
    va_list copy;
    va_copy(copy, arguments);
    // The length is measured on a copy of the list because the second vsnprintf consumes the
    // original; a format error drops the message.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string text(prefix);
    const size_t start = text.size();
    text.resize(start + size_t(length) + 1);
    std::vsnprintf(text.data() + start, size_t(length) + 1, format, arguments);
    text.resize(start + size_t(length));
    platform::DebugOutput(text);
}

void RendererLog(int line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RendererLogV(line, format, arguments);
    va_end(arguments);
}

} // namespace xarender
