// One 1920x1080 YV12 picture into a pane of a 2 x 2 wall (959 x 539) and of a
// 4 x 4 wall (479 x 269), one thread: the pane scaler as the software device
// uses it, and libswscale's bilinear route to 4:4:4 followed by the device's
// conversion (what the pane scaler does for other sizes).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

#include "renderer/PaneScaler.h"
#include "renderer/SurfaceCopiers.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Picture {
    std::vector<uint8_t> bytes;
    xarender::SurfaceView view;
};

Picture MakePicture()
{
    Picture picture;
    const int chromaPitch = kWidth / 2;
    picture.bytes.resize(size_t(kWidth) * kHeight * 3 / 2);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = uint8_t(i * 7 + i / kWidth);
    picture.view.bits = picture.bytes.data();
    picture.view.pitch = kWidth;
    picture.view.width = kWidth;
    picture.view.height = kHeight;
    picture.view.format = xarender::kFormatYV12;
    picture.view.v = picture.bytes.data() + size_t(kWidth) * kHeight;
    picture.view.u = picture.view.v + size_t(chromaPitch) * (kHeight / 2);
    picture.view.chromaPitch = chromaPitch;
    return picture;
}

// state.range(0): the pane's width (959 or 479), its height follows.
int PaneHeight(int width) { return width > 900 ? 539 : 269; }

void PaneScaler(benchmark::State& state)
{
    const Picture picture = MakePicture();
    const int width = int(state.range(0));
    xarender::CPaneScaler scaler;
    for (auto _ : state)
        scaler.Scale(picture.view, xarender::DeviceRect{0, 0, kWidth, kHeight}, width, PaneHeight(width), true);
}

void SwscaleTo444(benchmark::State& state)
{
    const Picture picture = MakePicture();
    const int width = int(state.range(0)) + 1;
    const int height = PaneHeight(width);
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV444P,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int stride = (width + 63) / 64 * 64;
    std::vector<uint8_t> planes(size_t(stride) * height * 3);
    std::vector<uint32_t> pane(size_t(width) * height);
    uint8_t* destination[4] = {planes.data(), planes.data() + size_t(stride) * height,
                               planes.data() + 2 * size_t(stride) * height, nullptr};
    const int strides[4] = {stride, stride, stride, 0};
    const uint8_t* source[4] = {picture.view.bits, picture.view.u, picture.view.v, nullptr};
    const int sourceStrides[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    for (auto _ : state) {
        sws_scale(context, source, sourceStrides, 0, kHeight, destination, strides);
        for (int row = 0; row < height; ++row)
            xarender::YuvRowToRgb32(destination[0] + size_t(row) * stride, destination[1] + size_t(row) * stride,
                                    destination[2] + size_t(row) * stride, pane.data() + size_t(row) * width,
                                    width - 1);
    }
    sws_freeContext(context);
}

} // namespace

BENCHMARK(PaneScaler)->Arg(959)->Arg(479)->Unit(benchmark::kMicrosecond);
BENCHMARK(SwscaleTo444)->Arg(959)->Arg(479)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
