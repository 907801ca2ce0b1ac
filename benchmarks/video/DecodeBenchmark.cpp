// Decode cost of the station's decoder path on a 1080p H.264 stream as a
// ratio to ffmpeg's single-thread decoding of the same file, in processor
// time:
//
//   Libavcodec       the same decoder in process: send/receive, no copies
//   XaDecompressor   the codec binding: every unit through Decompress into the
//                    picture buffer (the stand-in's packing copy included)
//   XaDecoderThread  the whole decoder: payloads pushed into CXaDecoder, its
//                    queue copies, its thread and the callback
//
// Every iteration first runs `ffmpeg -threads 1 -benchmark -i f.h264 -f null -`
// (its own user and system time, without the process start) and then the
// path once; the path's time is this process's user and system time over it
// (all its threads). vs_ffmpeg is the median of the per-iteration ratios
// (above 1: the path needs less processor time than ffmpeg). Environment:
// XA_BENCH_FRAMES (default 150).
//
//   StreamsInTurn    what a wall's decoding costs beyond one stream's: a
//                    noisy 360p clip decoded by one libavcodec context, and
//                    by 64 contexts a picture each in turn (as 64 cells'
//                    decoders take turns on the processors), each from its
//                    own key picture, as many pictures both; one thread,
//                    processor time per picture of both and the median
//                    ratio in_turn_vs_one (above 1: in turn costs more).
//   StreamsPaced     the same 64 streams as a wall's decoder threads see
//                    them: a thread and a context each, one picture every
//                    40 ms (the threads' turns spread over the 40 ms), so
//                    each thread sleeps and wakes for every picture; the
//                    threads' processor time per picture against one
//                    context decoding as many pictures flat out, and the
//                    median ratio paced_vs_one.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/I420Picture.h"
#include "decoder/XaDecoder.h"
#include "decoder/XaDecompressor.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

struct Stream {
    std::filesystem::path folder;
    std::string path;
    std::vector<xastream::AccessUnit> units;

    Stream() = default;
    // A moved stream's folder belongs to the new one alone.
    Stream(Stream&& other) noexcept
        : folder(std::exchange(other.folder, {})), path(std::move(other.path)), units(std::move(other.units))
    {
    }
    ~Stream()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

std::string Run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        throw std::runtime_error("failed: " + command);
    return output;
}

// ffmpeg's own processor time for its decoding loop (user and system), in
// seconds, without the process start.
double FfmpegSeconds(const std::string& path)
{
    const std::string text =
        Run("ffmpeg -hide_banner -nostdin -threads 1 -benchmark -i '" + path + "' -f null - 2>&1");
    const auto user = text.find("utime=");
    const auto system = text.find("stime=");
    if (user == std::string::npos || system == std::string::npos)
        throw std::runtime_error("no utime or stime in ffmpeg output");
    return std::strtod(text.c_str() + user + 6, nullptr) + std::strtod(text.c_str() + system + 6, nullptr);
}

// This process's user and system time so far (every thread), seconds.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A clip made by ffmpeg in a folder of its own: `encode` is ffmpeg's
// arguments up to the output file, `name` the file's name.
Stream MakeStream(const std::string& name, const std::string& encode)
{
    Stream s;
    char pattern[] = "/tmp/xabench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    s.folder = pattern;
    s.path = (s.folder / name).string();
    Run("ffmpeg -hide_banner -nostdin -loglevel error -y " + encode + " -f h264 '" + s.path + "'");
    xastream::StreamFile file;
    std::string error;
    if (!xastream::ReadStreamFile(s.path, file, &error))
        throw std::runtime_error(error);
    s.units = std::move(file.units);
    return s;
}

Stream& TheStream()
{
    static Stream stream = [] {
        const char* framesText = std::getenv("XA_BENCH_FRAMES");
        const int frames = framesText != nullptr ? std::max(10, std::atoi(framesText)) : 150;
        // Moving test pattern with sensor-like noise, no B-frames (as cameras
        // send them), a key picture every 2 s.
        return MakeStream("1080p.h264", "-f lavfi -i testsrc2=size=1920x1080:rate=25 -vf noise=alls=6:allf=t "
                                        "-frames:v " + std::to_string(frames) +
                                            " -c:v libx264 -preset veryfast -bf 0 -g 50 -pix_fmt yuv420p");
    }();
    return stream;
}

// Runs ffmpeg, then the path, once per iteration; reports the path's
// processor time and the median ratio.
template <typename Path>
void AgainstFfmpeg(benchmark::State& state, Path path)
{
    Stream& s = TheStream();
    std::vector<double> ratios;
    size_t pictures = 0;
    double ffmpegTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double ffmpeg = FfmpegSeconds(s.path);
        state.ResumeTiming();
        const double start = ProcessCpuSeconds();
        pictures = path(s);
        const double ours = ProcessCpuSeconds() - start;
        state.SetIterationTime(ours);
        ratios.push_back(ffmpeg / ours);
        ffmpegTotal += ffmpeg;
    }
    std::sort(ratios.begin(), ratios.end());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["vs_ffmpeg"] = ratios[ratios.size() / 2];
    // Pictures per second of processor time.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(pictures) * iterations, benchmark::Counter::kIsRate);
    state.counters["ffmpeg_fps"] = static_cast<double>(s.units.size()) * iterations / ffmpegTotal;
    state.counters["pictures"] = static_cast<double>(pictures);
}

size_t DecodeWithLibavcodec(const Stream& s)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> padded;
    size_t pictures = 0;
    for (const auto& unit : s.units) {
        padded.assign(unit.bytes.begin(), unit.bytes.end());
        padded.resize(unit.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = static_cast<int>(unit.bytes.size());
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            ++pictures;
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

size_t DecodeWithBinding(const Stream& s)
{
    static std::vector<uint8_t> picture(GetI420BufferSize(1920, 1080));
    CXaDecompressor binding;
    binding.Open();
    binding.Begin(1920, 1080, kCodecH264);
    size_t pictures = 0;
    for (const auto& unit : s.units) {
        int length = static_cast<int>(picture.size()), w = 0, h = 0, flag = 1;
        if (binding.Decompress(reinterpret_cast<const uint8_t*>(unit.bytes.data()), static_cast<int>(unit.bytes.size()),
                               1, picture.data(), &length, &w, &h, &flag))
            ++pictures;
    }
    binding.End();
    return pictures;
}

// Pictures the decoder thread delivered; the pushing thread sleeps on it
// instead of polling the queue (a poll would count as the path's time).
struct Delivered {
    std::mutex mutex;
    std::condition_variable changed;
    size_t pictures = 0;
};

void OnPicture(int, const uint8_t* data, int size, const DecodedFrameInfo* info, int, int, void* context)
{
    if (info->words[DecodedFrameInfo::kKind] != 1)
        return;
    benchmark::DoNotOptimize(data[size - 1]);
    auto* delivered = static_cast<Delivered*>(context);
    std::lock_guard lock(delivered->mutex);
    ++delivered->pictures;
    delivered->changed.notify_all();
}

size_t DecodeWithDecoderThread(const Stream& s)
{
    // Payloads queued ahead of the decoder, well below the queue's limit.
    constexpr size_t kAhead = 32;
    xastream::PackOptions pack;
    pack.frameTimeMs = 40;
    static const auto payloads = xastream::PackVideoPayloads(s.units, pack);
    const std::string record = xastream::MakeFormatRecord("H264", 1920, 1080, false);
    Delivered delivered;
    CXaDecoder decoder(0);
    decoder.Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size()));
    decoder.SetCallback(&OnPicture, &delivered);
    decoder.SetTickSource([] { return 0u; });
    decoder.Start();
    uint32_t stamp = 0;
    size_t pushed = 0;
    // Every payload is one picture; a picture that never comes ends the wait
    // after a while rather than hanging the benchmark.
    auto waitUntilDelivered = [&](size_t count) {
        std::unique_lock lock(delivered.mutex);
        delivered.changed.wait_for(lock, std::chrono::seconds(30), [&] { return delivered.pictures >= count; });
    };
    for (const auto& payload : payloads) {
        if (pushed >= kAhead)
            waitUntilDelivered(pushed - kAhead);
        stamp += 40;
        decoder.PushData(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()), 1,
                         {stamp}, true);
        ++pushed;
    }
    waitUntilDelivered(pushed);
    // The thread finishes the unit in hand before it stops.
    decoder.StopDecoding();
    decoder.Close();
    std::lock_guard lock(delivered.mutex);
    return delivered.pictures;
}

// The units of a noisy 360p clip like the wall measurements' (20 s, a key
// picture every 2 s), made once.
const std::vector<xastream::AccessUnit>& Clip360()
{
    static const Stream clip =
        MakeStream("360p.h264", "-f lavfi -i testsrc2=size=640x360:rate=25 -vf noise=alls=8:allf=t -frames:v 500 "
                                "-c:v libx264 -preset veryfast -bf 0 -g 50 -maxrate 864k -bufsize 1728k "
                                "-pix_fmt yuv420p");
    return clip.units;
}

// The clip's units with the padding libavcodec reads past a packet, and
// the units its key pictures are.
struct PaddedClip {
    std::vector<std::vector<uint8_t>> units;
    std::vector<size_t> keys;
};

PaddedClip Pad(const std::vector<xastream::AccessUnit>& units)
{
    PaddedClip clip;
    for (size_t i = 0; i < units.size(); ++i) {
        clip.units.emplace_back(units[i].bytes.begin(), units[i].bytes.end());
        clip.units.back().resize(units[i].bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (units[i].key)
            clip.keys.push_back(i);
    }
    if (clip.keys.empty())
        clip.keys.push_back(0);
    return clip;
}

AVCodecContext* OpenH264Decoder()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    return context;
}

// Sends unit i of the clip; returns the pictures that came out. libavcodec
// copies a packet without a buffer of its own and never writes to it.
size_t DecodeUnit(AVCodecContext* context, AVPacket* packet, AVFrame* frame,
                  const std::vector<xastream::AccessUnit>& units, const PaddedClip& clip, size_t i)
{
    packet->data = const_cast<uint8_t*>(clip.units[i].data());
    packet->size = static_cast<int>(units[i].bytes.size());
    avcodec_send_packet(context, packet);
    size_t pictures = 0;
    while (avcodec_receive_frame(context, frame) == 0) {
        ++pictures;
        av_frame_unref(frame);
    }
    return pictures;
}

// Decodes `steps` units with each of `contexts` contexts, unit by unit in
// turn: at every step one unit for each context, context k starting at key
// picture k of the clip (the cells of a wall show streams that started
// apart) and going round the clip. Returns the pictures decoded.
size_t DecodeInTurn(const std::vector<xastream::AccessUnit>& units, int contexts, int steps)
{
    std::vector<AVCodecContext*> decoders;
    for (int c = 0; c < contexts; ++c)
        decoders.push_back(OpenH264Decoder());
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const PaddedClip clip = Pad(units);
    size_t pictures = 0;
    for (int step = 0; step < steps; ++step)
        for (size_t c = 0; c < decoders.size(); ++c) {
            const size_t i = (clip.keys[c % clip.keys.size()] + size_t(step)) % units.size();
            pictures += DecodeUnit(decoders[c], packet, frame, units, clip, i);
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    for (AVCodecContext* context : decoders)
        avcodec_free_context(&context);
    return pictures;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Decodes `steps` units in each of `contexts` threads, a context each, one
// unit every 40 ms at fixed times (thread k's turns 40 ms * k / contexts
// after thread 0's), context k from key picture k on as in DecodeInTurn.
// Returns the pictures decoded and the threads' processor time over their
// decoding (not opening and closing their contexts), seconds.
std::pair<size_t, double> DecodePaced(const std::vector<xastream::AccessUnit>& units, int contexts, int steps)
{
    // Every thread sends from the same padded units.
    const PaddedClip clip = Pad(units);
    constexpr int64_t kSecondNs = 1'000'000'000;
    constexpr int64_t kPeriodNs = 40'000'000;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Time for every thread to open its context before the first turn.
    const int64_t firstNs = int64_t(start.tv_sec) * kSecondNs + start.tv_nsec + 300'000'000;
    std::mutex mutex;
    size_t pictures = 0;
    double seconds = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < contexts; ++c)
        threads.emplace_back([&, c] {
            AVCodecContext* context = OpenH264Decoder();
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            size_t decoded = 0;
            const double begin = ThreadCpuSeconds();
            for (int step = 0; step < steps; ++step) {
                const int64_t due = firstNs + kPeriodNs * c / contexts + kPeriodNs * step;
                const timespec at{time_t(due / kSecondNs), long(due % kSecondNs)};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
                }
                const size_t i = (clip.keys[size_t(c) % clip.keys.size()] + size_t(step)) % clip.units.size();
                decoded += DecodeUnit(context, packet, frame, units, clip, i);
            }
            const double used = ThreadCpuSeconds() - begin;
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&context);
            std::lock_guard lock(mutex);
            pictures += decoded;
            seconds += used;
        });
    for (std::thread& thread : threads)
        thread.join();
    return {pictures, seconds};
}

// 64 streams of the 360p clip, 150 pictures each, decoded by `many`
// (returning the pictures and their processor time, seconds) against one
// context decoding as many pictures flat out, every iteration. Counters: the
// median ratio of the two (`ratio`), both times per picture (`manyMs` for
// the 64 streams') and the pictures.
constexpr int kStreams = 64;
constexpr int kSteps = 150;

void AgainstOneStream(benchmark::State& state,
                      const std::function<std::pair<size_t, double>(const std::vector<xastream::AccessUnit>&)>& many,
                      const char* ratio, const char* manyMs)
{
    const auto& units = Clip360();
    std::vector<double> ratios;
    double oneTotal = 0, manyTotal = 0, pictures = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const size_t onePictures = DecodeInTurn(units, 1, kStreams * kSteps);
        const double one = (ProcessCpuSeconds() - start) / double(onePictures);
        const auto [manyPictures, manySeconds] = many(units);
        const double each = manySeconds / double(manyPictures);
        state.SetIterationTime(one * double(onePictures) + manySeconds);
        ratios.push_back(each / one);
        oneTotal += one;
        manyTotal += each;
        pictures = double(manyPictures);
    }
    std::sort(ratios.begin(), ratios.end());
    const double iterations = static_cast<double>(state.iterations());
    state.counters[ratio] = ratios[ratios.size() / 2];
    state.counters["one_ms_per_picture"] = 1000 * oneTotal / iterations;
    state.counters[manyMs] = 1000 * manyTotal / iterations;
    state.counters["pictures"] = pictures;
}

void StreamsInTurn(benchmark::State& state)
{
    AgainstOneStream(
        state,
        [](const std::vector<xastream::AccessUnit>& units) {
            const double start = ProcessCpuSeconds();
            const size_t pictures = DecodeInTurn(units, kStreams, kSteps);
            return std::pair<size_t, double>(pictures, ProcessCpuSeconds() - start);
        },
        "in_turn_vs_one", "in_turn_ms_per_picture");
}

void StreamsPaced(benchmark::State& state)
{
    AgainstOneStream(
        state, [](const std::vector<xastream::AccessUnit>& units) { return DecodePaced(units, kStreams, kSteps); },
        "paced_vs_one", "paced_ms_per_picture");
}

void Libavcodec(benchmark::State& state)
{
    AgainstFfmpeg(state, DecodeWithLibavcodec);
}

void XaDecompressorPath(benchmark::State& state)
{
    AgainstFfmpeg(state, DecodeWithBinding);
}

void XaDecoderThread(benchmark::State& state)
{
    AgainstFfmpeg(state, DecodeWithDecoderThread);
}

BENCHMARK(Libavcodec)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(XaDecompressorPath)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(XaDecoderThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(StreamsInTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StreamsPaced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
