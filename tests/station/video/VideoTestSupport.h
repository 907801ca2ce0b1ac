#pragma once
// Test streams of the video tests, made once per test program by ffmpeg into
// a temporary folder, with ffmpeg's own per-picture MD5s as the oracle.
#include <string>
#include <vector>

#include "tools/streampack/AccessUnitReader.h"

namespace xatest {

enum class StreamKind {
    H264,           // 176x144, no B-frames, a key picture every 4
    H265,           // 176x144, no B-frames, parameter sets at every key picture
    Mpeg4,          // 176x144 MPEG-4 part 2
    MjpegJ420,      // 161x121 full-range 4:2:0 JPEG pictures (odd size)
    MjpegJ422,      // 176x144 full-range 4:2:2 JPEG pictures
    H264Interlaced, // 176x144 interlaced (field-coded) H.264
    H264Small,      // 128x96 H.264, for size changes
    MxpegKeys,      // 176x144 full-range 4:2:0 JPEG pictures: MxPEG key pictures
};

struct TestStream {
    std::string path;
    std::string fourcc; // of the stream format record
    int width = 0;
    int height = 0;
    std::vector<xastream::AccessUnit> units;
    // ffmpeg -pix_fmt yuv420p -f framemd5 of the file, one per picture.
    std::vector<std::string> md5s;
};

const TestStream& GetTestStream(StreamKind kind);

// MD5s of `ffmpeg -i <stream> <filters> -pix_fmt yuv420p -f framemd5`.
std::vector<std::string> StreamMd5s(const TestStream& stream, const std::string& filters);

} // namespace xatest
