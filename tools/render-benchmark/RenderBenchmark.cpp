// What one tick of the render thread costs when every pane of the wall shows
// a new picture (second argument 1: the uploads of all dirty channels, the
// scaling of every pane on the scale pool and the draw) or none (0: the draw
// of what the panes already hold), with the OpenGL output and with the
// renderer library; third argument: the pictures' height (16:9).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/render_benchmark
//
// The time per tick is real time: a tick returns only when the scale pool
// has scaled every pane, so it is what the tick rate depends on. cpu_ms is
// the processor time of the tick itself and of the scale pool's threads
// together, per tick (the renderer library spreads the scaling over them).
// The pictures reach the store as the decoders hand them over, by exchange
// (TakePicture); the "decoding" of the next picture into the buffer the
// store gave back is outside the timing.
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "station/video/XaPreview.h"
#include "tools/support/GridView.h"
#include "tools/support/ProcStat.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

Display* g_display = nullptr;
Window g_window = 0;

std::vector<uint8_t> MakePicture(int width, int height, int seed)
{
    const I420Layout layout = I420LayoutOf(width, height);
    std::vector<uint8_t> picture(layout.total);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[size_t(y) * width + x] = static_cast<uint8_t>(16 + (x + y + seed) % 220);
    for (size_t i = layout.lumaSize; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(96 + (i + seed) % 64);
    return picture;
}

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of this process's threads of that name so far, seconds.
double NamedThreadsCpuSeconds(const std::string& name)
{
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos ||
            line.substr(open + 1, close - open - 1) != name)
            continue;
        seconds += xatools::StatCpuSeconds(line.substr(close + 2));
    }
    return seconds;
}

void RenderTick(benchmark::State& state, bool useOpenGL)
{
    const int side = static_cast<int>(state.range(0));
    const bool newPictures = state.range(1) != 0;
    const int height = static_cast<int>(state.range(2));
    const int width = height * 16 / 9;
    const int panes = side * side;
    xatools::GridView view(kScreenWidth, kScreenHeight, side, side);
    CXaPreview preview(1);
    preview.SetUseOpenGL(useOpenGL);
    view.RegisterWith(preview);
    preview.AttachScreenWindow(g_window, 0, true);
    preview.PausePreviewThread(); // the benchmark drives the ticks
    const std::vector<uint8_t> pictures[2] = {MakePicture(width, height, 0), MakePicture(width, height, 7)};
    // Each channel's "decoder" buffer, exchanged with the store.
    std::vector<std::vector<uint8_t>> decoded(static_cast<size_t>(panes), pictures[1]);
    auto hand = [&](int channel, const std::vector<uint8_t>& picture) {
        std::vector<uint8_t>& buffer = decoded[static_cast<size_t>(channel)];
        buffer.resize(picture.size());
        std::memcpy(buffer.data(), picture.data(), picture.size());
        if (!preview.TakePicture(channel, buffer, width, height))
            preview.StorePicture(channel, buffer.data(), width, height, 0);
    };
    // The first tick makes the textures or surfaces; the wall then runs on.
    for (int channel = 0; channel < panes; ++channel)
        hand(channel, pictures[1]);
    preview.RenderTick();
    int frame = 0;
    double tickCpu = 0;
    const double poolBefore = NamedThreadsCpuSeconds("xa-scale");
    for (auto _ : state) {
        state.PauseTiming();
        // What the decoders did during the last 33 ms: a new picture per channel.
        for (int channel = 0; newPictures && channel < panes; ++channel)
            hand(channel, pictures[frame & 1]);
        ++frame;
        const double before = ThreadCpuSeconds();
        state.ResumeTiming();
        preview.RenderTick();
        state.PauseTiming();
        tickCpu += ThreadCpuSeconds() - before;
        state.ResumeTiming();
    }
    const double poolCpu = NamedThreadsCpuSeconds("xa-scale") - poolBefore;
    const double ticks = double(state.iterations());
    const double bytesPerTick = newPictures ? double(panes) * GetI420BufferSize(width, height) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(bytesPerTick * ticks));
    state.counters["panes"] = panes;
    state.counters["ticks/s"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = 1000 * (tickCpu + poolCpu) / ticks;
    state.counters["pool_cpu_ms"] = 1000 * poolCpu / ticks;
}

void OpenGLTick(benchmark::State& state) { RenderTick(state, true); }
void XaRendererTick(benchmark::State& state) { RenderTick(state, false); }

// The decoder thread's side: handing one picture to the store by exchange,
// as the live path does.
void TakePicture(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0));
    const int width = height * 16 / 9;
    CXaPreview preview(1);
    preview.AttachScreenWindow(g_window, 0, true);
    preview.PausePreviewThread();
    std::vector<uint8_t> picture = MakePicture(width, height, 0);
    for (auto _ : state)
        preview.TakePicture(0, picture, width, height);
}

// Panes per side, new pictures (1) or none (0), picture height.
void Walls(benchmark::internal::Benchmark* benchmark)
{
    for (const auto& wall : std::vector<std::vector<int64_t>>{
             {4, 1, 1080}, {4, 0, 1080}, {8, 1, 1080}, {8, 0, 1080}, {8, 1, 720}, {8, 1, 360}})
        benchmark->Args(wall);
}

BENCHMARK(OpenGLTick)->Apply(Walls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(XaRendererTick)->Apply(Walls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(TakePicture)->Arg(1080)->Arg(720)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
