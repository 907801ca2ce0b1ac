#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "tests/peers/xasp/XaspScrambler.h"
#include "xasp/StreamUnshuffle.h"

namespace {

using Block = std::array<uint8_t, 8>;

bool Unshuffle(const std::string& scrambled, CXaShuffleBuffer& out)
{
    return UnshuffleStreamPayload(reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size(), out);
}

std::string Plain(const CXaShuffleBuffer& out)
{
    return out.Size() == 0 ? std::string() : std::string(reinterpret_cast<const char*>(out.Data()), out.Size());
}

std::string Bytes(const Block& block)
{
    return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// What each transform makes of the scrambled block 00 11 22 33 44 55 66 77,
// worked out from the transforms' description by hand (not by either side's
// code), with the filler bytes that follow it.
struct Vector {
    int transform;
    Block plain;
    int filler;
};
const Vector kVectors[] = {
    {0, {0xE9, 0xD2, 0x35, 0x69, 0x25, 0x1A, 0xED, 0x5A}, 0},  // XOR 5A17C3E9, 2D8B4F61
    {1, {0x22, 0x33, 0x00, 0x11, 0x66, 0x77, 0x44, 0x55}, 1},  // halves of both words exchanged
    {2, {0x44, 0x55, 0x66, 0x77, 0x00, 0x11, 0x22, 0x33}, 0},  // words exchanged
    {3, {0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00}, 2},  // bytes reversed
    {4, {0xFD, 0xA8, 0x57, 0x02, 0x8A, 0xDF, 0x20, 0x75}, 0},  // halves of a, XOR 13579BDF; b XOR 02468ACE
    {5, {0x68, 0x48, 0x58, 0x08, 0x22, 0x33, 0x00, 0x11}, 3},  // b XOR 7F3E1D2C first, then halves of a
    {6, {0x00, 0x22, 0x44, 0x66, 0x11, 0x33, 0x55, 0x77}, 0},  // even bytes, then odd bytes
    {7, {0xA5, 0xB4, 0x87, 0x96, 0x3C, 0x2D, 0x1E, 0x0F}, 1},  // a XOR A5A5A5A5; halves of b, XOR 5A5A5A5A
    {8, {0x33, 0x44, 0x55, 0x66, 0x77, 0x00, 0x11, 0x22}, 0},  // bytes rotated left by 3
    {9, {0x66, 0x77, 0x44, 0x55, 0x11, 0xFF, 0xDD, 0xF3}, 2},  // halves of b first, then a XOR C0FFEE11
    {10, {0x0D, 0xE1, 0x8F, 0x38, 0x8A, 0xAF, 0x8B, 0x89}, 0}, // XOR 0BADF00D, FEEDFACE
    {11, {0x11, 0x00, 0x33, 0x22, 0x55, 0x44, 0x77, 0x66}, 1}, // bytes swapped in pairs
    {12, {0x04, 0x6A, 0x41, 0x20, 0x7E, 0x5F, 0x5C, 0x72}, 0}, // halves of both, XOR 31415926, 27182818
    {13, {0xFE, 0xF9, 0x6B, 0x71, 0x44, 0x77, 0x22, 0x55}, 3}, // every third byte, then first word XOR 600DCAFE
    {14, {0x44, 0x55, 0x66, 0x77, 0x2F, 0xC3, 0xAD, 0x9A}, 0}, // b first; halves of a, XOR 8BADF00D
    {15, {0x3B, 0x5B, 0x7B, 0x5B, 0x33, 0x22, 0x11, 0x00}, 2}, // byte-reversed b XOR 1F2E3D4C; byte-reversed a
};
const Block kScrambledBlock = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

} // namespace

TEST(StreamUnshuffle, EachTransformMatchesItsHandWrittenVector)
{
    for (const auto& v : kVectors) {
        Block plain{};
        UnshuffleBlock(v.transform, kScrambledBlock.data(), plain.data());
        EXPECT_EQ(plain, v.plain) << "transform " << v.transform;
        EXPECT_EQ(UnshuffleFillerBytes(v.transform), v.filler) << "transform " << v.transform;

        // The test-side scrambler is the inverse of the same vector.
        Block scrambled{};
        xatest::ScrambleBlock(v.transform, v.plain.data(), scrambled.data());
        EXPECT_EQ(scrambled, kScrambledBlock) << "transform " << v.transform;
        EXPECT_EQ(xatest::ScrambleFillerBytes(v.transform), v.filler) << "transform " << v.transform;
    }
}

TEST(StreamUnshuffle, APayloadOfSixteenBlocksRunsTheTableInOrderAndSkipsTheFiller)
{
    std::string scrambled(4, '\0');
    std::string expected;
    for (const auto& v : kVectors) {
        scrambled += Bytes(kScrambledBlock) + std::string(static_cast<size_t>(v.filler), '\xEE');
        expected += Bytes(v.plain);
    }
    // The seventeenth block starts the table again.
    scrambled += Bytes(kScrambledBlock);
    expected += Bytes(kVectors[0].plain);
    scrambled += "tail";
    expected += "tail";
    CXaShuffleBuffer out;
    ASSERT_TRUE(Unshuffle(scrambled, out));
    EXPECT_EQ(Plain(out), expected);
}

TEST(StreamUnshuffle, RoundTripsWithTheServerSideScrambler)
{
    std::mt19937 random(7);
    CXaShuffleBuffer out; // one buffer reused for every payload, as the receiver does
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 127, 128, 129, 1000, 4096, 70000}) {
        std::string plain(length, '\0');
        for (auto& c : plain)
            c = static_cast<char>(random());
        const std::string scrambled = xatest::ScrambleStreamPayload(plain, static_cast<uint32_t>(length));
        ASSERT_TRUE(Unshuffle(scrambled, out)) << length;
        EXPECT_EQ(Plain(out), plain) << length;
    }
}

TEST(StreamUnshuffle, BadInputFailsAndShortTailsPassUnchanged)
{
    CXaShuffleBuffer out;
    EXPECT_TRUE(Unshuffle(std::string(4, '\0'), out));
    EXPECT_EQ(out.Size(), 0u) << "the zero prefix alone is an empty payload";

    EXPECT_FALSE(Unshuffle(std::string("\x01\0\0\0", 4), out)) << "prefix other than 0";
    EXPECT_FALSE(Unshuffle(std::string("\0\0\0\0", 4).replace(3, 1, "\x80"), out));
    EXPECT_FALSE(Unshuffle(std::string(3, '\0'), out)) << "shorter than the prefix";
    EXPECT_FALSE(UnshuffleStreamPayload(nullptr, 0, out));

    for (size_t tail = 1; tail <= 7; ++tail) {
        const std::string bytes = std::string("abcdefg").substr(0, tail);
        ASSERT_TRUE(Unshuffle(std::string(4, '\0') + bytes, out)) << tail;
        EXPECT_EQ(Plain(out), bytes) << "a tail of fewer than 8 bytes is copied as it is";
    }

    // Transform 1 wants one filler byte behind its block: present, then missing.
    const std::string twoBlocks = std::string(4, '\0') + std::string(16, 'b');
    EXPECT_TRUE(Unshuffle(twoBlocks + "f", out));
    EXPECT_EQ(out.Size(), 16u);
    EXPECT_FALSE(Unshuffle(twoBlocks, out)) << "filler asked for but missing fails the whole payload";
}

TEST(StreamUnshuffle, OutputBufferGrowsByDoubling)
{
    CXaShuffleBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0u);
    ASSERT_TRUE(buffer.Reserve(10));
    EXPECT_EQ(buffer.Capacity(), 4096u);
    ASSERT_TRUE(buffer.Append(reinterpret_cast<const uint8_t*>("0123456789"), 10));
    ASSERT_TRUE(buffer.Reserve(4086));
    EXPECT_EQ(buffer.Capacity(), 4096u) << "what fits needs no growth";
    ASSERT_TRUE(buffer.Reserve(5000));
    EXPECT_EQ(buffer.Capacity(), 16384u) << "8192 is below 5000 + 4096, so it doubles once more";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 10), "0123456789");
    EXPECT_FALSE(buffer.Reserve(CXaShuffleBuffer::kMaxCapacity + 1));
    EXPECT_EQ(buffer.Capacity(), 16384u);
}
