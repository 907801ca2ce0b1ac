// The wall's pane scaler for pictures two to eight times as wide as the
// pane, against ffmpeg's bilinear scaling to 4:4:4 (the filter of the
// general path).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/EvenRatioScaler.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace {

// Formats a size as ffmpeg's -s argument and as trace text, e.g. 1920x1080.
std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// A 4:2:0 picture of noise over ramps: any wrong weight or row shows.
std::string NoisyI420(int width, int height)
{
    const size_t luma = size_t(width) * height;
    // Chroma planes are half size, rounded up: 642x361 gives 321x181.
    const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
    // Y, U and V are packed back to back, the layout ffmpeg reads as raw yuv420p.
    std::string picture(luma + 2 * chroma, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < picture.size(); ++i) {
        // A fixed seed and a linear congruential step make every run produce the same picture.
        state = state * 1664525u + 1013904223u;
        // Luma ramps by column from 0 toward 200; chroma bytes step through 60..156 with their
        // index.
        const int ramp = i < luma ? int(i % size_t(width)) * 200 / width : 60 + int(i % 97);
        // The top six bits add -32..31 of noise, and samples whose bits from 20 upward are a
        // multiple of seven get a further 90, before clamping to a byte.
        picture[i] = char(std::clamp(ramp + int(state >> 26) - 32 + ((state >> 20) % 7 == 0 ? 90 : 0), 0, 255));
    }
    return picture;
}

TEST(EvenRatioScaler, StaysWithinOneStepOfFfmpegsBilinear444)
{
    // Odd targets (539, 269, 91, 181), odd sources and a target taller than its source (64x40 to
    // 32x100) must all be accepted and scaled.
    struct Case {
        int width, height, toWidth, toHeight;
    } cases[] = {
        {1920, 1080, 960, 539}, {1920, 1080, 960, 540}, {1920, 1080, 480, 269}, {1920, 1080, 480, 270},
        {640, 360, 320, 180},   {640, 362, 160, 91},    {642, 361, 321, 181},   {64, 40, 32, 100},
        {64, 40, 16, 9},
    };
    xatest::TempDir dir;
    xarender::CEvenRatioScaler scaler;
    for (const Case& c : cases) {
        SCOPED_TRACE(Size(c.width, c.height) + " to " + Size(c.toWidth, c.toHeight));
        // Handles must accept each pair, or the case stops before scaling.
        ASSERT_TRUE(xarender::CEvenRatioScaler::Handles(c.width, c.height, c.toWidth, c.toHeight));
        const std::string picture = NoisyI420(c.width, c.height);
        const std::string in = dir.File("in.yuv");
        xatest::WriteFile(in, picture);
        std::string expected;
        // ffmpeg reads the packed file as yuv420p and writes yuv444p to its standard output, which
        // RunFfmpeg gathers into expected.
        ASSERT_TRUE(xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + Size(c.width, c.height) + " -i " +
                                          xatest::ShellQuote(in) + " -vf scale=" + std::to_string(c.toWidth) + ":" +
                                          std::to_string(c.toHeight) +
                                          ":flags=bilinear -f rawvideo -pix_fmt yuv444p -",
                                      &expected));
        const size_t plane = size_t(c.toWidth) * c.toHeight;
        // The output is three full planes of toWidth x toHeight; any other size means ffmpeg
        // produced nothing usable.
        ASSERT_EQ(expected.size(), 3 * plane);

        const auto* bytes = reinterpret_cast<const uint8_t*>(picture.data());
        const int chromaWidth = (c.width + 1) / 2;
        const size_t luma = size_t(c.width) * c.height;
        // Plane pointers into the packed buffer, then each plane's row length in bytes, then the
        // picture size.
        const xarender::CEvenRatioScaler::Source source{
            {bytes, bytes + luma, bytes + luma + size_t(chromaWidth) * ((c.height + 1) / 2)},
            {c.width, chromaWidth, chromaWidth},
            c.width,
            c.height};
        std::vector<uint8_t> got(3 * plane);
        // The three output planes share one buffer in the order yuv444p uses, so bytes compare
        // index by index; the last argument is each output row's length.
        uint8_t* const planes[3] = {got.data(), got.data() + plane, got.data() + 2 * plane};
        scaler.ScaleToYuv444(source, c.toWidth, c.toHeight, planes, c.toWidth);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(uint8_t(expected[i]))));
        // One step of slack allows rounding to differ from ffmpeg's.
        EXPECT_LE(worst, 1);
    }
}


// ffmpeg's bilinear 4:4:4 picture of `picture` at toWidth x toHeight.
std::string FfmpegBilinear444(const std::string& picture, int width, int height, int toWidth, int toHeight)
{
    // Each call makes its own temporary directory for the input file.
    xatest::TempDir dir;
    const std::string in = dir.File("in.yuv");
    xatest::WriteFile(in, picture);
    std::string expected;
    if (!xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + Size(width, height) + " -i " +
                               xatest::ShellQuote(in) + " -vf scale=" + std::to_string(toWidth) + ":" +
                               std::to_string(toHeight) + ":flags=bilinear -f rawvideo -pix_fmt yuv444p -",
                           &expected))
        return {};
    return expected;
}

// The scaler's 4:4:4 picture of a packed I420 picture.
std::vector<uint8_t> Scaled444(xarender::CEvenRatioScaler& scaler, const std::string& picture, int width, int height,
                               int toWidth, int toHeight)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.data());
    const int chromaWidth = (width + 1) / 2;
    const size_t luma = size_t(width) * height;
    // The same packing as the first test: Y, then U, then V, with half-width chroma rows.
    const xarender::CEvenRatioScaler::Source source{
        {bytes, bytes + luma, bytes + luma + size_t(chromaWidth) * ((height + 1) / 2)},
        {width, chromaWidth, chromaWidth},
        width,
        height};
    const size_t plane = size_t(toWidth) * toHeight;
    std::vector<uint8_t> got(3 * plane);
    uint8_t* const planes[3] = {got.data(), got.data() + plane, got.data() + 2 * plane};
    // The output planes are packed with rows of exactly toWidth bytes.
    scaler.ScaleToYuv444(source, toWidth, toHeight, planes, toWidth);
    return got;
}

// The panes of an 8 x 8 wall of 1080p, 720p and 360p pictures, and other
// ratios that have no fixed weights, with the widest instructions, with AVX2
// at most and with SSE2 alone: every sample within one step of ffmpeg's.
TEST(EvenRatioScaler, OtherRatiosStayWithinOneStepOfFfmpegsBilinear444)
{
    struct Case {
        int width, height, toWidth, toHeight;
    } cases[] = {
        {1280, 720, 240, 135}, {640, 360, 240, 135}, {1920, 1080, 240, 135}, {1280, 720, 426, 240},
        {642, 362, 300, 160},  {2560, 1440, 320, 180}, {1281, 721, 240, 135}, {640, 360, 214, 120},
    };
    // Each form builds its own scaler, so the same picture is scaled once per instruction set.
    const xarender::CEvenRatioScaler::Instructions forms[] = {xarender::CEvenRatioScaler::Instructions::Widest,
                                                             xarender::CEvenRatioScaler::Instructions::Avx2,
                                                             xarender::CEvenRatioScaler::Instructions::Sse2};
    for (const Case& c : cases) {
        SCOPED_TRACE(Size(c.width, c.height) + " to " + Size(c.toWidth, c.toHeight));
        ASSERT_TRUE(xarender::CEvenRatioScaler::Handles(c.width, c.height, c.toWidth, c.toHeight));
        const std::string picture = NoisyI420(c.width, c.height);
        const std::string expected = FfmpegBilinear444(picture, c.width, c.height, c.toWidth, c.toHeight);
        // ffmpeg's picture is made once per case and shared by all three forms.
        ASSERT_EQ(expected.size(), 3 * size_t(c.toWidth) * c.toHeight);
        // Holds the first form's output; later forms must match it byte for byte.
        std::vector<uint8_t> first;
        for (const auto form : forms) {
            SCOPED_TRACE(form == xarender::CEvenRatioScaler::Instructions::Sse2   ? "SSE2"
                         : form == xarender::CEvenRatioScaler::Instructions::Avx2 ? "AVX2"
                                                                                  : "widest");
            xarender::CEvenRatioScaler scaler(form);
            const std::vector<uint8_t> got = Scaled444(scaler, picture, c.width, c.height, c.toWidth, c.toHeight);
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i)
                worst = std::max(worst, std::abs(int(got[i]) - int(uint8_t(expected[i]))));
            EXPECT_LE(worst, 1);
            // Every form sums the same integers: the same picture exactly.
            if (first.empty())
                first = got;
            EXPECT_EQ(got, first);
        }
    }
}

} // namespace
