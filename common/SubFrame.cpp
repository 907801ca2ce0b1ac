/*
 * Parses sub-frame headers, sorts types into audio, video and key frames, and cuts a sub-frame out
 * of a payload in place; the fields are decoded with the little-endian readers.
 */
#include "common/SubFrame.h"

#include <cstring>

bool ReadSubFrameHeader(const uint8_t* data, size_t remaining, SubFrameHeader& header)
{
    if (data == nullptr || remaining < kSubFrameHeaderSize)
        return false;
    header.marker = ReadLe16(data);
    header.type = ReadLe16(data + 2);
    header.time = ReadLe32(data + 4);
    header.size = ReadLe32(data + 8);
    return true;
}

bool IsAudioFrameType(uint32_t type)
{
    switch (type) {
    case 0: case 1: case 2: case 4:
    case 0x10: case 0x20: case 0x40: case 0x80:
    case 0x100: case 0x200: case 0x400: case 0x800:
    case 0x1000: case 0x2000: case 0x4001: case 0x4002:
        return false;
    default:
        return true;
    }
}

bool IsKeyFrameType(uint32_t type)
{
    return type == kSubFrameTypeKey || type == kSubFrameTypeKeyTurned;
}

uint32_t FrameRateValue(uint32_t time)
{
    // A time of 40000 gives 25; any time above 1000000 gives 0 through integer division.
    return time == 0 ? 30000 : 1000000 / time;
}

size_t RemoveSubFrame(uint8_t* payload, size_t size, size_t offset, size_t length)
{
    if (offset >= size)
        return size;
    // Clamping keeps the move inside the payload: removing 20 bytes at offset 90 of a 100-byte
    // payload removes only 10 and returns 90.
    if (length > size - offset)
        length = size - offset;
    std::memmove(payload + offset, payload + offset + length, size - offset - length);
    return size - length;
}
