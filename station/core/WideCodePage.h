#pragma once
// UTF-16 texts of the translation files into the code page the user interface
// draws with, and the Vietnamese decomposition that code page 1258 needs: it
// holds the base letters and the five combining tone marks, but not most
// precomposed letters with a tone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kConvertNoMemory = -3;
inline constexpr int kConvertFailed = -5;

// Converts `sourceBytes` bytes of UTF-16LE, up to the first U+0000, into
// `codePage` (a Windows code page number; 0 is the system code page) and
// stores the bytes in `destination`. A byte-order mark at the start is
// skipped (FF FE or FE FF, with two zero bytes after it four bytes). For code
// page 1258 every unit is first decomposed (DecomposeVietnamese). A character
// the code page lacks becomes "?". Returns the number of bytes written, -3
// when no work memory can be had, -5 when the code page is unknown; on
// failure `destination` is empty.
int ConvertWideToCodePage(const void* source, size_t sourceBytes, uint32_t codePage, std::string& destination);

struct VietnameseParts {
    char16_t base;
    char16_t mark;  // U+0300, U+0301, U+0303, U+0309 or U+0323; 0 for none
};

// The base letter that code page 1258 holds and the tone mark that composes
// with it to `unit` (U+1EA4 gives U+00C2 and U+0301); U+00D0 and U+00F0 give
// the D with stroke, U+FEFF a space; every other unit gives itself.
VietnameseParts DecomposeVietnamese(char16_t unit);

// UTF-8 decoded into at most `maxUnits` UTF-16 units, never splitting a
// surrogate pair; bytes that are no UTF-8 become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8, size_t maxUnits);
// UTF-16 into UTF-8 up to the first U+0000; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide);
// UTF-16 units as little-endian bytes, the form ConvertWideToCodePage reads.
std::string WideToLittleEndianBytes(std::u16string_view wide);
