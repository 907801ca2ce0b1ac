/*
 * Converts UTF-16LE text into a Windows code page through iconv, and converts between UTF-8 and
 * UTF-16. ConvertWideToCodePage skips a byte-order mark and copies units into a work buffer up to
 * the first U+0000. When the target is 1258, each Vietnamese letter in the buffer is split into
 * base and tone mark using the sorted kVietnamese table. The buffer then goes to an IconvHandle. A
 * caller reaches code-page bytes through Utf8ToWide, WideToLittleEndianBytes and this conversion;
 * WideToUtf8 is the direct route back to UTF-8.
 */
#include "station/core/WideCodePage.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "common/CodePage.h"
#include "common/IconvHandle.h"

namespace {

struct VietnameseRow {
    char16_t letter;
    char16_t base;
    char16_t mark;
};

// Each letter with a tone mark that code page 1258 has no byte for, sorted by
// letter; base followed by mark composes (NFC) back to the letter.
constexpr VietnameseRow kVietnamese[] = {
    {0x00C3, 0x0041, 0x0303}, {0x00CC, 0x0049, 0x0300}, {0x00D2, 0x004F, 0x0300}, {0x00D5, 0x004F, 0x0303},
    {0x00DD, 0x0059, 0x0301}, {0x00E3, 0x0061, 0x0303}, {0x00EC, 0x0069, 0x0300}, {0x00F2, 0x006F, 0x0300},
    {0x00F5, 0x006F, 0x0303}, {0x00FD, 0x0079, 0x0301}, {0x0128, 0x0049, 0x0303}, {0x0129, 0x0069, 0x0303},
    {0x0168, 0x0055, 0x0303}, {0x0169, 0x0075, 0x0303}, {0x1EA0, 0x0041, 0x0323}, {0x1EA1, 0x0061, 0x0323},
    {0x1EA2, 0x0041, 0x0309}, {0x1EA3, 0x0061, 0x0309}, {0x1EA4, 0x00C2, 0x0301}, {0x1EA5, 0x00E2, 0x0301},
    {0x1EA6, 0x00C2, 0x0300}, {0x1EA7, 0x00E2, 0x0300}, {0x1EA8, 0x00C2, 0x0309}, {0x1EA9, 0x00E2, 0x0309},
    {0x1EAA, 0x00C2, 0x0303}, {0x1EAB, 0x00E2, 0x0303}, {0x1EAC, 0x00C2, 0x0323}, {0x1EAD, 0x00E2, 0x0323},
    {0x1EAE, 0x0102, 0x0301}, {0x1EAF, 0x0103, 0x0301}, {0x1EB0, 0x0102, 0x0300}, {0x1EB1, 0x0103, 0x0300},
    {0x1EB2, 0x0102, 0x0309}, {0x1EB3, 0x0103, 0x0309}, {0x1EB4, 0x0102, 0x0303}, {0x1EB5, 0x0103, 0x0303},
    {0x1EB6, 0x0102, 0x0323}, {0x1EB7, 0x0103, 0x0323}, {0x1EB8, 0x0045, 0x0323}, {0x1EB9, 0x0065, 0x0323},
    {0x1EBA, 0x0045, 0x0309}, {0x1EBB, 0x0065, 0x0309}, {0x1EBC, 0x0045, 0x0303}, {0x1EBD, 0x0065, 0x0303},
    {0x1EBE, 0x00CA, 0x0301}, {0x1EBF, 0x00EA, 0x0301}, {0x1EC0, 0x00CA, 0x0300}, {0x1EC1, 0x00EA, 0x0300},
    {0x1EC2, 0x00CA, 0x0309}, {0x1EC3, 0x00EA, 0x0309}, {0x1EC4, 0x00CA, 0x0303}, {0x1EC5, 0x00EA, 0x0303},
    {0x1EC6, 0x00CA, 0x0323}, {0x1EC7, 0x00EA, 0x0323}, {0x1EC8, 0x0049, 0x0309}, {0x1EC9, 0x0069, 0x0309},
    {0x1ECA, 0x0049, 0x0323}, {0x1ECB, 0x0069, 0x0323}, {0x1ECC, 0x004F, 0x0323}, {0x1ECD, 0x006F, 0x0323},
    {0x1ECE, 0x004F, 0x0309}, {0x1ECF, 0x006F, 0x0309}, {0x1ED0, 0x00D4, 0x0301}, {0x1ED1, 0x00F4, 0x0301},
    {0x1ED2, 0x00D4, 0x0300}, {0x1ED3, 0x00F4, 0x0300}, {0x1ED4, 0x00D4, 0x0309}, {0x1ED5, 0x00F4, 0x0309},
    {0x1ED6, 0x00D4, 0x0303}, {0x1ED7, 0x00F4, 0x0303}, {0x1ED8, 0x00D4, 0x0323}, {0x1ED9, 0x00F4, 0x0323},
    {0x1EDA, 0x01A0, 0x0301}, {0x1EDB, 0x01A1, 0x0301}, {0x1EDC, 0x01A0, 0x0300}, {0x1EDD, 0x01A1, 0x0300},
    {0x1EDE, 0x01A0, 0x0309}, {0x1EDF, 0x01A1, 0x0309}, {0x1EE0, 0x01A0, 0x0303}, {0x1EE1, 0x01A1, 0x0303},
    {0x1EE2, 0x01A0, 0x0323}, {0x1EE3, 0x01A1, 0x0323}, {0x1EE4, 0x0055, 0x0323}, {0x1EE5, 0x0075, 0x0323},
    {0x1EE6, 0x0055, 0x0309}, {0x1EE7, 0x0075, 0x0309}, {0x1EE8, 0x01AF, 0x0301}, {0x1EE9, 0x01B0, 0x0301},
    {0x1EEA, 0x01AF, 0x0300}, {0x1EEB, 0x01B0, 0x0300}, {0x1EEC, 0x01AF, 0x0309}, {0x1EED, 0x01B0, 0x0309},
    {0x1EEE, 0x01AF, 0x0303}, {0x1EEF, 0x01B0, 0x0303}, {0x1EF0, 0x01AF, 0x0323}, {0x1EF1, 0x01B0, 0x0323},
    {0x1EF2, 0x0059, 0x0300}, {0x1EF3, 0x0079, 0x0300}, {0x1EF4, 0x0059, 0x0323}, {0x1EF5, 0x0079, 0x0323},
    {0x1EF6, 0x0059, 0x0309}, {0x1EF7, 0x0079, 0x0309}, {0x1EF8, 0x0059, 0x0303}, {0x1EF9, 0x0079, 0x0303},
};
// DecomposeVietnamese searches this table with std::lower_bound, so rows must stay in ascending
// order of letter; the count catches a row lost or added by an edit.
static_assert(std::size(kVietnamese) == 104);

constexpr uint32_t kVietnameseCodePage = 1258;
constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Little-endian whatever the host's byte order: the bytes 41 00 give U+0041.
char16_t ReadUnit(const uint8_t* bytes)
{
    return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
}

void AppendUnit(std::vector<uint8_t>& bytes, char16_t unit)
{
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
}

// A mark is only looked for in inputs of four bytes or more, so a two-byte input holding just FF
// FE is read as a unit. FF FE 41 00 gives 2; FF FE 00 00 gives 4.
size_t ByteOrderMarkLength(const uint8_t* bytes, size_t size)
{
    if (size < 4)
        return 0;
    const bool littleMark = bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool bigMark = bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!littleMark && !bigMark)
        return 0;
    return bytes[2] == 0 && bytes[3] == 0 ? 4 : 2;
}

// The UTF-16LE units up to the first U+0000, decomposed for code page 1258.
bool BuildWorkText(const uint8_t* bytes, size_t size, uint32_t codePage, std::vector<uint8_t>& work)
{
    try {
        // Decomposition turns one unit into at most two, hence twice the size; a failed
        // reservation becomes kConvertNoMemory in the caller.
        work.reserve(size * 2 + 8);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // i + 1 < size drops an odd trailing byte: with 7 bytes the units at 0, 2 and 4 are read and
    // byte 6 is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = ReadUnit(bytes + i);
        if (unit == 0)
            break;
        // Only code page 1258 is decomposed; every other target gets the units unchanged, U+FEFF
        // included.
        if (codePage != kVietnameseCodePage) {
            AppendUnit(work, unit);
            continue;
        }
        const VietnameseParts parts = DecomposeVietnamese(unit);
        AppendUnit(work, parts.base);
        if (parts.mark != 0)
            AppendUnit(work, parts.mark);
    }
    return true;
}

// Length in bytes of the character at the start of UTF-16LE `bytes`: a
// surrogate pair is one character.
size_t CharacterBytes(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // A high surrogate followed by a low one spans four bytes; a lone surrogate counts as one
    // unit, and a single leftover byte as one byte.
    if (bytes.size() >= 4 && IsHighSurrogate(ReadUnit(data)) && IsLowSurrogate(ReadUnit(data + 2)))
        return 4;
    return std::min<size_t>(2, bytes.size());
}

// iconv from UTF-16LE; characters the target lacks, and lone surrogates,
// become "?" as Windows writes its default character.
bool ConvertWork(const std::vector<uint8_t>& work, const std::string& target, std::string& destination)
{
    IconvHandle converter(target.c_str(), "UTF-16LE");
    // A target name iconv does not know leaves the handle closed; the caller turns that false into
    // kConvertFailed.
    if (!converter.IsOpen())
        return false;
    const std::string_view input(reinterpret_cast<const char*>(work.data()), work.size());
    return converter.Convert(input, destination, &CharacterBytes);
}

} // namespace

int ConvertWideToCodePage(const void* source, size_t sourceBytes, uint32_t codePage, std::string& destination)
{
    // Cleared first so the early kConvertNoMemory return leaves destination empty.
    destination.clear();
    const auto* bytes = static_cast<const uint8_t*>(source);
    // skip is nonzero only for inputs of four bytes or more, so sourceBytes - skip cannot wrap.
    const size_t skip = ByteOrderMarkLength(bytes, sourceBytes);
    std::vector<uint8_t> work;
    if (!BuildWorkText(bytes + skip, sourceBytes - skip, codePage, work))
        return kConvertNoMemory;
    // 0 selects the system code page; IconvCodePageName always receives a real number.
    const uint32_t target = codePage == 0 ? kAnsiCodePage : codePage;
    try {
        if (!ConvertWork(work, IconvCodePageName(target), destination))
            return kConvertFailed;
    } catch (const std::bad_alloc&) {
        destination.clear();
        return kConvertNoMemory;
    }
    // Clamped so the count fits the int return and cannot read as a negative error code.
    return static_cast<int>(std::min<size_t>(destination.size(), INT32_MAX));
}

VietnameseParts DecomposeVietnamese(char16_t unit)
{
    if (unit == 0x00D0)
        return {0x0110, 0};
    if (unit == 0x00F0)
        return {0x0111, 0};
    if (unit == 0xFEFF)
        return {0x0020, 0};
    // lower_bound finds the first row whose letter is not below unit; only an equal letter is
    // taken, so a unit falling between rows comes back as itself.
    const auto row = std::lower_bound(std::begin(kVietnamese), std::end(kVietnamese), unit,
                                      [](const VietnameseRow& r, char16_t u) { return r.letter < u; });
    if (row != std::end(kVietnamese) && row->letter == unit)
        return {row->base, row->mark};
    return {unit, 0};
}

std::u16string Utf8ToWide(std::string_view utf8, size_t maxUnits)
{
    std::u16string wide;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code = kReplacement;
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xF4) {
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // The mask 0x3F >> (length - 1) keeps 5, 4 or 3 payload bits of the lead: E2 & 0x0F =
            // 2.
            code = lead & (0x3F >> (length - 1));
            for (size_t k = 1; k < length; ++k) {
                // Past the end, next reads as 0 and fails the continuation test, so a truncated
                // sequence ends like a broken one.
                const auto next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
                if ((next & 0xC0) != 0x80) {
                    code = kReplacement;
                    // length becomes the bytes consumed so far, so the offending byte is read
                    // again as a new lead: E2 82 41 gives U+FFFD, then 'A'.
                    length = k;
                    break;
                }
                code = (code << 6) | (next & 0x3F);
            }
            // Two-byte overlongs were already excluded by the C2 bound. This catches longer
            // overlongs, values past U+10FFFF (F4 90 80 80 onward) and encoded surrogates.
            const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
            if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = kReplacement;
        }
        const size_t units = code >= 0x10000 ? 2 : 1;
        // Checked before appending, so a pair that would pass maxUnits is dropped whole: with 519
        // units and a limit of 520, a four-byte character ends the text at 519.
        if (wide.size() + units > maxUnits)
            break;
        if (units == 2) {
            // U+1F600 becomes 0xF600, written as D83D DE00.
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 | (code >> 10));
            wide += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
        i += length;
    }
    return wide;
}

std::string WideToUtf8(std::u16string_view wide)
{
    std::string utf8;
    for (size_t i = 0; i < wide.size() && wide[i] != 0; ++i) {
        uint32_t code = wide[i];
        if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and both units are
            // consumed.
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(wide[i]) || IsLowSurrogate(wide[i])) {
            code = kReplacement;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::string WideToLittleEndianBytes(std::u16string_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    // Every unit is written, U+0000 included; ConvertWideToCodePage stops at the first zero unit.
    for (const char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}
