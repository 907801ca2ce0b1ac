#pragma once
// The walk over an H.264 sequence parameter set up to the picture size, shared
// by the header parser library and the station's picture-size code.
#include <cstdint>

// What the walk finds. Sizes are in luma samples; the crops are the samples
// the frame cropping removed (crop unit times the two offsets of that side).
struct H264SpsSize {
    int width = 0;
    int height = 0;
    int horizontalCrop = 0;
    int verticalCrop = 0;
    int maxRefFrames = 0;
};

// Searches start positions 0 to length - 5 for 00 00 00 01 followed by a NAL
// header of type 7. Only four-byte start codes count: senders put an SPS at
// the start of an access unit, which always has the long form. `first` takes
// the first such SPS, otherwise the last. Answers the header byte, or null.
const uint8_t* FindH264Sps(const uint8_t* data, int length, bool first);

// Reads seq_parameter_set_data from `payload` (the byte after the NAL header)
// to `length` bytes. Emulation-prevention bytes are read as they stand: one
// needs 22 zero bits in a row, which encoders do not produce in the fields up
// to the cropping offsets. Answers
// false when the data runs out, a value lies outside what the syntax allows, or
// a picture side (coded or cropped) is 0 or above 16384; `out` is written only
// on success.
bool WalkH264Sps(const uint8_t* payload, int length, H264SpsSize& out);
