/*
 * Turns a server's identity and role into a 64-bit id. A dotted IPv4 address with a port, or six
 * raw bytes, forms a 6-byte identity. That identity is written twice into a zeroed 64-byte buffer,
 * followed by the role's tag, and the buffer is hashed with FNV-1a 64. Zero bytes inside the
 * hashed span are renumbered first, so their positions still change the hash. An unreadable
 * address, an unknown kind or an all-zero identity gives 0. SIdTriple and qHash let three such ids
 * serve as one key of a Qt hash.
 */
#include "agent/core/ServerId.h"

#include <cstring>
#include <vector>

#include "platform/AsciiText.h"

namespace {

constexpr int kValueOffset = 17;
constexpr int kSecondValueOffset = 23;
constexpr int kTagOffset = 41;

// The recording kind maps to an empty tag, which MakeServerIdFromBytes passes on as no tag at all;
// nullptr marks a kind that gives no id.
const char* TagOfKind(int kind)
{
    switch (kind) {
    case kServerIdRecording:
        return "";
    case kServerIdMetadata:
        return "Mtdata";
    case kServerIdManagement:
        return "Manage";
    default:
        return nullptr;
    }
}

// One decimal 0..255 of a dotted address; advances `pos` past it.
bool ReadOctet(const std::string& text, size_t& pos, uint8_t& octet)
{
    int value = 0;
    size_t digits = 0;
    // The digits < 4 bound stops after a fourth digit, so "1234" fails the digits > 3 test instead
    // of running on, and value cannot overflow. Examples: "025" reads 25; "256" fails on value >
    // 255.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255)
        return false;
    octet = static_cast<uint8_t>(value);
    return true;
}

// The byte of the two digits at `pos`; 0 when the text ends first or a digit
// is not hexadecimal.
uint8_t HexPair(const std::string& text, size_t pos)
{
    // The test is true when the second digit would lie past the end. For example, "00:1a" with
    // step 3 gives pair 2 at position 6, which reads 0.
    if (pos + 1 >= text.size())
        return 0;
    const int high = platform::HexDigitValue(text[pos]);
    const int low = platform::HexDigitValue(text[pos + 1]);
    if (high < 0 || low < 0)
        return 0;
    return static_cast<uint8_t>(high * 16 + low);
}

// Pair i starts at i * step. With step 2 that is 0, 2, 4...; with step 3 it is 0, 3, 6..., and the
// separator character between pairs is never looked at. Example: in "00:1a:2b:3c:4d:5e", pair 1
// starts at 3 and reads "1a", which is 0x1a.
bool ParseMacPairs(const std::string& text, uint8_t* out, int size, size_t step)
{
    if (size != kServerIdValueLength || out == nullptr)
        return false;
    std::memset(out, 0, kServerIdValueLength);
    for (int i = 0; i < kServerIdValueLength; ++i)
        out[i] = HexPair(text, static_cast<size_t>(i) * step);
    return true;
}

} // namespace

uint64_t MakeServerIdFromAddress(int kind, const std::string& ipv4Text, int port)
{
    uint8_t value[kServerIdValueLength] = {};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= ipv4Text.size() || ipv4Text[pos] != '.')
                return 0;
            ++pos;
        }
        if (!ReadOctet(ipv4Text, pos, value[i]))
            return 0;
    }
    if (pos != ipv4Text.size())
        return 0;
    value[4] = static_cast<uint8_t>(port & 0xff);
    value[5] = static_cast<uint8_t>((port >> 8) & 0xff);
    return MakeServerIdFromBytes(kind, value, kServerIdValueLength);
}

uint64_t MakeServerIdFromBytes(int kind, const uint8_t* value, int length)
{
    const char* tag = TagOfKind(kind);
    if (tag == nullptr || value == nullptr || length != kServerIdValueLength)
        return 0;
    // Without this check a tagged kind would still hash its tag over six zero bytes. Returning
    // here makes an all-zero identity give 0 for every kind.
    bool allZero = true;
    for (int i = 0; i < length; ++i)
        allZero = allZero && value[i] == 0;
    if (allZero)
        return 0;
    uint8_t buffer[kServerIdBufferSize];
    // The empty recording tag becomes nullptr, so the buffer's used length is 29 instead of 41.
    BuildServerIdBuffer(buffer, sizeof buffer, value, *tag != '\0' ? tag : nullptr);
    // All 64 bytes are handed over, but trailing zeros are dropped by HashServerIdBuffer. The hash
    // therefore ends at the tag's last byte, or at the second copy's last non-zero byte. A width
    // of 64 means no folding.
    return HashServerIdBuffer(buffer, sizeof buffer, 64);
}

int BuildServerIdBuffer(uint8_t* buffer, int size, const uint8_t* value, const char* tag)
{
    const int tagLength = tag != nullptr ? static_cast<int>(std::strlen(tag)) : 0;
    // With the "Manage" tag used is 41 + 6 = 47; without a tag it is 23 + 6 = 29.
    const int used = tag != nullptr ? kTagOffset + tagLength : kSecondValueOffset + kServerIdValueLength;
    // Size is checked before the memset, so a buffer that is too small is left untouched.
    if (buffer == nullptr || value == nullptr || size < used)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer + kValueOffset, value, kServerIdValueLength);
    std::memcpy(buffer + kSecondValueOffset, value, kServerIdValueLength);
    if (tag != nullptr)
        std::memcpy(buffer + kTagOffset, tag, static_cast<size_t>(tagLength));
    return used;
}

uint64_t Fnv1a64(const uint8_t* data, size_t count, uint64_t basis)
{
    uint64_t hash = basis;
    for (size_t i = 0; i < count; ++i) {
        hash ^= data[i];
        hash *= kFnv64Prime;
    }
    return hash;
}

uint64_t Fnv1a64Folded(const uint8_t* data, size_t count, uint64_t basis, int bits)
{
    const uint64_t hash = Fnv1a64(data, count, basis);
    // Shifting a 64-bit value by 64 is undefined in C++, so the full width returns before a mask
    // is built.
    if (bits >= 64)
        return hash;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    // For bits 33 to 63, hash >> bits is below 2^31, so the xor fits in `bits` bits.
    return (hash >> bits) ^ (hash & mask);
}

uint64_t HashServerIdBuffer(const uint8_t* data, int length, int bits)
{
    if (data == nullptr || length <= 0 || bits < 33 || bits > 64)
        return 0;
    // The zero bytes are renumbered in a copy, so the caller's buffer is not changed.
    std::vector<uint8_t> bytes(data, data + length);
    int last = length - 1;
    while (last >= 0 && bytes[static_cast<size_t>(last)] == 0)
        --last;
    if (last < 0)
        return 0;
    uint8_t counter = 0;
    for (int i = 0; i < last; ++i) {
        if (bytes[static_cast<size_t>(i)] == 0)
            bytes[static_cast<size_t>(i)] = ++counter;
    }
    return Fnv1a64Folded(bytes.data(), static_cast<size_t>(last) + 1, kFnv64OffsetBasis, bits);
}

bool ParseMacText(const std::string& text, uint8_t* out, int size)
{
    return ParseMacPairs(text, out, size, 2);
}

bool ParseMacTextWithSeparators(const std::string& text, uint8_t* out, int size)
{
    return ParseMacPairs(text, out, size, 3);
}

SIdTriple::SIdTriple(uint64_t first, uint64_t second, uint64_t third)
{
    const uint64_t ids[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // Id i is held low word first, in words 2i and 2i + 1.
        words[2 * i] = static_cast<uint32_t>(ids[i]);
        words[2 * i + 1] = static_cast<uint32_t>(ids[i] >> 32);
    }
}

uint64_t SIdTriple::Id(int index) const
{
    // The index is not range-checked; only 0 to 2 address held words.
    return words[2 * index] | (uint64_t{words[2 * index + 1]} << 32);
}

size_t qHash(const SIdTriple& key, size_t seed) noexcept
{
    // The unsigned 32-bit sum wraps modulo 2^32.
    const uint32_t sum = key.words[0] + key.words[2] + key.words[4];
    return size_t{sum} ^ seed;
}
