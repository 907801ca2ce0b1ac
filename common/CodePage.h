#pragma once
// Conversions between UTF-8, the system ("ANSI") code page and other code
// pages. The station's texts are 8-bit texts of the system code page, which is
// UTF-8 on this platform, so UTF-8 <-> ANSI only checks that the bytes are
// well-formed UTF-8; an explicit code page is converted through iconv.
//
// Every conversion reads its input up to the first zero byte. A byte sequence
// that is invalid in the source code page makes it fail: it returns false and
// the text is left exactly as it was.
#include <cstdint>
#include <string>

// The Windows number of the system code page (UTF-8).
inline constexpr uint32_t kAnsiCodePage = 65001;

bool Utf8ToAnsiInPlace(std::string& text);
// The same conversion through a working copy, stored back on success.
bool Utf8ToAnsiCopy(std::string& text);
bool AnsiToUtf8InPlace(std::string& text);
// From a Windows code page number (1252, 932, 28591, ...) to ANSI. Code page
// 0 means "already ANSI": true, text untouched. A code page iconv does not
// know fails like invalid input.
bool CodePageToAnsiInPlace(std::string& text, uint32_t codePage);

// iconv's name of a Windows code page number ("CP1252", "ISO-8859-1", "UTF-8").
std::string IconvCodePageName(uint32_t codePage);
