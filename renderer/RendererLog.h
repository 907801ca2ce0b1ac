#pragma once
// The library's log writer: "[XaRenderer]:%04d " (the source line of the
// message) and the formatted message, one whole line to the debug output.
#include <cstdarg>

namespace xarender {

void RendererLog(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RendererLogV(int line, const char* format, va_list arguments);

} // namespace xarender

#define XAR_LOG(...) ::xarender::RendererLog(__LINE__, __VA_ARGS__)
