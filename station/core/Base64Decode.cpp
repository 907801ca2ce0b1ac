/*
 * Decodes base64 through lookup tables built once on first use, four characters to three bytes,
 * skipping every character outside the alphabet.
 */
#include "station/core/Base64Decode.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// member tells 'A', whose value is 0, from a character outside the alphabet, which also maps to 0.
struct Tables {
    std::array<uint8_t, 256> values{};
    std::array<bool, 256> member{};
    Tables()
    {
        for (uint8_t i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            values[c] = i;
            member[c] = true;
        }
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

const std::array<uint8_t, 256>& Base64DecodingTable()
{
    return GetTables().values;
}

int DecodeBase64(const char* text, size_t length, uint8_t* out, size_t* size)
{
    if (!text || !size)
        return 0;
    const Tables& tables = GetTables();
    // A null out gives capacity 0: nothing is written but *size still gets the decoded length, so
    // a caller can size its buffer.
    const size_t capacity = out ? *size : 0;
    size_t written = 0;
    const auto put = [&](uint8_t byte) {
        if (written < capacity)
            out[written] = byte;
        ++written;
    };
    uint32_t group = 0;
    int inGroup = 0;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!tables.member[c])
            continue;
        group = (group << 6) | tables.values[c];
        if (++inGroup < 4)
            continue;
        put(static_cast<uint8_t>(group >> 16));
        put(static_cast<uint8_t>(group >> 8));
        put(static_cast<uint8_t>(group));
        group = 0;
        inGroup = 0;
    }
    // Three leftover characters hold 18 bits, shifted 6 to fill 24 and giving two bytes; two give
    // one byte; a lone character is dropped.
    if (inGroup >= 2) {
        group <<= 6 * (4 - inGroup);
        put(static_cast<uint8_t>(group >> 16));
        if (inGroup == 3)
            put(static_cast<uint8_t>(group >> 8));
    }
    *size = written;
    // written counts past capacity, so on 0 *size holds the length needed.
    return written <= capacity ? 1 : 0;
}
