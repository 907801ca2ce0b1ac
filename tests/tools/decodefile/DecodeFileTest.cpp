// decodefile turns a stream file into the pictures ffmpeg decodes from it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

namespace {

using xatest::ShellQuote;

// Picks the md5 from the tool's --md5 output. Any word other than "picture" is skipped one at a
// time. After "picture", three words are read as index, size and md5, and the md5 is kept, so
// "picture 0 S M" yields M.
std::vector<std::string> Md5Column(const std::string& text)
{
    std::vector<std::string> md5s;
    std::istringstream lines(text);
    std::string word, size, md5;
    // Whitespace-separated extraction, so how the output is broken into lines does not matter.
    while (lines >> word) {
        if (word != "picture")
            continue;
        std::string index;
        lines >> index >> size >> md5;
        md5s.push_back(md5);
    }
    return md5s;
}

// Every picture ffmpeg decodes, the last ones of a stream that reorders its
// pictures (B-frames) too: the codec holds those back until the end.
TEST(DecodeFile, WritesTheI420PicturesFfmpegDecodes)
{
    struct Case {
        const char* file;
        const char* size;
        int frames;
        const char* encoder;
        const char* options;
    };
    // The first case encodes without B-frames. The three -bf 3 cases reorder pictures, so their
    // last pictures come out only when the codec is drained. The libx265 case covers HEVC.
    const Case cases[] = {
        {"in.h264", "160x120", 6, "-c:v libx264 -bf 0 -g 3 -f h264", "--units 2"},
        {"bf3.h264", "320x240", 50, "-c:v libx264 -bf 3 -pix_fmt yuv420p -f h264", ""},
        {"bf3-units.h264", "320x240", 50, "-c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p -f h264", "--units 3"},
        {"x265.hevc", "320x240", 50, "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -f hevc", ""},
    };
    xatest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string stream = dir.File(c.file);
        // decodefile writes its pictures here, to be compared with ffmpeg's raw output.
        const std::string raw = dir.File(std::string(c.file) + ".yuv");
        ASSERT_EQ(xatest::MakeTestVideo(c.size, c.frames, c.encoder, stream), 0);
        std::string expected;
        // ffmpeg's own yuv420p decode to standard output is the byte-for-byte reference.
        ASSERT_TRUE(xatest::RunFfmpeg("-i " + ShellQuote(stream) + " -pix_fmt yuv420p -f rawvideo -", &expected));
        const auto md5s = xatest::FileFrameMd5s(stream, "-pix_fmt yuv420p");
        // ffmpeg must return one md5 per encoded frame, so a tool that drops held-back pictures
        // cannot match by chance.
        ASSERT_EQ(md5s.size(), static_cast<size_t>(c.frames));

        std::string lines;
        ASSERT_EQ(xatest::RunCommand(std::string(XA_DECODEFILE) + " --md5 " + c.options + " " + ShellQuote(stream) +
                                         " " + ShellQuote(raw),
                                     &lines),
                  0);
        // Compared with == so that a mismatch does not print both whole buffers.
        EXPECT_TRUE(xatest::ReadFile(raw) == expected);
        EXPECT_EQ(Md5Column(lines), md5s);
    }
}

TEST(DecodeFile, MxpegAndTurnedPictures)
{
    xatest::TempDir dir;
    const std::string stream = dir.File("in.mjpeg");
    ASSERT_EQ(xatest::MakeTestVideo("160x120", 3, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg", stream), 0);
    std::string lines;
    // No output file is given, so only the md5 lines are checked. With --turn they must match
    // ffmpeg's pictures flipped both ways.
    ASSERT_EQ(xatest::RunCommand(std::string(XA_DECODEFILE) + " --md5 --turn --fourcc MXPG " + ShellQuote(stream),
                                 &lines),
              0);
    EXPECT_EQ(Md5Column(lines),
              xatest::FileFrameMd5s(stream, "-vf hflip,vflip -pix_fmt yuv420p"));
}

TEST(DecodeFile, RefusesWhatItCannotDecode)
{
    xatest::TempDir dir;
    const std::string stream = dir.File("in.h264");
    ASSERT_EQ(xatest::MakeTestVideo("160x120", 2, "-c:v libx264 -f h264", stream), 0);
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"--units 0 " + ShellQuote(stream), 2},
        {"--bogus " + ShellQuote(stream), 2},
        {ShellQuote(dir.File("missing.h264")), 1},
        {"--fourcc VP80 " + ShellQuote(stream), 1},
        {ShellQuote(stream) + " " + ShellQuote(dir.File("no/such/folder/out.yuv")), 1},
    };
    // Standard error is dropped. Usage errors (no arguments, --units 0, an unknown option) must
    // end with 2, and failures to read, decode or write must end with 1.
    for (const auto& c : cases)
        EXPECT_EQ(xatest::RunCommand(std::string(XA_DECODEFILE) + " " + c.arguments + " 2>/dev/null"), c.status)
            << c.arguments;
}

} // namespace
