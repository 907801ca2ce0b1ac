// One YV12 picture scaled into a wall's pane, one thread: the pane scaler as
// the software device uses it, and libswscale's bilinear route to 4:4:4
// followed by the device's conversion (what the pane scaler did before for
// every size it has no filter of its own for). The panes: 1080p in a 2 x 2
// wall (959 x 539) and a 4 x 4 wall (479 x 269), and 1080p, 720p and 360p
// in an 8 x 8 wall (240 x 135), all on a 1920 x 1080 screen. EvenRatioForms
// scales the 8 x 8 wall's panes with each form of the even-ratio scaler's
// sums (0 the widest the processor has, 1 AVX2 at most, 2 SSE2 alone).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

#include "renderer/EvenRatioScaler.h"
#include "renderer/PaneScaler.h"
#include "renderer/SurfaceCopiers.h"

namespace {

struct Picture {
    std::vector<uint8_t> bytes;
    xarender::SurfaceView view;
};

// A 16:9 picture of that height.
Picture MakePicture(int height)
{
    const int width = height * 16 / 9;
    Picture picture;
    const int chromaPitch = width / 2;
    picture.bytes.resize(size_t(width) * height * 3 / 2);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = uint8_t(i * 7 + i / width);
    picture.view.bits = picture.bytes.data();
    picture.view.pitch = width;
    picture.view.width = width;
    picture.view.height = height;
    picture.view.format = xarender::kFormatYV12;
    picture.view.v = picture.bytes.data() + size_t(width) * height;
    picture.view.u = picture.view.v + size_t(chromaPitch) * (height / 2);
    picture.view.chromaPitch = chromaPitch;
    return picture;
}

// state.range: the picture's height, the pane's width and height.
void PaneScaler(benchmark::State& state)
{
    const Picture picture = MakePicture(int(state.range(0)));
    const xarender::DeviceRect from{0, 0, picture.view.width, picture.view.height};
    xarender::CPaneScaler scaler;
    for (auto _ : state)
        scaler.Scale(picture.view, from, int(state.range(1)), int(state.range(2)), true);
}

void SwscaleTo444(benchmark::State& state)
{
    const Picture picture = MakePicture(int(state.range(0)));
    const int sourceWidth = picture.view.width;
    const int sourceHeight = picture.view.height;
    // libswscale at an odd width is slow: one column more, as the scaler did.
    const int width = int(state.range(1)) + int(state.range(1)) % 2;
    const int height = int(state.range(2));
    SwsContext* context = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, width, height,
                                         AV_PIX_FMT_YUV444P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int stride = (width + 63) / 64 * 64;
    std::vector<uint8_t> planes(size_t(stride) * height * 3);
    std::vector<uint32_t> pane(size_t(width) * height);
    uint8_t* destination[4] = {planes.data(), planes.data() + size_t(stride) * height,
                               planes.data() + 2 * size_t(stride) * height, nullptr};
    const int strides[4] = {stride, stride, stride, 0};
    const uint8_t* source[4] = {picture.view.bits, picture.view.u, picture.view.v, nullptr};
    const int sourceStrides[4] = {sourceWidth, sourceWidth / 2, sourceWidth / 2, 0};
    for (auto _ : state) {
        sws_scale(context, source, sourceStrides, 0, sourceHeight, destination, strides);
        for (int row = 0; row < height; ++row)
            xarender::YuvRowToRgb32(destination[0] + size_t(row) * stride, destination[1] + size_t(row) * stride,
                                    destination[2] + size_t(row) * stride, pane.data() + size_t(row) * width,
                                    int(state.range(1)));
    }
    sws_freeContext(context);
}

// state.range: the picture's height, the form (see above).
void EvenRatioForms(benchmark::State& state)
{
    const Picture picture = MakePicture(int(state.range(0)));
    const xarender::CEvenRatioScaler::Instructions forms[] = {xarender::CEvenRatioScaler::Instructions::Widest,
                                                             xarender::CEvenRatioScaler::Instructions::Avx2,
                                                             xarender::CEvenRatioScaler::Instructions::Sse2};
    xarender::CEvenRatioScaler scaler(forms[state.range(1)]);
    const xarender::SurfaceView& view = picture.view;
    const xarender::CEvenRatioScaler::Source source{
        {view.bits, view.u, view.v}, {view.pitch, view.chromaPitch, view.chromaPitch}, view.width, view.height};
    std::vector<uint32_t> pane(240 * 135);
    for (auto _ : state)
        scaler.Scale(source, 240, 135, reinterpret_cast<uint8_t*>(pane.data()), 240 * 4);
}

void Panes(benchmark::internal::Benchmark* benchmark)
{
    for (const auto& pane : std::vector<std::vector<int64_t>>{
             {1080, 959, 539}, {1080, 479, 269}, {1080, 240, 135}, {720, 240, 135}, {360, 240, 135}})
        benchmark->Args(pane);
}

} // namespace

BENCHMARK(PaneScaler)->Apply(Panes)->Unit(benchmark::kMicrosecond);
BENCHMARK(SwscaleTo444)->Apply(Panes)->Unit(benchmark::kMicrosecond);
BENCHMARK(EvenRatioForms)
    ->ArgsProduct({{1080, 720, 360}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
