#pragma once
// Framing of the XASP media connection (server to client, little-endian):
// a uint32 length L below 0x1000000, then L bytes. In raw mode (XASP/1.0) the
// L bytes are one payload of sub-frames. In frame-header mode (XASP/2.0) they
// are a frame header of 32, 36, 56 or 60 bytes followed by its payload:
//
//   offset  4  uint32  plain payload length (L = 32 and 56)
//   offset 18  uint16  frame type; 0x80 marks a stream format record
//   offset 32  uint32  scrambled payload length (L = 36)
//   offset 56  uint32  scrambled payload length (L = 60)
//
// Everything else of the header is carried, not read. Behind 32 and 56 come
// the plain bytes, behind 36 and 60 scrambled ones (StreamUnshuffle.h).
//
// The framer hands a message on as the header, the payload and its length
// side by side; the header copy it hands on carries the plain payload length
// at offset 4. Every length the server sends is checked before anything is
// allocated for it, and a buffer grows only as the announced bytes actually
// arrive, so a server that announces 16 MiB and sends nothing costs nothing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "xasp/XaShuffleBuffer.h"

// Where the framer reads from: exactly `length` bytes, or a thrown int (0 for
// an expired wait, 10054 for a closed connection, a Winsock number).
class IXaspByteSource {
public:
    virtual ~IXaspByteSource() = default;
    virtual void ReadExact(uint8_t* buffer, int length) = 0;
};

inline constexpr uint32_t kXaspMaxMessageLength = 0xFFFFFF;
// Largest payload (plain or scrambled) behind a frame header.
inline constexpr uint32_t kXaspMaxPayloadLength = 0xFFFFFF;
// Largest stream format record; the live session keeps 100 bytes of it.
inline constexpr uint32_t kXaspMaxFormatRecordLength = 100;
inline constexpr uint16_t kXaspFrameTypeFormat = 0x80;
// Thrown for a message that breaks the framing rules.
inline constexpr int kXaspFramingError = 1;

struct XaspMediaMessage {
    // Frame header mode: the header (32, 36, 56 or 60 bytes); raw: none.
    const uint8_t* header = nullptr;
    int headerLength = 0;
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;

    bool HasFrameHeader() const { return header != nullptr; }
    // The header's frame type; 0 in raw mode.
    uint16_t FrameType() const;
    bool IsFormatRecord() const { return HasFrameHeader() && FrameType() == kXaspFrameTypeFormat; }
};

class CXaspMediaFramer {
public:
    // Room allocated up front for the message and the payload.
    static constexpr uint32_t kInitialBufferBytes = 20480;

    CXaspMediaFramer();
    CXaspMediaFramer(const CXaspMediaFramer&) = delete;
    CXaspMediaFramer& operator=(const CXaspMediaFramer&) = delete;

    // Reads one whole message. The result points into the framer's buffers
    // and stays valid until the next call. Throws the source's codes, or
    // kXaspFramingError for a length of 0x1000000 or more, a header length
    // other than 32, 36, 56 or 60, a payload above its cap, a format record
    // above 100 bytes, a scrambled payload that does not unscramble, or no
    // memory for the message.
    XaspMediaMessage Read(IXaspByteSource& source, bool frameHeaderMode);

private:
    // Storage that is reused from message to message and grows when a
    // message needs more room.
    class Storage {
    public:
        // Room for `bytes`, without keeping the old content.
        bool GrowTo(uint32_t bytes);
        // Reads `length` bytes into the storage, growing it as they arrive
        // (at most to `length`, keeping what was read). Throws the source's
        // codes, or kXaspFramingError when memory runs out.
        uint8_t* ReadFrom(IXaspByteSource& source, uint32_t length);
        uint8_t* Data() { return m_data.get(); }

    private:
        bool Grow(uint32_t bytes, uint32_t keep);

        std::unique_ptr<uint8_t[]> m_data;
        uint32_t m_capacity = 0;
    };

    XaspMediaMessage ReadFramed(IXaspByteSource& source, uint32_t headerLength);

    Storage m_message;
    Storage m_payload;
    CXaShuffleBuffer m_plain;
};
