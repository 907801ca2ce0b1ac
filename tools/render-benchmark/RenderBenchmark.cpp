// What one tick of the render thread costs when every pane of the wall shows
// a new 1080p picture (second argument 1: the uploads of all dirty channels
// and the draw) or none (0: the draw of what the panes already hold), with
// the OpenGL output and with the renderer library. The bytes counter is the
// I420 data uploaded; the wall needs 16 cells x 1080p x 30 fps = 1.49 GB/s.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/render_benchmark
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "station/video/I420Picture.h"
#include "station/video/XaPreview.h"
#include "tools/support/GridView.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;

Display* g_display = nullptr;
Window g_window = 0;

std::vector<uint8_t> MakePicture(int seed)
{
    const I420Layout layout = I420LayoutOf(kPictureWidth, kPictureHeight);
    std::vector<uint8_t> picture(layout.total);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture[size_t(y) * kPictureWidth + x] = static_cast<uint8_t>(16 + (x + y + seed) % 220);
    for (size_t i = layout.lumaSize; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(96 + (i + seed) % 64);
    return picture;
}

void RenderTick(benchmark::State& state, bool useOpenGL)
{
    const int side = static_cast<int>(state.range(0));
    const bool newPictures = state.range(1) != 0;
    const int panes = side * side;
    xatools::GridView view(kScreenWidth, kScreenHeight, side, side);
    CXaPreview preview(1);
    preview.SetUseOpenGL(useOpenGL);
    view.RegisterWith(preview);
    preview.AttachScreenWindow(g_window, 0, true);
    preview.PausePreviewThread(); // the benchmark drives the ticks
    const std::vector<uint8_t> pictures[2] = {MakePicture(0), MakePicture(7)};
    // The first tick makes the textures or surfaces; the wall then runs on.
    for (int channel = 0; channel < panes; ++channel)
        preview.StorePicture(channel, pictures[1].data(), kPictureWidth, kPictureHeight, 0);
    preview.RenderTick();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the decoders did during the last 33 ms: a new picture per channel.
        for (int channel = 0; newPictures && channel < panes; ++channel)
            preview.StorePicture(channel, pictures[frame & 1].data(), kPictureWidth, kPictureHeight, 0);
        ++frame;
        state.ResumeTiming();
        preview.RenderTick();
    }
    const double bytesPerTick = newPictures ? double(panes) * GetI420BufferSize(kPictureWidth, kPictureHeight) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(bytesPerTick * double(state.iterations())));
    state.counters["panes"] = panes;
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void OpenGLTick(benchmark::State& state) { RenderTick(state, true); }
void XaRendererTick(benchmark::State& state) { RenderTick(state, false); }

// The decoder thread's side: copying one 1080p picture into the store.
void StorePicture(benchmark::State& state)
{
    CXaPreview preview(1);
    preview.AttachScreenWindow(g_window, 0, true);
    preview.PausePreviewThread();
    const std::vector<uint8_t> picture = MakePicture(0);
    for (auto _ : state)
        preview.StorePicture(0, picture.data(), kPictureWidth, kPictureHeight, 0);
    state.SetBytesProcessed(static_cast<int64_t>(picture.size() * state.iterations()));
}

BENCHMARK(OpenGLTick)->ArgsProduct({{4, 8}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(XaRendererTick)->ArgsProduct({{4, 8}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(StorePicture)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "render_benchmark: no X display; run it under xvfb-run\n");
        return 1;
    }
    const int screen = DefaultScreen(g_display);
    g_window = XCreateSimpleWindow(g_display, RootWindow(g_display, screen), 0, 0, kScreenWidth, kScreenHeight, 0,
                                   BlackPixel(g_display, screen), BlackPixel(g_display, screen));
    XMapWindow(g_display, g_window);
    XSync(g_display, False);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XDestroyWindow(g_display, g_window);
    XCloseDisplay(g_display);
    return 0;
}
