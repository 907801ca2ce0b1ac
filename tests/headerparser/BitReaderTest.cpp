/*
 * Tests of the bit reader used by the header parsers and of the start-code search. Byte vectors,
 * some built by a bit writer from test support, are wrapped in CMemInputSource and read through
 * BitReader. The tests cover fixed-width reads across byte boundaries, widths above 32, unsigned
 * and signed exp-Golomb codes, end of data as a thrown BitReaderEndOfData, stepping back in the
 * memory source, and finding three- and four-byte start codes by NAL type.
 */
#include "headerparser/BitReader.h"

#include "tests/support/BitWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the writer's output, taken as a string, into bytes that CMemInputSource can point at.
std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// 0xA5 0x3C is 101 00101 0011 1100, so 3 bits give 5 and the next 13 give 0x053C, and (5 << 13) |
// 0x53C is 0xA53C. Reads of 0 and -3 bits return 0 and use no bits, because the 4-bit read after
// them still gets the high nibble F of 0xF0.
TEST(BitReader, ReadsAcrossByteBoundariesMostSignificantFirst)
{
    const std::vector<uint8_t> data{0xA5, 0x3C, 0xF0};
    CMemInputSource a(data.data(), 3);
    BitReader split(a);
    const uint32_t high = BitReaderReadBits(split, 3);
    const uint32_t low = BitReaderReadBits(split, 13);

    CMemInputSource b(data.data(), 3);
    BitReader whole(b);
    const uint32_t all = BitReaderReadBits(whole, 16);
    EXPECT_EQ(all, 0xA53Cu);
    EXPECT_EQ((high << 13) | low, all);
    EXPECT_EQ(BitReaderReadBits(whole, 0), 0u);
    EXPECT_EQ(BitReaderReadBits(whole, -3), 0u);
    EXPECT_EQ(BitReaderReadBits(whole, 4), 0xFu);
}

TEST(BitReader, ReadsAbove32BitsKeepLowBits)
{
    // 44 bits 0xABC12345678: only the low 32 bits remain.
    const std::vector<uint8_t> data{0xAB, 0xC1, 0x23, 0x45, 0x67, 0x8F};
    CMemInputSource source(data.data(), static_cast<int>(data.size()));
    BitReader reader(source);
    // All 44 bits are used up, so the next 4-bit read returns the final nibble F of 0x8F.
    EXPECT_EQ(BitReaderReadBits(reader, 44), 0x12345678u);
    EXPECT_EQ(BitReaderReadBits(reader, 4), 0xFu);
}

TEST(BitReader, ExpGolombCodes)
{
    struct Case {
        std::string bits;
        uint32_t ue;
    };
    // A code with n leading zeros is followed by n more bits after the 1, and its value is that
    // (n+1)-bit number minus 1: "0001000" has 3 zeros, 1000 is 8, and 8 - 1 is 7.
    const Case cases[] = {{"1", 0}, {"010", 1}, {"011", 2}, {"00100", 3}, {"0001000", 7}};
    for (const auto& c : cases) {
        xatest::BitWriter w;
        for (char bit : c.bits)
            w.Bits(bit == '1', 1);
        w.Bits(0xFF, 8); // room behind the code
        const auto data = Bytes(w.Bytes());
        CMemInputSource source(data.data(), static_cast<int>(data.size()));
        BitReader reader(source);
        EXPECT_EQ(BitReaderReadUE(reader), c.ue) << c.bits;
    }

    xatest::BitWriter w;
    for (int k = 0; k <= 4; ++k)
        w.UE(static_cast<uint64_t>(k));
    w.UE(0xFFFFFFFEu); // the largest value a 32-bit ue(v) holds
    const auto data = Bytes(w.Bytes());
    CMemInputSource source(data.data(), static_cast<int>(data.size()));
    BitReader reader(source);
    // The signed mapping sends odd codes to positive values and even codes to negative ones: codes
    // 1 and 2 give 1 and -1, and codes 3 and 4 give 2 and -2.
    const int expectedSe[] = {0, 1, -1, 2, -2};
    for (int expected : expectedSe)
        EXPECT_EQ(BitReaderReadSE(reader), expected);
    // This code has 31 leading zeros, one fewer than the count the reader rejects in the next
    // test.
    EXPECT_EQ(BitReaderReadUE(reader), 0xFFFFFFFEu);
}

TEST(BitReader, EndOfDataAndOverlongCodesThrowEndOfData)
{
    const std::vector<uint8_t> one{0x80};
    CMemInputSource source(one.data(), 1);
    BitReader reader(source);
    // One bit of the single byte is used, so 7 remain and an 8-bit read runs past the end.
    EXPECT_EQ(BitReaderReadBits(reader, 1), 1u);
    EXPECT_THROW(BitReaderReadBits(reader, 8), BitReaderEndOfData);

    // 32 leading zero bits cannot start a 32-bit value: treated as end of data
    // although more bytes follow.
    const std::vector<uint8_t> zeros{0, 0, 0, 0, 0x80, 0, 0, 0, 0};
    CMemInputSource zeroSource(zeros.data(), static_cast<int>(zeros.size()));
    BitReader zeroReader(zeroSource);
    EXPECT_THROW(BitReaderReadUE(zeroReader), BitReaderEndOfData);

    // A null buffer with a non-zero length throws on the first read.
    CMemInputSource empty(nullptr, 5);
    EXPECT_THROW(empty.ReadByte(), BitReaderEndOfData);
}

TEST(BitReader, MemorySourceStepsBack)
{
    const std::vector<uint8_t> data{1, 2, 3};
    CMemInputSource source(data.data(), 3);
    // At position 0 there is nothing to step back over, so it throws.
    EXPECT_THROW(source.StepBack(), BitReaderEndOfData);
    EXPECT_EQ(source.ReadByte(), 1);
    EXPECT_EQ(source.ReadByte(), 2);
    // After the step back, the next read gets byte 2 again.
    EXPECT_EQ(source.StepBack(), 1);
    EXPECT_EQ(source.ReadByte(), 2);
}

TEST(FindStartCode, FindsThreeAndFourByteCodesByType)
{
    struct Case {
        std::vector<uint8_t> data;
        int wantedType;
        int expectedOffset; // -1: none
        int expectedLength;
    };
    // A wanted type of -1 accepts any unit. For H.265 the type is (byte >> 1) & 0x3F: 0x40 gives
    // 32, 0x42 gives 33 and 0x44 gives 34. So the fifth case skips the 32 at offset 0 and finds 34
    // at offset 5. The sixth wants 33, which neither unit has. The last has no 0, 0, 1 run at all.
    const Case cases[] = {
        {{0, 0, 1, 0x65, 0x88}, -1, 0, 3},
        {{0, 0, 0, 1, 0x67, 0x42}, -1, 0, 4},
        {{0, 0, 1, 0x65}, -1, -1, 0},             // four bytes: too short to hold a unit
        {{0xFF, 0, 0, 0, 1, 0x42, 1, 0}, 33, 1, 4}, // 0x42: H.265 type 33
        {{0, 0, 1, 0x40, 1, 0, 0, 1, 0x44, 1, 0}, 34, 5, 3},
        {{0, 0, 1, 0x40, 1, 0, 0, 1, 0x44, 1}, 33, -1, 0},
        {{0, 0, 2, 0, 0, 3, 1, 1}, -1, -1, 0},
    };
    for (const auto& c : cases) {
        const uint8_t* found = FindStartCode(c.data.data(), static_cast<int>(c.data.size()), c.wantedType);
        if (c.expectedOffset < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found - c.data.data(), c.expectedOffset);
        EXPECT_EQ(StartCodeLength(found), c.expectedLength);
    }
    // A null buffer returns null even with a non-zero length.
    EXPECT_EQ(FindStartCode(nullptr, 100, -1), nullptr);
}

} // namespace
