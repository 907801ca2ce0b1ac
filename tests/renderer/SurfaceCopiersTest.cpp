/*
 * Checks the renderer's surface copiers three ways. The row conversion is compared with the scalar
 * YuvToRgb formula for every Y, U and V. Every surface format goes through a device's LockRect,
 * copier, UnlockRect, StretchRect and Present, and what is shown is compared with ffmpeg's RGB.
 * The YV12 copier's byte layout is checked directly. Each test builds its own inputs and device,
 * so nothing is shared between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "renderer/SoftwareRenderSystem.h"
#include "renderer/SurfaceCopiers.h"
#include "tests/support/YuvOracle.h"

namespace {

// The row conversion gives YuvToRgb's value for every Y, U, V, at every
// place of a row (the vector part and the rest).
TEST(SurfaceCopiers, RowConversionEqualsTheFormulaForEverySample)
{
    // 256 columns let Y run through all its values once, and the extra 7 make the row a length
    // that is not a round block.
    constexpr int kWidth = 256 + 7;
    std::vector<uint8_t> y(kWidth), u(kWidth), v(kWidth);
    std::vector<uint32_t> out(kWidth);
    int wrong = 0;
    for (int cu = 0; cu < 256; ++cu) {
        for (int cv = 0; cv < 256; ++cv) {
            for (int x = 0; x < kWidth; ++x) {
                y[x] = static_cast<uint8_t>(x);
                // For columns 256 and up, U is one higher, so it wraps to 0 when cu is 255.
                u[x] = static_cast<uint8_t>(cu + x / 256);
                v[x] = static_cast<uint8_t>(cv);
            }
            xarender::YuvRowToRgb32(y.data(), u.data(), v.data(), out.data(), kWidth);
            for (int x = 0; x < kWidth; ++x) {
                const xarender::Rgb rgb = xarender::YuvToRgb(y[x], u[x], v[x]);
                // The formula's colour, packed as opaque 0xAARRGGBB, which is the layout the row
                // conversion writes.
                const uint32_t expected = 0xff000000u | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b;
                // Only the first five mismatches are reported, but wrong still counts them all for
                // the final check.
                if (out[x] != expected && ++wrong <= 5)
                    ADD_FAILURE() << "Y " << int(y[x]) << " U " << int(u[x]) << " V " << int(v[x]) << ": " << std::hex
                                  << out[x] << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Each surface writer, stretched 1:1 by the software device and read back,
// gives ffmpeg's picture; odd sizes use the same I420 layout (chroma rounded
// up) as everything else.
TEST(SurfaceCopiers, EveryFormatRoundTripsToFfmpegsConversion)
{
    struct Size {
        int width, height;
    } sizes[] = {{320, 240}, {321, 241}, {7, 5}};
    for (int index = 0; index < xarender::kSurfaceFormatCount; ++index) {
        const xarender::SurfaceFormatEntry& entry = xarender::SurfaceFormatAt(index);
        for (const Size& size : sizes) {
            SCOPED_TRACE("format " + std::to_string(entry.format) + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            const auto picture = xatest::MakeSmoothI420(size.width, size.height, index);
            const auto expected = xatest::FfmpegRgb24(picture, size.width, size.height);
            ASSERT_FALSE(expected.empty());
            xarender::PresentParameters parameters;
            parameters.backBufferWidth = size.width;
            parameters.backBufferHeight = size.height;
            xarender::CSoftwareDevice device(nullptr, parameters);
            std::unique_ptr<xarender::IRenderSurface> surface;
            ASSERT_EQ(device.CreateOffscreenPlainSurface(size.width, size.height, entry.format, 0, &surface),
                      xarender::kOk);
            xarender::LockedRect locked;
            ASSERT_EQ(surface->LockRect(&locked, xarender::kLockDiscard), xarender::kOk);
            entry.copier(picture.data(), size.width, size.height, locked.bits, locked.pitch);
            ASSERT_EQ(surface->UnlockRect(), xarender::kOk);
            ASSERT_EQ(device.StretchRect(surface.get(), nullptr, nullptr, xarender::kFilterLinear), xarender::kOk);
            ASSERT_EQ(device.Present(), xarender::kOk);
            QImage shown;
            ASSERT_EQ(device.GetFrontBufferData(&shown), xarender::kOk);
            // The shown picture may differ from ffmpeg's by at most 2 per channel.
            EXPECT_LE(xatest::MaxDifference(expected, size.width, 0, 0, size.width, size.height, 0, 0,
                                            [&](int x, int y) { return shown.pixel(x, y) & 0xffffffu; }),
                      2);
        }
    }
}

TEST(SurfaceCopiers, Yv12RowTailsAreFilledAndPlanesSitAtThePitch)
{
    const int width = 5, height = 3;
    // A 5 x 3 I420 picture holds 15 luma bytes, then U and V planes of 3 x 2 each, so U starts at
    // source offset 15 and V at 21.
    std::vector<uint8_t> picture(width * height + 2 * 3 * 2);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(10 + i);
    const int pitch = 8;
    // The 0xEE fill exposes any byte the copier skips, and the chroma pitch is half of 8.
    std::vector<uint8_t> bits(pitch * height + 2 * 4 * 2, 0xEE);
    xarender::CopyI420ToYV12(picture.data(), width, height, bits.data(), pitch);
    EXPECT_EQ(bits[0], 10);
    EXPECT_EQ(bits[4], 14);
    EXPECT_EQ(bits[5], 0) << "luma tail up to the pitch is 0";
    // Luma row 1 starts at the pitch with source byte 5.
    EXPECT_EQ(bits[pitch], 15);
    // V (source offset 15 + 6 = 21) first at height x pitch, rows of 4 bytes.
    EXPECT_EQ(bits[24], 10 + 21);
    EXPECT_EQ(bits[24 + 3], 128) << "chroma tail is 128";
    // The second V row starts 4 bytes on, at source offset 21 + 3.
    EXPECT_EQ(bits[24 + 4], 10 + 24);
    // Then U at height x pitch + 4 x 2.
    EXPECT_EQ(bits[32], 10 + 15);
    // This is U row 1, column 2, at source offset 15 + 3 + 2.
    EXPECT_EQ(bits[32 + 6], 10 + 20);
}

} // namespace
