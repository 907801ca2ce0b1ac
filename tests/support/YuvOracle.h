#pragma once
// Test pictures made by ffmpeg and ffmpeg's own conversion of them to RGB,
// the oracle the outputs are compared with.
#include <cstdint>
#include <string>
#include <vector>

namespace xatest {

// A smooth I420 picture (luma ramps, slowly turning chroma), so that the
// outputs' chroma filtering and ffmpeg's differ by less than one step; the
// seed shifts the pattern so that pictures can be told apart.
std::vector<uint8_t> MakeSmoothI420(int width, int height, int seed = 0);

// A picture of four flat quadrants (top left, top right, bottom left,
// bottom right) in the given Y, U, V values: shows where zoom and position
// put each part.
struct Yuv {
    uint8_t y, u, v;
};
std::vector<uint8_t> MakeQuadrantsI420(int width, int height, const Yuv colours[4]);

// ffmpeg's BT.601 video-range conversion to rgb24 of an I420 picture
// (3 bytes a pixel); empty when ffmpeg failed.
std::vector<uint8_t> FfmpegRgb24(const std::vector<uint8_t>& i420, int width, int height);

// ffmpeg's bilinear scaling of an I420 picture to another size, converted as
// FfmpegRgb24 does.
std::vector<uint8_t> FfmpegScaledRgb24(const std::vector<uint8_t>& i420, int width, int height, int toWidth,
                                       int toHeight);

// The largest per-channel difference between a region of `rgb24` (ffmpeg's
// picture of picWidth pixels a row) and what a grabbed window shows at
// (left, top): `pixel(x, y)` returns 0x00RRGGBB of the window.
template <typename PixelAt>
int MaxDifference(const std::vector<uint8_t>& rgb24, int picWidth, int fromX, int fromY, int width, int height,
                  int left, int top, PixelAt pixel)
{
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* expected = &rgb24[(size_t(fromY + y) * picWidth + fromX + x) * 3];
            const uint32_t got = pixel(left + x, top + y);
            const int channels[3] = {int(got >> 16) & 0xff, int(got >> 8) & 0xff, int(got) & 0xff};
            for (int c = 0; c < 3; ++c) {
                const int difference = channels[c] > expected[c] ? channels[c] - expected[c] : expected[c] - channels[c];
                worst = difference > worst ? difference : worst;
            }
        }
    }
    return worst;
}

} // namespace xatest
