/*
 * Strict decimal parsing for VCA metadata text, plus reading of a one-bit-per-cell map from an XML
 * element. Both number parsers share SplitDecimal, which allows surrounding blanks and one sign,
 * and Magnitude, which stops as soon as the value passes its limit. ReadVCACellMap uses the
 * unsigned parser for the map's size and the base64 table for its bits.
 */
#include "station/overlay/VCAMetaLib.h"

#include <cstring>
#include <limits>

#include "station/core/Base64Decode.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits "  -123 " into its sign and digits; false when anything else is in
// the text or there are no digits.
bool SplitDecimal(const char* text, bool& negative, const char*& digits, size_t& count)
{
    if (!text)
        return false;
    while (IsBlank(*text))
        ++text;
    negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    digits = text;
    count = 0;
    while (text[count] >= '0' && text[count] <= '9')
        ++count;
    const char* rest = text + count;
    while (IsBlank(*rest))
        ++rest;
    return count > 0 && *rest == '\0';
}

// The magnitude of the digits, or false when it passes `limit`.
bool Magnitude(const char* digits, size_t count, uint64_t limit, uint64_t& magnitude)
{
    magnitude = 0;
    for (size_t i = 0; i < count; ++i) {
        // Checking after each digit keeps the product in range: magnitude is at most the limit,
        // which is below 2^32, before it is multiplied by 10.
        magnitude = magnitude * 10 + static_cast<uint64_t>(digits[i] - '0');
        if (magnitude > limit)
            return false;
    }
    return true;
}

} // namespace

bool ParseVCAUnsigned(const char* text, uint32_t max, uint32_t& value)
{
    bool negative = false;
    const char* digits = nullptr;
    size_t count = 0;
    uint64_t magnitude = 0;
    if (!SplitDecimal(text, negative, digits, count) || !Magnitude(digits, count, max, magnitude))
        return false;
    // "-0" passes as 0; any other negative number fails.
    if (negative && magnitude != 0)
        return false;
    value = static_cast<uint32_t>(magnitude);
    return true;
}

bool ParseVCASigned(const char* text, int32_t& value)
{
    bool negative = false;
    const char* digits = nullptr;
    size_t count = 0;
    uint64_t magnitude = 0;
    if (!SplitDecimal(text, negative, digits, count))
        return false;
    // A negative value may reach 2^31, so "-2147483648" gives INT32_MIN through the 64-bit
    // negation.
    const uint64_t max = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (!Magnitude(digits, count, max, magnitude))
        return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

void ReadVCACellMap(const pugi::xml_node& element, VCACellMap& map)
{
    uint32_t width = 0;
    uint32_t height = 0;
    ParseVCAUnsigned(element.child("w").text().get(), std::numeric_limits<uint32_t>::max(), width);
    ParseVCAUnsigned(element.child("h").text().get(), std::numeric_limits<uint32_t>::max(), height);
    // The map is rebuilt and zeroed only when the size changes, and a size over the cap returns
    // with the old map and size in place. With the same size, the old cells stay and the data
    // overwrites them only as far as it reaches. A failed read leaves width or height at 0.
    if (width != map.width || height != map.height) {
        const uint64_t cells = (uint64_t{height} + 1) * width;
        if (cells > kVCAMaxMapCells)
            return;
        map.cells.assign(static_cast<size_t>(cells), 0);
        map.width = width;
        map.height = height;
    }
    const pugi::xml_node data = element.child("data");
    if (!data)
        return;
    const auto& table = Base64DecodingTable();
    size_t cell = 0;
    for (const char* p = data.text().get(); *p != '\0' && cell < map.cells.size(); ++p) {
        const uint8_t value = table[static_cast<unsigned char>(*p)];
        // Each character gives six cells, lowest bit first: a table value of 5 sets the next six
        // cells to 1, 0, 1, 0, 0, 0.
        for (int bit = 0; bit < 6 && cell < map.cells.size(); ++bit)
            map.cells[cell++] = static_cast<uint8_t>((value >> bit) & 1);
    }
}
