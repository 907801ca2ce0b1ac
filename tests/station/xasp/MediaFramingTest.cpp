/*
 * Checks that CXaspMediaFramer turns a byte stream from XaspMemorySource into messages, one per
 * Read, in a mode the caller picks on each call. In raw mode a length word is followed by the
 * payload. In frame-header mode the length word gives a header length, and the header then gives
 * the payload's length. MakeXaspRawMessage and MakeXaspFramedMessage build the bytes, and one
 * framer reads a whole stream in order. Bad lengths and cut-off input come back as thrown int
 * codes, which ThrownBy collects.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspMemorySource.h"
#include "xasp/LittleEndian.h"
#include "xasp/MediaFraming.h"

using xatest::MakeXaspFramedMessage;
using xatest::MakeXaspRawMessage;
using xatest::XaspMemorySource;

namespace {

std::string PayloadOf(const XaspMediaMessage& message)
{
    // Copies payloadLength bytes from the payload pointer, so a length of 0 gives an empty string.
    return std::string(reinterpret_cast<const char*>(message.payload), message.payloadLength);
}

std::string LE32(uint32_t value)
{
    // Four bytes holding value in little-endian order, the layout of the length word at the front
    // of a message.
    std::string out(4, '\0');
    xasp::WriteLE32(reinterpret_cast<uint8_t*>(out.data()), value);
    return out;
}

// The code Read throws for the bytes, or -1 when it reads one message.
int ThrownBy(const std::string& bytes, bool frameHeaderMode)
{
    CXaspMediaFramer framer;
    XaspMemorySource source(bytes);
    try {
        framer.Read(source, frameHeaderMode);
    } catch (int code) {
        return code;
    }
    // Reaching here means Read returned a message without throwing; any bytes left in the source
    // are not checked.
    return -1;
}

} // namespace

TEST(MediaFraming, RawMessagesAreOnePayloadEach)
{
    const std::string bytes = MakeXaspRawMessage("first payload") + MakeXaspRawMessage("") +
                              MakeXaspRawMessage(std::string(30000, 's'));
    CXaspMediaFramer framer;
    XaspMemorySource source(bytes);
    auto message = framer.Read(source, false);
    EXPECT_FALSE(message.HasFrameHeader());
    EXPECT_FALSE(message.IsFormatRecord());
    EXPECT_EQ(PayloadOf(message), "first payload");
    // The empty raw message still reads as a message of its own, with length 0, rather than being
    // skipped.
    EXPECT_EQ(framer.Read(source, false).payloadLength, 0u);
    message = framer.Read(source, false);
    EXPECT_EQ(PayloadOf(message), std::string(30000, 's')) << "the buffer grows past its first 20480 bytes";
    EXPECT_TRUE(source.AtEnd());
    // Once the source is drained, Read throws an int instead of returning an empty message.
    EXPECT_THROW(framer.Read(source, false), int) << "a closed connection ends the reading";
}

TEST(MediaFraming, FrameHeadersOfEachKnownLengthCarryTheirPayload)
{
    const std::string payload = "sub-frames of one access unit, long enough for several blocks";
    // The header lengths the framer accepts; the error cases below show that 40 and 0 are refused.
    for (int length : {32, 36, 56, 60}) {
        const std::string bytes = MakeXaspFramedMessage(length, 1, payload, 9) +
                                  MakeXaspFramedMessage(length, 0x80, "H264 record");
        CXaspMediaFramer framer;
        XaspMemorySource source(bytes);
        auto message = framer.Read(source, true);
        ASSERT_TRUE(message.HasFrameHeader()) << length;
        EXPECT_EQ(message.headerLength, length);
        EXPECT_EQ(message.FrameType(), 1);
        EXPECT_FALSE(message.IsFormatRecord());
        EXPECT_EQ(PayloadOf(message), payload) << "header of " << length;
        EXPECT_EQ(xasp::ReadLE32(message.header + 4), payload.size()) << "offset 4 holds the plain length";
        EXPECT_EQ(xasp::ReadLE32(message.header + 12), 9u) << "the rest of the header is carried";

        message = framer.Read(source, true);
        EXPECT_TRUE(message.IsFormatRecord()) << length;
        EXPECT_EQ(PayloadOf(message), "H264 record");
    }
}

TEST(MediaFraming, LengthsBeyondTheRulesAreFramingErrors)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool frameHeaderMode;
        int thrown;
    };
    std::string payloadTooLong = MakeXaspFramedMessage(32, 1, "x");
    // Byte 8 is the 4-byte length word plus header offset 4, which holds the plain payload length,
    // now one past the largest accepted 0xFFFFFF.
    xasp::WriteLE32(reinterpret_cast<uint8_t*>(payloadTooLong.data()) + 8, 0x1000000);
    std::string scrambledTooLong = MakeXaspFramedMessage(60, 1, "x");
    // Byte 60 is offset 56 of the 60-byte header that follows the 4-byte length word, the field
    // this case calls the scrambled length.
    xasp::WriteLE32(reinterpret_cast<uint8_t*>(scrambledTooLong.data()) + 60, 0x1000000);
    std::string prefixNotZero = MakeXaspFramedMessage(36, 1, std::string(20, 'p'));
    // Byte 40 is 4 + 36, the first word after the header, which this case calls the scramble
    // prefix; it is set to 1 instead of 0.
    xasp::WriteLE32(reinterpret_cast<uint8_t*>(prefixNotZero.data()) + 40, 1);

    // Format records are capped at 100 bytes whatever the header length, and the three truncated
    // inputs throw 10054 rather than kXaspFramingError.
    const Case cases[] = {
        {"length word 0x1000000, raw", LE32(0x1000000) + "xx", false, kXaspFramingError},
        {"length word 0xFFFFFFFF", LE32(0xFFFFFFFFu), true, kXaspFramingError},
        {"frame header of 40 bytes", LE32(40) + std::string(40, '\0'), true, kXaspFramingError},
        {"frame header of 0 bytes", LE32(0), true, kXaspFramingError},
        {"plain payload of 0x1000000", payloadTooLong, true, kXaspFramingError},
        {"scrambled payload of 0x1000000", scrambledTooLong, true, kXaspFramingError},
        {"scramble prefix 1", prefixNotZero, true, kXaspFramingError},
        {"format record of 101 bytes", MakeXaspFramedMessage(32, 0x80, std::string(101, 'F')), true,
         kXaspFramingError},
        {"format record of 101 bytes, scrambled", MakeXaspFramedMessage(36, 0x80, std::string(101, 'F')), true,
         kXaspFramingError},
        {"format record of 100 bytes", MakeXaspFramedMessage(56, 0x80, std::string(100, 'F')), true, -1},
        {"truncated length word", std::string("\x05\x00", 2), false, 10054},
        {"truncated payload", LE32(10) + "12345", false, 10054},
        {"truncated header", LE32(32) + std::string(20, '\0'), true, 10054},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownBy(c.bytes, c.frameHeaderMode), c.thrown) << c.what;
}

TEST(MediaFraming, TheLargestLengthWordIsAccepted)
{
    // 0xFFFFFF is the largest length that passes; one more is the framing error tested above.
    const std::string payload(0xFFFFFF, 'L');
    CXaspMediaFramer framer;
    const std::string bytes = MakeXaspRawMessage(payload);
    XaspMemorySource source(bytes);
    EXPECT_EQ(framer.Read(source, false).payloadLength, 0xFFFFFFu);
}
