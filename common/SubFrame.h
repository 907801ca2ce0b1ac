#pragma once
// Sub-frames of a media payload: a 12-byte little-endian header {u16 marker,
// u16 type, u32 time value, u32 size} and `size` bytes; a payload is a run of
// them. The marker is not read: the decoder stamps 0x01FF into it before it
// reads a sub-frame.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSubFrameHeaderSize = 12;
inline constexpr uint16_t kSubFrameMarker = 0x01FF;
inline constexpr uint32_t kSubFrameTypeKey = 1;
inline constexpr uint32_t kSubFrameTypeKeyTurned = 0x4001;
inline constexpr uint32_t kSubFrameTypeAudioProbe = 8; // the one type GetFrameInfo calls audio

struct SubFrameHeader {
    uint16_t marker = 0;
    uint16_t type = 0;
    uint32_t time = 0;
    uint32_t size = 0;

    size_t TotalSize() const { return kSubFrameHeaderSize + size; }
};

inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// False when fewer than 12 bytes remain.
bool ReadSubFrameHeader(const uint8_t* data, size_t remaining, SubFrameHeader& header);

// A header whose size fits into what remains after it: the only sub-frames a
// walk counts.
inline bool SubFrameFits(const SubFrameHeader& header, size_t remaining)
{
    return remaining >= kSubFrameHeaderSize && header.size <= remaining - kSubFrameHeaderSize;
}

// Calls visit(header, bytes) for each sub-frame of a payload in order, up to
// the first one that is cut short or runs past the payload's end.
template <typename Visit>
void ForEachSubFrame(const uint8_t* payload, size_t length, Visit&& visit)
{
    size_t position = 0;
    while (position < length) {
        SubFrameHeader header;
        const size_t remaining = length - position;
        if (!ReadSubFrameHeader(payload + position, remaining, header) || !SubFrameFits(header, remaining))
            return;
        visit(header, payload + position + kSubFrameHeaderSize);
        position += header.TotalSize();
    }
}

// Video types are exactly 0, 1, 2, 4, 0x10 ... 0x2000, 0x4001 and 0x4002;
// every other type is audio.
bool IsAudioFrameType(uint32_t type);
bool IsKeyFrameType(uint32_t type);

// Frame-rate value of a sub-frame: 1000000 / time, or 30000 for time 0.
uint32_t FrameRateValue(uint32_t time);

// Removes the sub-frame of `length` bytes at `offset` from a payload of
// `size` bytes: the rest moves down over it. Returns the new size.
size_t RemoveSubFrame(uint8_t* payload, size_t size, size_t offset, size_t length);
