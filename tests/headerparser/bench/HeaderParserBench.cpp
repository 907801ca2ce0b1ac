// Throughput of both header parsers over a long ffmpeg-made stream, beside
// libavcodec's own parser of the same codec over the same bytes, both in this
// process (libavcodec's parser finds the access units and reads the same
// parameter sets and slice headers for the picture type). Not part of the
// test suite:
//
//   build/bin/headerparser_bench [--frames=N] [benchmark options]
//
// The streams (640x360, N frames, default 1500) are made into a temporary
// folder at start; the run ends with the ratio of the two per codec.
#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One codec's test stream: the path of the file ffmpeg wrote and that file split into Annex B
// units in stream order, which every benchmark pass walks from first to last.
struct BenchStream {
    std::string file;
    std::vector<xatest::AnnexBUnitBytes> units;
};

// g_h264 and g_h265 are filled by main before RunSpecifiedBenchmarks, and the benchmarks only read
// them.
BenchStream g_h264;
BenchStream g_h265;
// Rate in units per second per benchmark name, written by MeasureUnits and read by PrintRatio; a
// name must be "<codec> parser" or "<codec> libavcodec" for its ratio to be printed.
std::map<std::string, double> g_unitsPerSecond;

using xatest::L;
using xatest::U;

// Runs the loop, counts units per second, and keeps the rate for the summary.
template <typename Pass>
void MeasureUnits(benchmark::State& state, const std::string& name, size_t units, Pass pass)
{
    // The clock starts before the loop and stops after it, so the rate covers every pass. For
    // example, 40 passes of 9000 units in 2 s keep 180000 units/s.
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    for (auto _ : state) {
        pass();
        ++passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Items are units, not passes, so the framework's items-per-second figure counts the same
    // thing as the kept rate.
    state.SetItemsProcessed(passes * static_cast<int64_t>(units));
    state.counters["units"] = static_cast<double>(units);
    // A zero duration keeps no rate, and PrintRatio then prints nothing for that codec.
    if (seconds > 0)
        g_unitsPerSecond[name] = static_cast<double>(passes) * static_cast<double>(units) / seconds;
}

void BM_H264Parser(benchmark::State& state)
{
    // One parser object serves every unit of every pass, so constructing it stays outside the
    // timed loop.
    CH264Parser parser;
    MeasureUnits(state, "H.264 parser", g_h264.units.size(), [&] {
        for (const auto& u : g_h264.units) {
            const std::string& b = u.bytes;
            // The outputs are reset for each unit, so a unit whose type is not recognised leaves
            // type at 0 and takes neither branch.
            int type = 0, width = 0, height = 0, refs = 0;
            bool first = false;
            parser.GetFrameType(U(b), L(b), &type);
            // Only SPS units go on to the resolution read, and only picture units go on to the
            // slice header; every other unit costs just the type read.
            if (type == kFrameTypeSps)
                parser.GetResolution(U(b), L(b), &width, &height, &refs, true);
            else if (type == kFrameTypeKeyPicture || type == kFrameTypeNonKeyPicture)
                parser.GetSliceType(U(b), L(b), &type, &first);
            // Keeps the result live so the optimiser cannot drop the parser calls as unused.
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
            // For H.265 both SPS and PPS units are parsed, while the H.264 pass reads only the
            // SPS.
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

// libavcodec's parser over the whole stream as the bytes come, the way a
// demuxer feeds it; every access unit it finds is read for its picture type.
void Libavcodec(benchmark::State& state, const BenchStream& stream, AVCodecID codec, const std::string& name)
{
    // The units are joined back into one buffer, the form in which the bytes reach
    // av_parser_parse2.
    std::string bytes;
    for (const auto& unit : stream.units)
        bytes += unit.bytes;
    // libavcodec expects AV_INPUT_BUFFER_PADDING_SIZE zero bytes after its input; size leaves them
    // out, so they are never fed as data.
    bytes.append(AV_INPUT_BUFFER_PADDING_SIZE, '\0');
    const int size = static_cast<int>(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    // The decoder is looked up once, outside the timed loop; only the parser and its context are
    // made on each pass.
    const AVCodec* decoder = avcodec_find_decoder(codec);
    MeasureUnits(state, name, stream.units.size(), [&] {
        // A fresh parser and context on each pass means no state carries over from the previous
        // pass, and their setup and teardown count in the timing.
        AVCodecParserContext* parser = av_parser_init(codec);
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        if (parser == nullptr || context == nullptr) {
            state.SkipWithError("libavcodec has no such parser");
            return;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        int left = size;
        while (left > 0 || data != nullptr) {
            uint8_t* unit = nullptr;
            int unitSize = 0;
            // While bytes remain, they are fed from the current position. Once left reaches 0, the
            // call gets null input with size 0, which asks the parser to flush the unit it still
            // holds.
            const int used = av_parser_parse2(parser, context, &unit, &unitSize, left > 0 ? data : nullptr, left,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            benchmark::DoNotOptimize(parser->pict_type);
            // After the input is spent, the loop ends here on the first flush call that returns no
            // unit.
            if (left <= 0 && unitSize == 0)
                break;
            // used is the count of input bytes the parser consumed, which may be fewer than left.
            data += used;
            left -= used;
        }
        avcodec_free_context(&context);
        av_parser_close(parser);
    });
}

void BM_LibavcodecH264(benchmark::State& state)
{
    Libavcodec(state, g_h264, AV_CODEC_ID_H264, "H.264 libavcodec");
}

void BM_LibavcodecH265(benchmark::State& state)
{
    Libavcodec(state, g_h265, AV_CODEC_ID_HEVC, "H.265 libavcodec");
}

BENCHMARK(BM_H264Parser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavcodecH264)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H265Parser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavcodecH265)->Unit(benchmark::kMillisecond);

// Encodes frames 640x360 with the given ffmpeg options into the temporary folder, then reads the
// file back and splits it into Annex B units. Returns false, with a message on stderr, when ffmpeg
// fails.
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
    // operator[] yields 0 for a name that never ran, so a filtered or failed benchmark just
    // suppresses the line. A ratio above 1 means the header parser handled more units per second;
    // for example, 6e6 against 2e6 prints 3.0.
    const double parser = g_unitsPerSecond[std::string(codec) + " parser"];
    const double libavcodec = g_unitsPerSecond[std::string(codec) + " libavcodec"];
    if (parser > 0 && libavcodec > 0)
        std::printf("%s: parser %.0f units/s, libavcodec's parser %.0f units/s, ratio %.1f\n", codec, parser,
                    libavcodec, parser / libavcodec);
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 1500;
    std::vector<char*> args;
    // --frames= is taken out here so that only the remaining arguments reach
    // benchmark::Initialize; atoi gives 0 for text that is not a number.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::atoi(argv[i] + 9);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // Initialize reads the library's own flags through count and the pointer array built above.
    benchmark::Initialize(&count, args.data());

    xatest::TempDir dir;
    // Both streams are made before any benchmark runs, because every benchmark reads g_h264 or
    // g_h265. -g 50 puts key pictures at most 50 frames apart; a failure of either stream ends the
    // program with 1.
    if (!MakeStream(dir, "long.264", "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 50 -f h264", frames, g_h264) ||
        !MakeStream(dir, "long.hevc",
                    "-pix_fmt yuv420p -c:v libx265 -preset ultrafast -g 50 -x265-params log-level=error -f hevc",
                    frames, g_h265))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratios are printed after Shutdown, from the rates the runs kept.
    PrintRatio("H.264");
    PrintRatio("H.265");
    return 0;
}
