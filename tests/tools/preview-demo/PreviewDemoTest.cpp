/*
 * Drives the preview_demo program as a child process and checks its output against ffmpeg. The
 * parameterised test writes six I420 pictures, optionally round-trips them through H.264 with
 * ffmpeg, and runs the demo with a 2 x 2 grid and a PPM screenshot. It then compares every pane
 * with ffmpeg's RGB conversion of the last picture. A second test checks exit statuses and
 * messages for bad use, and a third compares each quarter of the --tvout file with ffmpeg's
 * fast-bilinear scale of the last picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/YuvOracle.h"

namespace {

// Every picture here is 320 x 240, so the 2 x 2 wall is 640 x 480 and one I420 picture of this
// size holds 320*240*3/2 = 115200 bytes.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Packed 8-bit RGB as a P6 body stores it: row after row, three bytes a pixel, no padding.
struct Ppm {
    int width = 0;
    int height = 0;
    std::string rgb;
    uint32_t At(int x, int y) const
    {
        // Byte index of pixel (x, y); e.g. x = 1, y = 2 in a 640-wide picture gives (2*640+1)*3 =
        // 3843, and the pixel is packed as red << 16 | green << 8 | blue. There is no bounds
        // check, so callers keep x < width and y < height.
        const size_t at = (size_t(y) * width + x) * 3;
        return (uint32_t(uint8_t(rgb[at])) << 16) | (uint32_t(uint8_t(rgb[at + 1])) << 8) | uint8_t(rgb[at + 2]);
    }
};

// A header that sscanf cannot read as three numbers gives a Ppm of width and height 0, which the
// size assertions in the test then reject.
Ppm ReadPpm(const std::string& path)
{
    const std::string bytes = xatest::ReadFile(path);
    Ppm ppm;
    int maxValue = 0, consumed = 0;
    // %n stores how many characters the header used up to the end of the maximum value, so the
    // pixels start one byte later, after the single whitespace byte that closes a P6 header.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &ppm.width, &ppm.height, &maxValue, &consumed) != 3)
        return {};
    ppm.rgb = bytes.substr(size_t(consumed) + 1);
    return ppm;
}

// One input variant; name becomes the test-name suffix through the instantiation's name lambda and
// is also what PrintTo prints.
struct Case {
    const char* name;
    const char* output; // demo option choosing the output
    bool encoded;       // H.264 through the decoder, else raw I420
};

// gtest finds this overload by argument lookup and prints the case by name instead of dumping its
// bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PreviewDemoTest : public ::testing::TestWithParam<Case> {};

// Six pictures through the demo into a 2 x 2 wall: every pane shows the last
// one as ffmpeg converts it (after ffmpeg's own decoding for the H.264 stream).
TEST_P(PreviewDemoTest, WallShowsTheLastPictureOfTheStream)
{
    xatest::TempDir dir;
    std::string stream;
    std::vector<uint8_t> last;
    // Each frame gets a different third argument (0, 3, ..., 15), so the six pictures differ; last
    // ends up holding the sixth, which is the one every pane must match.
    for (int frame = 0; frame < 6; ++frame) {
        last = xatest::MakeSmoothI420(kWidth, kHeight, frame * 3);
        ASSERT_FALSE(last.empty());
        stream.append(last.begin(), last.end());
    }
    const std::string raw = dir.File("stream.yuv");
    xatest::WriteFile(raw, stream);
    std::string input = raw;
    std::string options = " --size 320x240";
    // x264 is lossy, so for the encoded cases the expected picture is ffmpeg's decode of the
    // stream rather than the source. -bf 0 turns off B-frames, and the same && chain decodes the
    // stream into decoded.yuv.
    if (GetParam().encoded) {
        input = dir.File("stream.h264");
        ASSERT_EQ(xatest::RunCommand("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -i '" + raw +
                                     "' -c:v libx264 -bf 0 '" + input + "' && ffmpeg -v error -y -i '" + input +
                                     "' -f rawvideo -pix_fmt yuv420p '" + dir.File("decoded.yuv") + "'"),
                  0);
        const std::string decoded = xatest::ReadFile(dir.File("decoded.yuv"));
        // The decode must give back exactly six pictures' worth of bytes, so the last last.size()
        // bytes are the sixth decoded picture.
        ASSERT_EQ(decoded.size(), stream.size());
        last.assign(decoded.end() - static_cast<std::ptrdiff_t>(last.size()), decoded.end());
        // The H.264 stream carries its own size, so --size is only passed for the raw .yuv file,
        // which has no header.
        options.clear();
    }
    // --frames 6 matches the six pictures written and --grid 2 gives the four panes checked below;
    // stderr is thrown away, so only the exit status and the screenshot are judged.
    const std::string command = std::string(XA_PREVIEW_DEMO) + " " + GetParam().output + options +
                                " --fps 60 --grid 2 --frames 6 --screenshot '" + dir.File("wall.ppm") + "' '" + input +
                                "' 2>/dev/null";
    ASSERT_EQ(xatest::RunCommand(command), 0);
    const Ppm shown = ReadPpm(dir.File("wall.ppm"));
    ASSERT_EQ(shown.width, 2 * kWidth);
    ASSERT_EQ(shown.height, 2 * kHeight);
    const auto expected = xatest::FfmpegRgb24(last, kWidth, kHeight);
    // Pane p starts at column (p % 2) * 320 and row (p / 2) * 240; e.g. pane 3 starts at (320,
    // 240). MaxDifference's result for each pane against ffmpeg's RGB must be at most 2.
    for (int pane = 0; pane < 4; ++pane) {
        SCOPED_TRACE(pane);
        EXPECT_LE(xatest::MaxDifference(expected, kWidth, 0, 0, kWidth, kHeight, (pane % 2) * kWidth,
                                        (pane / 2) * kHeight, [&](int x, int y) { return shown.At(x, y); }),
                  2);
    }
}

// Both output paths (the default one and --opengl) are crossed with both input kinds, giving four
// cases named after Case::name.
INSTANTIATE_TEST_SUITE_P(Inputs, PreviewDemoTest,
                         ::testing::Values(Case{"RawXaRenderer", "", false}, Case{"RawOpenGL", "--opengl", false},
                                           Case{"H264XaRenderer", "", true}, Case{"H264OpenGL", "--opengl", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Status 2 goes with a usage error (a zero width), and status 1 with failures at run time: a
// missing file, a file with no video, and an X display that cannot be opened. 2>&1 puts the
// messages into output so they can be searched.
TEST(PreviewDemo, BadUseGivesClearErrors)
{
    xatest::TempDir dir;
    const std::string demo = XA_PREVIEW_DEMO;
    std::string output;
    EXPECT_EQ(xatest::RunCommand(demo + " --size 0x240 - 2>&1", &output), 2);
    EXPECT_NE(output.find("usage: preview_demo"), std::string::npos);
    EXPECT_EQ(xatest::RunCommand(demo + " --size 320x240 '" + dir.File("missing.yuv") + "' 2>&1", &output), 1);
    EXPECT_NE(output.find("cannot read"), std::string::npos);
    output.clear();
    xatest::WriteFile(dir.File("text.txt"), "no video here");
    EXPECT_EQ(xatest::RunCommand(demo + " '" + dir.File("text.txt") + "' 2>&1", &output), 1);
    EXPECT_NE(output.find("preview_demo:"), std::string::npos) << output;
    output.clear();
    // Display :1999 is one this test expects to have no X server. stdin is /dev/null so '-' reads
    // nothing, and the message must name the display.
    EXPECT_EQ(xatest::RunCommand("DISPLAY=:1999 " + demo + " --size 320x240 - </dev/null 2>&1", &output), 1);
    EXPECT_NE(output.find("cannot open X display :1999"), std::string::npos) << output;
}

} // namespace

namespace {

// --tvout: output 0 record 0 of a 2 x 2 TV-out layout over the demo's 2 x 2
// grid: each quarter is ffmpeg's scale of the last picture.
TEST(PreviewDemoTVOut, WritesOutputZeroRecordZero)
{
    xatest::TempDir dir;
    std::string stream;
    std::vector<uint8_t> last;
    for (int frame = 0; frame < 4; ++frame) {
        // Four frames with third arguments 5 to 8; last.yuv below holds only the fourth, as
        // ffmpeg's input for the reference scale.
        last = xatest::MakeSmoothI420(kWidth, kHeight, 5 + frame);
        stream.append(last.begin(), last.end());
    }
    const std::string raw = dir.File("stream.yuv");
    xatest::WriteFile(raw, stream);
    xatest::WriteFile(dir.File("last.yuv"), std::string(last.begin(), last.end()));
    // --tvout 1 400x300 FILE writes a single 400 x 300 I420 picture, and the four panes of the 2 x
    // 2 grid are expected in its 200 x 150 quarters.
    ASSERT_EQ(xatest::RunCommand(std::string(XA_PREVIEW_DEMO) + " --size 320x240 --fps 60 --grid 2 --frames 4" +
                                 " --tvout 1 400x300 '" + dir.File("tvout.yuv") + "' '" + raw + "' 2>/dev/null"),
              0);
    const std::string tvout = xatest::ReadFile(dir.File("tvout.yuv"));
    // 400*300*3/2 = 180000 bytes: a Y plane of 120000 and two chroma planes of 30000 each, which
    // is where the offsets in the loop below come from.
    ASSERT_EQ(tvout.size(), 400u * 300u * 3u / 2u);
    std::string cell;
    // ffmpeg's fast_bilinear scale of the last picture to 200 x 150 is the expected content of one
    // quarter.
    ASSERT_EQ(xatest::RunCommand("ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 320x240 -i '" + dir.File("last.yuv") +
                                     "' -vf scale=200:150:flags=fast_bilinear -f rawvideo -pix_fmt yuv420p -",
                                 &cell),
              0);
    // 200*150 + 2*100*75 = 45000 bytes: Y at 0, U at 30000, V at 37500.
    ASSERT_EQ(cell.size(), 200u * 150u + 2u * 100u * 75u);
    int worst = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Quarter q's luma origin is ((q % 2) * 200, (q / 2) * 150), and the chroma origin is half
        // of each; e.g. quarter 3 starts at (200, 150) in Y and at (100, 75) in V.
        const int x = (quarter % 2) * 200, y = (quarter / 2) * 150;
        for (int row = 0; row < 150; ++row)
            for (int col = 0; col < 200; ++col)
                worst = std::max(worst, std::abs(int(uint8_t(cell[size_t(row) * 200 + col])) -
                                                 int(uint8_t(tvout[size_t(y + row) * 400 + x + col]))));
        // V plane: after U, (W + 1) / 2 a row.
        for (int row = 0; row < 75; ++row)
            for (int col = 0; col < 100; ++col)
                worst = std::max(worst,
                                 std::abs(int(uint8_t(cell[30000 + 7500 + size_t(row) * 100 + col])) -
                                          int(uint8_t(tvout[120000 + 30000 + size_t(y / 2 + row) * 200 + x / 2 + col]))));
    }
    // The largest difference seen in the Y and V samples of all four quarters may be at most 1.
    EXPECT_LE(worst, 1);
}

} // namespace
