/*
 * Checks how OwnedBuffer reads from a copied byte string: length-prefixed strings through both
 * string readers, little-endian fixed-width integers, and how Assign and Free reset the read
 * position. Each test builds its buffer through Holding, then compares what a read returns, what
 * it leaves in its output and how far the cursor moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/OwnedBuffer.h"

namespace {

// The byte count is passed explicitly, so embedded zero bytes, as in the zero-bytes case, stay in
// the buffer.
OwnedBuffer Holding(const std::string& bytes)
{
    OwnedBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

} // namespace

TEST(OwnedBuffer, LengthPrefixedStrings)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::string text;
        uint32_t remainingAfter;
    };
    // Each string starts with a four-byte little-endian length: 00 01 00 00 is 256, so the 256 'z'
    // bytes are read and '!' remains. A length of 5 with only three bytes after it fails yet
    // leaves the cursor past the length field (7 - 4 = 3 remaining), while a three-byte length
    // field fails without moving it.
    const Case cases[] = {
        {"empty string", std::string("\0\0\0\0", 4), true, "", 0},
        {"length beyond the bytes", std::string("\x05\0\0\0abc", 7), false, "", 3},
        {"short length field", std::string("\x01\0\0", 3), false, "", 3},
        {"zero bytes kept, rest left", std::string("\x03\0\0\0a\0bXY", 9), true, std::string("a\0b", 3), 2},
        {"little-endian length", std::string("\x00\x01\0\0", 4) + std::string(256, 'z') + "!", true,
         std::string(256, 'z'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers must agree on every case, including zero bytes kept inside the text.
        for (const bool asCString : {false, true}) {
            OwnedBuffer buffer = Holding(c.bytes);
            // The sentinel shows that a failed read leaves the output as it was.
            std::string text = "untouched";
            const bool ok = asCString ? buffer.ReadCString(text) : buffer.ReadStdString(text);
            EXPECT_EQ(ok, c.ok);
            EXPECT_EQ(text, c.ok ? c.text : "untouched");
            EXPECT_EQ(buffer.Remaining(), c.remainingAfter);
            // Whatever a read did, the cursor plus what remains must land exactly on the end of
            // the data.
            EXPECT_EQ(buffer.Cursor() + buffer.Remaining(), buffer.Data() + buffer.Length());
        }
    }
}

TEST(OwnedBuffer, FixedWidthReadsTakeAllOrNothing)
{
    // Thirteen bytes: the first four read as 0x04030201, the next eight as 0x0c0b0a0908070605,
    // leaving one byte; the wider reads then fail without consuming it, so a single-byte read
    // still gets 0x0d.
    OwnedBuffer buffer = Holding(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d", 13));
    uint64_t wide = 0;
    uint32_t word = 0;
    uint8_t byte = 0;
    ASSERT_TRUE(buffer.ReadUInt32(word));
    EXPECT_EQ(word, 0x04030201u);
    ASSERT_TRUE(buffer.ReadUInt64(wide));
    EXPECT_EQ(wide, 0x0c0b0a0908070605u);
    EXPECT_FALSE(buffer.ReadUInt32(word));
    EXPECT_FALSE(buffer.ReadUInt64(wide));
    EXPECT_EQ(buffer.Remaining(), 1u);
    ASSERT_TRUE(buffer.ReadUInt8(byte));
    EXPECT_EQ(byte, 0x0d);
    EXPECT_FALSE(buffer.ReadUInt8(byte));
    EXPECT_EQ(buffer.Remaining(), 0u);
}

TEST(OwnedBuffer, AssignReplacesAndFreeEmpties)
{
    OwnedBuffer buffer = Holding(std::string("\x02\0\0\0hi", 6));
    std::string text;
    ASSERT_TRUE(buffer.ReadStdString(text));
    // Assign after a read restarts the cursor at the start of the new data, so all five bytes
    // remain.
    buffer.Assign("\x01\0\0\0x", 5);
    EXPECT_EQ(buffer.Remaining(), 5u);
    ASSERT_TRUE(buffer.ReadStdString(text));
    EXPECT_EQ(text, "x");

    buffer.Assign("\x01\0\0\0y", 5);
    // Free drops the data just assigned, leaving nothing to read.
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Remaining(), 0u);
    EXPECT_FALSE(buffer.ReadStdString(text));  // nothing dangling to read

    // A default-built buffer holds nothing.
    const OwnedBuffer empty;
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Remaining(), 0u);
}
