#pragma once
// Codec types of the stream format record's FOURCC and their names.
#include <string_view>

enum XaCodecType : int {
    kCodecMpeg4 = 0,  // "XAM4"
    kCodecMjpeg = 1,  // "XAMJ"
    kCodecM4np = 2,   // "M4NP", MPEG-4 as well
    kCodecH264 = 4,   // "H264"
    kCodecMxpeg = 5,  // "MXPG"
    kCodecH265 = 6,   // "H265"
    kCodecG265 = 7,   // "G265", H.265 as well
    kCodecUnknown = -1,
};

// The codec type of a four-character code (exactly four bytes, as at offset 0
// of the stream format record); -1 for any other.
int CodecTypeFromFourcc(std::string_view fourcc);

// "MPEG4", "MJPEG", "H264", "MXPEG", "H265", "G265"; "" for 3 and unknown types.
const char* CodecTypeName(int codecType);
