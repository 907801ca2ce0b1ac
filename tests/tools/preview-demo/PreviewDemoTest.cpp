#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/YuvOracle.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Ppm {
    int width = 0;
    int height = 0;
    std::string rgb;
    uint32_t At(int x, int y) const
    {
        const size_t at = (size_t(y) * width + x) * 3;
        return (uint32_t(uint8_t(rgb[at])) << 16) | (uint32_t(uint8_t(rgb[at + 1])) << 8) | uint8_t(rgb[at + 2]);
    }
};

Ppm ReadPpm(const std::string& path)
{
    const std::string bytes = xatest::ReadFile(path);
    Ppm ppm;
    int maxValue = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &ppm.width, &ppm.height, &maxValue, &consumed) != 3)
        return {};
    ppm.rgb = bytes.substr(size_t(consumed) + 1);
    return ppm;
}

class PreviewDemoTest : public ::testing::TestWithParam<const char*> {};

// Six pictures through the demo into a 2 x 2 wall: every pane shows the last
// one as ffmpeg converts it.
TEST_P(PreviewDemoTest, WallShowsTheLastPictureOfTheStream)
{
    xatest::TempDir dir;
    std::string stream;
    std::vector<uint8_t> last;
    for (int frame = 0; frame < 6; ++frame) {
        last = xatest::MakeSmoothI420(kWidth, kHeight, frame * 3);
        ASSERT_FALSE(last.empty());
        stream.append(last.begin(), last.end());
    }
    xatest::WriteFile(dir.File("stream.yuv"), stream);
    const std::string command = std::string(XA_PREVIEW_DEMO) + " " + GetParam() +
                                " --size 320x240 --fps 60 --grid 2 --frames 6 --screenshot '" + dir.File("wall.ppm") +
                                "' '" + dir.File("stream.yuv") + "' 2>/dev/null";
    ASSERT_EQ(xatest::RunCommand(command), 0);
    const Ppm shown = ReadPpm(dir.File("wall.ppm"));
    ASSERT_EQ(shown.width, 2 * kWidth);
    ASSERT_EQ(shown.height, 2 * kHeight);
    const auto expected = xatest::FfmpegRgb24(last, kWidth, kHeight);
    for (int pane = 0; pane < 4; ++pane) {
        SCOPED_TRACE(pane);
        EXPECT_LE(xatest::MaxDifference(expected, kWidth, 0, 0, kWidth, kHeight, (pane % 2) * kWidth,
                                        (pane / 2) * kHeight, [&](int x, int y) { return shown.At(x, y); }),
                  2);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PreviewDemoTest, ::testing::Values("", "--opengl"),
                         [](const auto& info) { return std::string(*info.param ? "OpenGL" : "XaRenderer"); });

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
    EXPECT_EQ(xatest::RunCommand("DISPLAY=:1999 " + demo + " --size 320x240 - </dev/null 2>&1", &output), 1);
    EXPECT_NE(output.find("cannot open X display :1999"), std::string::npos) << output;
}

} // namespace
