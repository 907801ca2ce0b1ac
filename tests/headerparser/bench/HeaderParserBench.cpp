// Throughput of both header parsers over a long ffmpeg-made stream, beside
// the time ffprobe needs to list the packets of the same file (its demuxer
// and parser read the same headers). Not part of the test suite:
//
//   build/bin/headerparser_bench [--frames=N] [benchmark options]
//
// The streams (640x360, N frames, default 1500) are made into a temporary
// folder at start; the run ends with the parser/ffprobe ratio per codec.
#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct BenchStream {
    std::string file;
    std::vector<xatest::AnnexBUnitBytes> units;
};

BenchStream g_h264;
BenchStream g_h265;
std::map<std::string, double> g_unitsPerSecond;

using xatest::L;
using xatest::U;

// Runs the loop, counts units per second, and keeps the rate for the summary.
template <typename Pass>
void MeasureUnits(benchmark::State& state, const std::string& name, size_t units, Pass pass)
{
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        pass();
        ++passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(passes * static_cast<int64_t>(units));
    state.counters["units"] = static_cast<double>(units);
    if (seconds > 0)
        g_unitsPerSecond[name] = static_cast<double>(passes) * static_cast<double>(units) / seconds;
}

void BM_H264Parser(benchmark::State& state)
{
    CH264Parser parser;
    MeasureUnits(state, "H.264 parser", g_h264.units.size(), [&] {
        for (const auto& u : g_h264.units) {
            const std::string& b = u.bytes;
            int type = 0, width = 0, height = 0, refs = 0;
            bool first = false;
            parser.GetFrameType(U(b), L(b), &type);
            if (type == kFrameTypeSps)
                parser.GetResolution(U(b), L(b), &width, &height, &refs, true);
            else if (type == kFrameTypeKeyPicture || type == kFrameTypeNonKeyPicture)
                parser.GetSliceType(U(b), L(b), &type, &first);
            benchmark::DoNotOptimize(type);
        }
    });
}

void BM_H265Parser(benchmark::State& state)
{
    CH265Parser parser;
    MeasureUnits(state, "H.265 parser", g_h265.units.size(), [&] {
        for (const auto& u : g_h265.units) {
            const std::string& b = u.bytes;
            int type = 0;
            bool first = false;
            parser.GetFrameType(U(b), L(b), &type);
            if (type == kFrameTypeSps)
                parser.ParseSPS(U(b), L(b));
            else if (type == kFrameTypePps)
                parser.ParsePPS(U(b), L(b));
            else if (type == kFrameTypeKeyPicture || type == kFrameTypeNonKeyPicture)
                parser.GetSliceType(U(b), L(b), &type, &first);
            benchmark::DoNotOptimize(type);
        }
    });
}

void Ffprobe(benchmark::State& state, const BenchStream& stream, const std::string& name)
{
    const std::string command = "ffprobe -v error -select_streams v:0 -show_packets -show_entries packet=pts,flags "
                                "-of compact '" + stream.file + "' > /dev/null";
    MeasureUnits(state, name, stream.units.size(), [&] {
        if (xatest::RunCommand(command) != 0)
            state.SkipWithError("ffprobe failed");
    });
}

void BM_FfprobeH264(benchmark::State& state)
{
    Ffprobe(state, g_h264, "H.264 ffprobe");
}

void BM_FfprobeH265(benchmark::State& state)
{
    Ffprobe(state, g_h265, "H.265 ffprobe");
}

BENCHMARK(BM_H264Parser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeH264)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_H265Parser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfprobeH265)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

bool MakeStream(const xatest::TempDir& dir, const char* name, const char* options, int frames, BenchStream& out)
{
    out.file = dir.File(name);
    if (xatest::MakeTestVideo("640x360", frames, options, out.file) != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", name);
        return false;
    }
    out.units = xatest::SplitAnnexB(xatest::ReadFile(out.file));
    std::printf("%s: %d frames, %zu NAL units\n", name, frames, out.units.size());
    return true;
}

void PrintRatio(const char* codec)
{
    const double parser = g_unitsPerSecond[std::string(codec) + " parser"];
    const double ffprobe = g_unitsPerSecond[std::string(codec) + " ffprobe"];
    if (parser > 0 && ffprobe > 0)
        std::printf("%s: parser %.0f units/s, ffprobe %.0f units/s, ratio %.0f\n", codec, parser, ffprobe,
                    parser / ffprobe);
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 1500;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::atoi(argv[i] + 9);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    xatest::TempDir dir;
    if (!MakeStream(dir, "long.264", "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 50 -f h264", frames, g_h264) ||
        !MakeStream(dir, "long.hevc",
                    "-pix_fmt yuv420p -c:v libx265 -preset ultrafast -g 50 -x265-params log-level=error -f hevc",
                    frames, g_h265))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("H.264");
    PrintRatio("H.265");
    return 0;
}
