// The picture scaler binding against ffmpeg's scale filter, and when it sets
// the library up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "common/Swscale.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::ShellQuote;

// The picture is written as src_WxH.yuv, and FfmpegScaled reads that same name back, so this must
// run first for each source size.
std::string SourcePicture(const xatest::TempDir& dir, int w, int h)
{
    const std::string path = dir.File("src_" + std::to_string(w) + "x" + std::to_string(h) + ".yuv");
    EXPECT_TRUE(xatest::RunFfmpeg("-f lavfi -i testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h) +
                                  " -frames:v 1 -pix_fmt yuv420p -f rawvideo " + ShellQuote(path)));
    return xatest::ReadFile(path);
}

std::string FfmpegScaled(const xatest::TempDir& dir, int sw, int sh, int dw, int dh, const std::string& flags)
{
    const std::string source = dir.File("src_" + std::to_string(sw) + "x" + std::to_string(sh) + ".yuv");
    std::string out;
    // With "-" as the output, ffmpeg writes the raw scaled picture to its standard output, which
    // is collected into out.
    EXPECT_TRUE(xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + std::to_string(sw) + "x" + std::to_string(sh) +
                                      " -i " + ShellQuote(source) + " -vf scale=" + std::to_string(dw) + ":" +
                                      std::to_string(dh) + ":flags=" + flags + " -f rawvideo -pix_fmt yuv420p -",
                                  &out));
    return out;
}

// U and V planes exchanged, for the scaler's chroma-swap form.
std::string SwapChroma(const std::string& picture, int w, int h)
{
    const I420Layout l = I420LayoutOf(w, h);
    // The result is the luma, then the second chroma plane, then the first.
    return picture.substr(0, l.lumaSize) + picture.substr(l.lumaSize + l.chromaSize, l.chromaSize) +
           picture.substr(l.lumaSize, l.chromaSize);
}

TEST(Swscale, OutputEqualsFfmpegScaleFilter)
{
    struct Case {
        int sw, sh, dw, dh;
        const char* flags; // what the binding must pick for this source
        bool swapChroma;
    };
    // Each case's expected flags follow the source size. At 800 pixels wide or more the binding
    // picks area, and below that it picks fast bilinear, as the set-up test further down also
    // shows.
    const Case cases[] = {
        {1280, 720, 640, 360, "area", false},
        {800, 450, 321, 181, "area", false},
        {640, 480, 352, 288, "fast_bilinear", false},
        {352, 288, 704, 576, "fast_bilinear", true},
    };
    xatest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const std::string source = SourcePicture(dir, c.sw, c.sh);
        const std::string expected = FfmpegScaled(dir, c.sw, c.sh, c.dw, c.dh, c.flags);
        // This guards that ffmpeg produced exactly one picture of the destination size before any
        // bytes are compared.
        ASSERT_EQ(expected.size(), GetI420BufferSize(c.dw, c.dh));
        // The chroma-swapping scaler gets U and V exchanged, yet its output must still equal
        // ffmpeg's output from the unexchanged source.
        const std::string input = c.swapChroma ? SwapChroma(source, c.sw, c.sh) : source;
        std::string scaled(GetI420BufferSize(c.dw, c.dh), '\0');
        Cswscale scaler(c.swapChroma);
        ASSERT_EQ(scaler.Scale(reinterpret_cast<const uint8_t*>(input.data()), c.sw, c.sh,
                               reinterpret_cast<uint8_t*>(scaled.data()), c.dw, c.dh),
                  1);
        EXPECT_EQ(scaler.SetupFlags(), std::string(c.flags) == "area" ? Cswscale::kAreaFlags
                                                                       : Cswscale::kFastBilinearFlags);
        EXPECT_TRUE(scaled == expected);
    }
}

TEST(Swscale, SetsUpOnlyWhenASizeChanges)
{
    const int sw = 64, sh = 48;
    // The output is sized for 64x48, which is large enough for every destination size used here.
    std::vector<uint8_t> source(GetI420BufferSize(sw, sh), 0x40), out(GetI420BufferSize(64, 48));
    Cswscale scaler(false);
    EXPECT_EQ(scaler.Scale(source.data(), sw, sh, out.data(), 32, 24), 1);
    EXPECT_EQ(scaler.Scale(source.data(), sw, sh, out.data(), 32, 24), 1);
    // Two calls with the same sizes set up only once.
    EXPECT_EQ(scaler.SetupCount(), 1);
    // Storing and TV-out on one channel alternate between two sizes.
    EXPECT_EQ(scaler.Scale(source.data(), sw, sh, out.data(), 16, 12), 1);
    EXPECT_EQ(scaler.Scale(source.data(), sw, sh, out.data(), 32, 24), 1);
    // Going to 16x12 and back to 32x24 sets up on each change, so the count is 3.
    EXPECT_EQ(scaler.SetupCount(), 3);
    // Flags follow the source: 800 wide is large, 799 x 599 is not.
    std::vector<uint8_t> large(GetI420BufferSize(800, 600));
    EXPECT_EQ(scaler.Scale(large.data(), 800, 450, out.data(), 64, 48), 1);
    EXPECT_EQ(scaler.SetupFlags(), Cswscale::kAreaFlags);
    EXPECT_EQ(scaler.Scale(large.data(), 799, 599, out.data(), 64, 48), 1);
    EXPECT_EQ(scaler.SetupFlags(), Cswscale::kFastBilinearFlags);
}

TEST(Swscale, EqualSizesCopyAfterSettingUp)
{
    // Luma is 7*5 = 35 bytes and each chroma plane is 4*3 = 12 bytes, so the total is 59.
    const int w = 7, h = 5; // odd: chroma planes of 4 x 3
    const I420Layout l = I420LayoutOf(w, h);
    std::vector<uint8_t> source(l.total);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    for (bool swap : {false, true}) {
        Cswscale scaler(swap);
        // Four extra 0xEE bytes show that nothing is written past the picture.
        std::vector<uint8_t> out(l.total + 4, 0xEE);
        // Equal sizes return 0 rather than 1, yet still count as one set-up.
        EXPECT_EQ(scaler.Scale(source.data(), w, h, out.data(), w, h), 0);
        EXPECT_EQ(scaler.SetupCount(), 1);
        std::vector<uint8_t> expected(source);
        // In the swapped form the expected picture has its two chroma blocks exchanged.
        if (swap)
            std::swap_ranges(expected.begin() + l.lumaSize, expected.begin() + l.lumaSize + l.chromaSize,
                             expected.begin() + l.lumaSize + l.chromaSize);
        expected.resize(l.total + 4, 0xEE);
        EXPECT_EQ(out, expected) << "swap " << swap;
    }
}

TEST(Swscale, RefusedSetupsAndMissingLibraryLeaveTheDestination)
{
    std::vector<uint8_t> source(GetI420BufferSize(64, 48), 0x40), out(64, 0xEE);
    Cswscale scaler(false);
    // A zero destination width, a destination width of 16385 and a negative source width are each
    // refused with -1.
    EXPECT_EQ(scaler.Scale(source.data(), 64, 48, out.data(), 0, 24), -1);
    EXPECT_EQ(scaler.Scale(source.data(), 64, 48, out.data(), 16385, 24), -1);
    EXPECT_EQ(scaler.Scale(source.data(), -64, 48, out.data(), 64, 48), -1);
    // A refused set-up is tried again on the next call.
    EXPECT_EQ(scaler.Scale(source.data(), 64, 48, out.data(), 0, 24), -1);
    // Each refused attempt counts, including the repeat, because a refusal is not remembered.
    EXPECT_EQ(scaler.SetupCount(), 4);

    // A scaler library that cannot be loaded makes Scale return -1 without attempting any set-up.
    Cswscale missing(false, "no_such_scaler.dll");
    EXPECT_EQ(missing.Scale(source.data(), 64, 48, out.data(), 4, 4), -1);
    EXPECT_EQ(missing.SetupCount(), 0);
    // Even after all these refusals, the 64-byte output still holds only its 0xEE fill.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
}

} // namespace
