// Picture sizes measured from streams made by ffmpeg at test time, compared
// with what ffprobe reports (and, for the H.264 crops, with the SPS fields
// trace_headers reads).
#include "common/CodecType.h"
#include "decoder/PictureSize.h"

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One generated stream. size is the WxH picture size and options the encoder arguments given to
// MakeTestVideo; codecType selects the parser under test.
struct SizeCase {
    const char* name;
    const char* size;
    const char* options;
    int codecType;
    // H.265 reports the coded size (before the conformance window).
    bool codedSize;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureSizeOfStreams : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizeOfStreams, EqualsFfprobe)
{
    const SizeCase& c = GetParam();
    xatest::TempDir dir;
    const std::string file = dir.File("stream");
    // A zero result means the file was written; the probe and the parser then read the same file,
    // so both sides measure identical bytes.
    ASSERT_EQ(xatest::MakeTestVideo(c.size, 2, c.options, file), 0);
    const std::string data = xatest::ReadFile(file);
    const xatest::ProbedVideo probe = xatest::ProbeVideo(file);
    // A zero width means ffprobe could not read the stream, which would make every comparison
    // below meaningless.
    ASSERT_GT(probe.width, 0);

    int width = 0, height = 0, hcrop = 0, vcrop = 0;
    ASSERT_TRUE(GetPictureSizeFromHeader(c.codecType, reinterpret_cast<const uint8_t*>(data.data()),
                                         static_cast<int>(data.size()), &width, &height, &hcrop, &vcrop));
    EXPECT_EQ(width, c.codedSize ? probe.codedWidth : probe.width);
    EXPECT_EQ(height, c.codedSize ? probe.codedHeight : probe.height);

    if (c.codecType == kCodecH264) {
        // Adding the crops back gives the coded size in whole macroblocks.
        const auto traced = xatest::TraceHeaders(file);
        ASSERT_FALSE(traced.empty());
        const auto& sps = traced.front();
        ASSERT_EQ(sps.Get("nal_unit_type"), 7);
        // With frame_mbs_only_flag 1 the factor is 1. In the interlaced case the flag is 0, so
        // each map unit covers 32 lines.
        const int64_t fieldFactor = 2 - sps.Get("frame_mbs_only_flag");
        // For 1920x1080, 120 macroblocks give 120 * 16 = 1920 columns and 68 give 1088 rows, so
        // hcrop must be 0 and vcrop 8.
        EXPECT_EQ(width + hcrop, (sps.Get("pic_width_in_mbs_minus1") + 1) * 16);
        EXPECT_EQ(height + vcrop, (sps.Get("pic_height_in_map_units_minus1") + 1) * 16 * fieldFactor);
    } else {
        // Only the H.264 path reports crops; every other codec must leave both at zero.
        EXPECT_EQ(hcrop, 0);
        EXPECT_EQ(vcrop, 0);
    }
}

// Odd sizes such as 641x361 and 642x362 force cropping or padding, and setsar=7/5 puts an extended
// pixel aspect ratio into the MPEG-4 header that the parser must step over.
const SizeCase kCases[] = {
    {"mpeg4_simple", "352x288", "-c:v mpeg4 -f m4v", kCodecMpeg4, false},
    {"mpeg4_advanced_simple_extended_par", "642x362", "-c:v mpeg4 -bf 1 -vf setsar=7/5 -f m4v", kCodecM4np, false},
    {"mjpeg", "641x361", "-frames:v 1 -c:v mjpeg -pix_fmt yuvj422p -f mjpeg", kCodecMjpeg, false},
    {"mxpeg_as_jpeg", "1366x768", "-frames:v 1 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg", kCodecMxpeg, false},
    {"h264_1080p", "1920x1080", "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -f h264", kCodecH264, false},
    {"h264_interlaced", "720x576",
     "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -flags +ildct+ilme -x264-params interlaced=1 -f h264", kCodecH264,
     false},
    {"h264_yuv444p", "641x361", "-pix_fmt yuv444p -c:v libx264 -preset ultrafast -f h264", kCodecH264, false},
    {"h265_yuv444p_window", "641x361", "-pix_fmt yuv444p -c:v libx265 -x265-params log-level=error -f hevc",
     kCodecH265, true},
    {"h265_as_g265", "1366x768", "-pix_fmt yuv420p -c:v libx265 -preset ultrafast -x265-params log-level=error -f hevc",
     kCodecG265, true},
};

// Each test is named after its case, for example
// Ffmpeg/PictureSizeOfStreams.EqualsFfprobe/h264_1080p.
INSTANTIATE_TEST_SUITE_P(Ffmpeg, PictureSizeOfStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
