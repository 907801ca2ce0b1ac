/*
 * Checks or converts 8-bit texts into the system code page, which the code treats as UTF-8. From
 * UTF-8 or the system code page it only validates; from another code page it converts through an
 * iconv handle. Every path first cuts the text at its first zero byte, and the text is rewritten
 * only on success.
 */
#include "common/CodePage.h"

#include <string_view>

#include "common/IconvHandle.h"

namespace {

// The view stops at the first zero byte, so any bytes after it are ignored; a text without one is
// seen whole.
std::string_view UpToFirstZero(const std::string& text)
{
    return std::string_view(text.c_str());
}

// Well-formed UTF-8 as the strict decoders take it: no overlong forms, no
// surrogate code points, nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        // These are the bounds of the first continuation byte; lead bytes E0, ED, F0 and F4 narrow
        // them, and later continuation bytes always take 80..BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs A0..BF next, so E0 80 80 (an overlong form) fails; ED needs 80..9F, which
            // keeps out the surrogates D800..DFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs 90 or more next to rule out overlong forms; F4 needs at most 8F, which caps
            // the code point at U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

bool CheckUtf8(std::string& text)
{
    const std::string_view input = UpToFirstZero(text);
    if (!IsWellFormedUtf8(input))
        return false;
    // Truncation happens only after validation succeeds, so a failed check leaves the text as it
    // was; "ab", a zero byte, "cd" becomes "ab".
    text.resize(input.size());
    return true;
}

bool ConvertToUtf8(std::string& text, const std::string& fromCode)
{
    IconvHandle converter("UTF-8", fromCode.c_str());
    return converter.IsOpen() && converter.Convert(UpToFirstZero(text), text);
}

} // namespace

std::string IconvCodePageName(uint32_t codePage)
{
    struct Alias {
        uint32_t codePage;
        const char* name;
    };
    static constexpr Alias aliases[] = {
        {20127, "ASCII"},     {20866, "KOI8-R"},      {21866, "KOI8-U"},      {20932, "EUC-JP"},
        {51932, "EUC-JP"},    {51949, "EUC-KR"},      {50220, "ISO-2022-JP"}, {54936, "GB18030"},
        {65000, "UTF-7"},     {65001, "UTF-8"},     {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
        {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    };
    for (const Alias& alias : aliases)
        if (alias.codePage == codePage)
            return alias.name;
    // Any number without an alias goes to iconv as "CP" plus the number, 1252 giving "CP1252".
    return "CP" + std::to_string(codePage);
}

bool Utf8ToAnsiInPlace(std::string& text)
{
    return CheckUtf8(text);
}

bool Utf8ToAnsiCopy(std::string& text)
{
    std::string copy = text;
    if (!Utf8ToAnsiInPlace(copy))
        return false;
    text = std::move(copy);
    return true;
}

bool AnsiToUtf8InPlace(std::string& text)
{
    return CheckUtf8(text);
}

bool CodePageToAnsiInPlace(std::string& text, uint32_t codePage)
{
    if (codePage == 0)
        return true;
    if (codePage == kAnsiCodePage)
        return CheckUtf8(text);
    return ConvertToUtf8(text, IconvCodePageName(codePage));
}
