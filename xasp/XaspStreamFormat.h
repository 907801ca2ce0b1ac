#pragma once
// The stream format record of a live session: 1 to 100 bytes, received as the
// DESCRIBE body or in the stream behind a frame header of type 0x80. Little-
// endian; only these fields are read, the rest is carried:
//
//   offset  0  4 bytes  FOURCC: "H264", "H265", "G265", "XAMJ", "XAM4", "M4NP", "MXPG"
//   offset  6  uint16   picture width
//   offset  8  uint16   picture height
//   offset 12  uint32   flags; 0x800 marks an interlaced stream
#include <cstdint>
#include <string_view>

struct XaspStreamFormat {
    static constexpr uint32_t kCapacity = 100;
    static constexpr uint32_t kInterlacedFlag = 0x800;

    uint8_t bytes[kCapacity] = {};
    uint32_t size = 0;

    // Replaces the record; false (record unchanged) for 0 or more than 100 bytes.
    bool Assign(const uint8_t* data, uint32_t length);
    // Whether `data` equals the first `length` bytes of the record.
    bool StartsWith(const uint8_t* data, uint32_t length) const;

    // The FOURCC; empty when the record is shorter than 4 bytes.
    std::string_view Fourcc() const;
    int Width() const;
    int Height() const;
    uint32_t Flags() const;
    bool IsInterlaced() const { return (Flags() & kInterlacedFlag) != 0; }
};
