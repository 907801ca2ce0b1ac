// Server ids from addresses and MAC addresses: the known ids of the
// installation, the buffer layout, the hash's limits and unreadable input.
#include "agent/core/ServerId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ServerId, KnownIdsOfAnAddress)
{
    struct Case {
        int kind;
        uint64_t id;
    };
    const Case cases[] = {
        {kServerIdManagement, 0x2884c06bcf93d013ULL}, // 2919670027719528467
        {kServerIdMetadata, 0x24431f28298d2245ULL},   // 2612966466161287749
        {kServerIdRecording, 0xbf8057580f3879d0ULL},  // 13799125293987297744
        {3, 0},
        {0, 0},
        {8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeServerIdFromAddress(c.kind, "192.168.1.10", 5150), c.id) << "kind " << c.kind;
    EXPECT_EQ(MakeServerIdFromAddress(4, "192.168.1.10", 5150), 2919670027719528467ULL);
}

TEST(ServerId, AddressTextsThatAreNotFourDecimalsGiveNoId)
{
    // Each text breaks one rule: a wrong number of parts, a part above 255, a non-digit, an empty
    // part, a trailing space, a sign, or more than three digits even when the value is small, as
    // in "0001".
    const char* const texts[] = {
        "",           "192.168.1",   "192.168.1.10.5", "192.168.1.256", "192.168.1.1000", "host.example",
        "192.168.1.", ".192.168.1.1", "192,168,1,10",  "192.168.1.10 ", "1.2.3.-4",       "0001.2.3.4",
    };
    for (const char* text : texts)
        EXPECT_EQ(MakeServerIdFromAddress(kServerIdManagement, text, 5150), 0u) << "'" << text << "'";
    // The all-zero identity has no id either.
    EXPECT_EQ(MakeServerIdFromAddress(kServerIdManagement, "0.0.0.0", 0), 0u);
    EXPECT_NE(MakeServerIdFromAddress(kServerIdManagement, "0.0.0.0", 1), 0u);
}

TEST(ServerId, BytesOfWrongLengthOrAllZeroGiveNoId)
{
    // Only a length of exactly 6 is accepted. Six zero bytes, a null pointer and kind 3 also give
    // 0.
    const uint8_t value[7] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f};
    const uint8_t zeros[6] = {};
    EXPECT_NE(MakeServerIdFromBytes(kServerIdRecording, value, 6), 0u);
    EXPECT_EQ(MakeServerIdFromBytes(kServerIdRecording, value, 5), 0u);
    EXPECT_EQ(MakeServerIdFromBytes(kServerIdRecording, value, 7), 0u);
    EXPECT_EQ(MakeServerIdFromBytes(kServerIdRecording, zeros, 6), 0u);
    EXPECT_EQ(MakeServerIdFromBytes(kServerIdRecording, nullptr, 6), 0u);
    EXPECT_EQ(MakeServerIdFromBytes(3, value, 6), 0u);
}

TEST(ServerId, AddressIdIsTheIdOfItsSixBytes)
{
    // 192.168.1.10, then port 5150 (0x141e) low byte first.
    const uint8_t value[6] = {192, 168, 1, 10, 0x1e, 0x14};
    // The address form equals the byte form for each of the three kinds, with the port stored low
    // byte first after the four address bytes.
    for (const int kind : {1, 2, 4})
        EXPECT_EQ(MakeServerIdFromBytes(kind, value, 6), MakeServerIdFromAddress(kind, "192.168.1.10", 5150));
}

TEST(ServerId, BufferLayout)
{
    const uint8_t value[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* tag;
        int length;
    };
    // The checks fix the layout: 17 zero bytes, the six value bytes at 17 and again at 23, and any
    // tag at 41. The length is 29 without a tag and 41 plus the tag length with one, giving 47 for
    // six letters and 43 for two.
    const Case cases[] = {{nullptr, 29}, {"Manage", 47}, {"Mtdata", 47}, {"ab", 43}};
    for (const auto& c : cases) {
        uint8_t buffer[64];
        // Pre-filling with 0xee makes any byte the builder does not set show up as non-zero.
        std::memset(buffer, 0xee, sizeof buffer);
        EXPECT_EQ(BuildServerIdBuffer(buffer, sizeof buffer, value, c.tag), c.length);
        EXPECT_EQ(std::memcmp(buffer + 17, value, 6), 0);
        EXPECT_EQ(std::memcmp(buffer + 23, value, 6), 0);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(buffer[i], 0) << i;
        const int tagLength = c.tag != nullptr ? static_cast<int>(std::strlen(c.tag)) : 0;
        if (c.tag != nullptr) {
            EXPECT_EQ(std::memcmp(buffer + 41, c.tag, static_cast<size_t>(tagLength)), 0);
        }
        for (int i = 41 + tagLength; i < 64; ++i)
            EXPECT_EQ(buffer[i], 0) << i;
    }
    // Forty bytes cannot hold 41 plus a tag, so the tagged build returns 0. The untagged build
    // needs only 29 and still fits.
    uint8_t small[40];
    EXPECT_EQ(BuildServerIdBuffer(small, sizeof small, value, "Manage"), 0);
    EXPECT_EQ(BuildServerIdBuffer(small, sizeof small, value, nullptr), 29);
}

TEST(ServerId, HashOfBuffers)
{
    const uint8_t abc[3] = {'a', 'b', 'c'};
    // A null or empty buffer, or an all-zero one whose zeros are all trailing, gives 0. Bit counts
    // of 32 and 65 are refused, while 33, 48, 63 and 64 work.
    EXPECT_EQ(HashServerIdBuffer(abc, 3, 64), 0xe71fa2190541574bULL);
    const uint8_t zeros[64] = {};
    EXPECT_EQ(HashServerIdBuffer(zeros, 64, 64), 0u);
    EXPECT_EQ(HashServerIdBuffer(nullptr, 3, 64), 0u);
    EXPECT_EQ(HashServerIdBuffer(abc, 0, 64), 0u);
    EXPECT_EQ(HashServerIdBuffer(abc, 3, 32), 0u);
    EXPECT_EQ(HashServerIdBuffer(abc, 3, 65), 0u);
    // Trailing zero bytes do not count; zero bytes before the last non-zero
    // one are numbered 1, 2, ...
    const uint8_t trailing[5] = {'a', 'b', 'c', 0, 0};
    EXPECT_EQ(HashServerIdBuffer(trailing, 5, 64), HashServerIdBuffer(abc, 3, 64));
    // Worked example: {0,'a',0,0,'b'} hashes as {1,'a',2,3,'b'}, the zeros numbered in order. The
    // result equals plain Fnv1a64 over that copy from the offset basis.
    const uint8_t gaps[5] = {0, 'a', 0, 0, 'b'};
    const uint8_t numbered[5] = {1, 'a', 2, 3, 'b'};
    EXPECT_EQ(HashServerIdBuffer(gaps, 5, 64), Fnv1a64(numbered, 5, kFnv64OffsetBasis));
    // The caller's buffer is left as it was.
    EXPECT_EQ(gaps[0], 0);
    // Folding to n bits: (hash >> n) ^ (hash & (2^n - 1)).
    const uint64_t full = 0xe71fa2190541574bULL;
    // Each folded value must also stay below 2^bits.
    for (const int bits : {33, 48, 63}) {
        const uint64_t folded = (full >> bits) ^ (full & ((uint64_t{1} << bits) - 1));
        EXPECT_EQ(HashServerIdBuffer(abc, 3, bits), folded) << bits;
        EXPECT_LT(folded, uint64_t{1} << bits);
    }
}

TEST(ServerId, MacTexts)
{
    struct Case {
        const char* text;
        bool separated;
        uint8_t bytes[6];
    };
    // Pairs are read left to right. Missing digits or a lone half pair read as 0, a non-hex pair
    // gives 0 while the rest is still read, and longer input stops at six bytes; every case
    // returns true.
    const Case cases[] = {
        {"001a2B3c4D5e", false, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"00:1a:2b:3c:4d:5e", true, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"00-1A-2B-3C-4D-5E", true, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"001a2b", false, {0x00, 0x1a, 0x2b, 0, 0, 0}},     // missing digits read as 0
        {"001a2b3c4d5", false, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0}}, // half a pair too
        {"zz1a2b3c4d5e", false, {0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}, // not hexadecimal
        {"00:1a", true, {0x00, 0x1a, 0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0, 0, 0}},
        {"001a2b3c4d5e6f7a", false, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}, // at most six bytes
    };
    for (const auto& c : cases) {
        uint8_t out[6];
        std::memset(out, 0xee, sizeof out);
        // The separated form takes ':' or '-', and either parser takes upper or lower case hex.
        const bool read = c.separated ? ParseMacTextWithSeparators(c.text, out, 6) : ParseMacText(c.text, out, 6);
        EXPECT_TRUE(read) << c.text;
        EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0) << c.text;
    }
    uint8_t out[8] = {};
    // Both parsers return false when the output length is not 6, here 8 and 5.
    EXPECT_FALSE(ParseMacText("001a2b3c4d5e", out, 8));
    EXPECT_FALSE(ParseMacTextWithSeparators("00:1a:2b:3c:4d:5e", out, 5));
}

TEST(ServerId, IdTriplesCompareWordByWord)
{
    // words holds the first id split into 32-bit halves, low half first. Equality compares all the
    // words, so a difference only in the second id's high half is seen.
    const SIdTriple a(0x1122334455667788ULL, 5, 0xffffffff00000000ULL);
    EXPECT_EQ(a.Id(0), 0x1122334455667788ULL);
    EXPECT_EQ(a.Id(2), 0xffffffff00000000ULL);
    EXPECT_EQ(a.words[0], 0x55667788u);
    EXPECT_EQ(a.words[1], 0x11223344u);
    EXPECT_TRUE(a == SIdTriple(0x1122334455667788ULL, 5, 0xffffffff00000000ULL));
    EXPECT_FALSE(a == SIdTriple(0x1122334455667788ULL, 5 + (uint64_t{1} << 32), 0xffffffff00000000ULL));
    EXPECT_TRUE(SIdTriple() == SIdTriple(0, 0, 0));
}

} // namespace
