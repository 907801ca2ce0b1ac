#include "xasp/MediaFraming.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "xasp/LittleEndian.h"
#include "xasp/StreamUnshuffle.h"

namespace {

constexpr uint32_t kPlainLengthOffset = 4;
// Bytes read at a time while a buffer still grows towards an announced length.
constexpr uint32_t kGrowthStep = 256 * 1024;
constexpr uint32_t kFrameTypeOffset = 18;

// Where a header of this length keeps its scrambled payload length; 0 for the
// plain headers.
uint32_t ScrambledLengthOffset(uint32_t headerLength)
{
    return headerLength == 36 ? 32 : headerLength == 60 ? 56 : 0;
}

bool IsKnownHeaderLength(uint32_t length)
{
    return length == 32 || length == 36 || length == 56 || length == 60;
}

[[noreturn]] void FramingError()
{
    throw kXaspFramingError;
}

} // namespace

uint16_t XaspMediaMessage::FrameType() const
{
    return HasFrameHeader() ? xasp::ReadLE16(header + kFrameTypeOffset) : 0;
}

bool CXaspMediaFramer::Storage::Grow(uint32_t bytes, uint32_t keep)
{
    if (bytes <= m_capacity)
        return true;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
    if (!grown)
        return false;
    if (keep != 0)
        std::memcpy(grown.get(), m_data.get(), keep);
    m_data = std::move(grown);
    m_capacity = bytes;
    return true;
}

bool CXaspMediaFramer::Storage::GrowTo(uint32_t bytes)
{
    return Grow(bytes, 0);
}

uint8_t* CXaspMediaFramer::Storage::ReadFrom(IXaspByteSource& source, uint32_t length)
{
    uint32_t done = 0;
    while (length - done > m_capacity - std::min(done, m_capacity)) {
        // More than the room left: read what fits, then grow by at least a
        // step (doubling), never past the announced length.
        if (m_capacity > done) {
            source.ReadExact(m_data.get() + done, static_cast<int>(m_capacity - done));
            done = m_capacity;
        }
        const uint32_t wanted = std::min(length, std::max(done + kGrowthStep, m_capacity * 2));
        if (!Grow(wanted, done))
            FramingError();
    }
    source.ReadExact(m_data.get() + done, static_cast<int>(length - done));
    return m_data.get();
}

CXaspMediaFramer::CXaspMediaFramer()
{
    m_message.GrowTo(kInitialBufferBytes);
    m_payload.GrowTo(kInitialBufferBytes);
}

XaspMediaMessage CXaspMediaFramer::Read(IXaspByteSource& source, bool frameHeaderMode)
{
    uint8_t word[4];
    source.ReadExact(word, sizeof(word));
    const uint32_t length = xasp::ReadLE32(word);
    if (length > kXaspMaxMessageLength)
        FramingError();
    if (frameHeaderMode)
        return ReadFramed(source, length);
    XaspMediaMessage message;
    message.payload = m_message.ReadFrom(source, length);
    message.payloadLength = length;
    return message;
}

XaspMediaMessage CXaspMediaFramer::ReadFramed(IXaspByteSource& source, uint32_t headerLength)
{
    // Checked before the header is read: an unknown length says nothing
    // trustworthy about what follows.
    if (!IsKnownHeaderLength(headerLength) || !m_message.GrowTo(headerLength))
        FramingError();
    uint8_t* header = m_message.Data();
    source.ReadExact(header, static_cast<int>(headerLength));

    const uint32_t scrambledAt = ScrambledLengthOffset(headerLength);
    const uint32_t wireLength = xasp::ReadLE32(header + (scrambledAt != 0 ? scrambledAt : kPlainLengthOffset));
    if (wireLength > kXaspMaxPayloadLength)
        FramingError();
    XaspMediaMessage message;
    message.header = header;
    message.headerLength = static_cast<int>(headerLength);
    message.payload = m_payload.ReadFrom(source, wireLength);
    message.payloadLength = wireLength;
    if (scrambledAt != 0) {
        if (!UnshuffleStreamPayload(message.payload, wireLength, m_plain))
            FramingError();
        message.payload = m_plain.Data();
        message.payloadLength = static_cast<uint32_t>(m_plain.Size());
    }
    // The live session keeps at most 100 bytes of a format record; a longer
    // one cannot describe a stream it can decode.
    if (message.IsFormatRecord() && message.payloadLength > kXaspMaxFormatRecordLength)
        FramingError();
    xasp::WriteLE32(header + kPlainLengthOffset, message.payloadLength);
    return message;
}
