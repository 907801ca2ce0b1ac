#pragma once
// printf-style formatting into a byte string.
#include <cstdarg>
#include <string>

// Replaces the content of `out` with the formatted text (up to its first zero
// byte) and returns `out`. Texts of up to 511 characters are formatted on the
// stack; longer ones in one heap block. A format the C library rejects leaves
// `out` empty.
std::string& FormatStdString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string& FormatStdStringV(std::string& out, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
