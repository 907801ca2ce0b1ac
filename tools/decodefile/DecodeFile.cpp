// decodefile: feeds an encoded stream file through the station's own decoding
// path (payloads of sub-frames, the decoder's queue, its thread, the codec
// library) and writes the pictures it delivers as raw I420, back to back.
//
//   decodefile [options] <input> [<output.yuv>]
//
// Options:
//   --format NAME      demuxer of the input (h264, hevc, m4v, mjpeg, ...);
//                      probed when not given
//   --fourcc CODE      FOURCC of the stream format record (default from the
//                      codec: H264, H265, XAM4, XAMJ; MXPG for MxPEG)
//   --interlace        mark the stream interlaced (pictures are deinterlaced)
//   --turn             send key pictures as type 0x4001 (turned by 180 degrees)
//   --units N          sub-frames per payload (default 1)
//   --frame-time MS    time value of every sub-frame (default 40)
//   --md5              print "picture <n> <w>x<h> <md5>" per picture
//   --live             keep the live lateness rule (items more than 5 s behind
//                      the clock are dropped); by default the file is decoded
//                      whole however long it takes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "decoder/XaDecoder.h"
#include "decoder/XaMJPGDecoder.h"
#include "tools/support/OutputFile.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"

namespace {

struct Options {
    std::string input;
    std::string output;
    std::string format;
    std::string fourcc;
    bool interlace = false;
    bool turn = false;
    bool md5 = false;
    bool live = false;
    size_t units = 1;
    uint32_t frameTimeMs = 40;
};

struct Sink {
    std::FILE* out = nullptr;
    bool md5 = false;
    int pictures = 0;
    int width = 0;
    int height = 0;
    bool writeFailed = false;
};

void OnFrame(int /*channel*/, const uint8_t* data, int size, const DecodedFrameInfo* info, int /*channels*/,
             int /*rate*/, void* context)
{
    auto* sink = static_cast<Sink*>(context);
    if (info->words[DecodedFrameInfo::kKind] != 1)
        return;
    sink->width = static_cast<int>(info->words[DecodedFrameInfo::kWidth]);
    sink->height = static_cast<int>(info->words[DecodedFrameInfo::kHeight]);
    if (sink->md5)
        std::printf("picture %d %dx%d %s\n", sink->pictures, sink->width, sink->height,
                    xastream::Md5Hex(data, static_cast<size_t>(size)).c_str());
    if (sink->out != nullptr && std::fwrite(data, 1, static_cast<size_t>(size), sink->out) != static_cast<size_t>(size))
        sink->writeFailed = true;
    ++sink->pictures;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: decodefile [--format NAME] [--fourcc CODE] [--interlace] [--turn] [--units N]\n"
                 "                  [--frame-time MS] [--md5] [--live] <input> [<output.yuv>]\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long max, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= max;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long number = 0;
        if (arg == "--format" && hasValue)
            options.format = argv[++i];
        else if (arg == "--fourcc" && hasValue)
            options.fourcc = argv[++i];
        else if (arg == "--units" && hasValue && ParseNumber(argv[++i], 64, number))
            options.units = number;
        else if (arg == "--frame-time" && hasValue && ParseNumber(argv[++i], 60000, number))
            options.frameTimeMs = static_cast<uint32_t>(number);
        else if (arg == "--interlace")
            options.interlace = true;
        else if (arg == "--turn")
            options.turn = true;
        else if (arg == "--md5")
            options.md5 = true;
        else if (arg == "--live")
            options.live = true;
        else if (!arg.empty() && arg[0] == '-' && arg != "-")
            return false;
        else
            positional.push_back(arg);
    }
    if (positional.empty() || positional.size() > 2)
        return false;
    options.input = positional[0];
    if (positional.size() == 2)
        options.output = positional[1];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();

    xastream::StreamFile file;
    std::string error;
    if (!xastream::ReadStreamFile(options.input, file, &error, options.format)) {
        std::fprintf(stderr, "decodefile: %s\n", error.c_str());
        return 1;
    }
    const std::string fourcc = options.fourcc.empty() ? xastream::FourccForCodec(file.codecName) : options.fourcc;
    if (fourcc.size() != 4) {
        std::fprintf(stderr, "decodefile: no FOURCC for codec %s; give one with --fourcc\n", file.codecName.c_str());
        return 1;
    }
    const std::string record = xastream::MakeFormatRecord(fourcc, static_cast<uint16_t>(file.width),
                                                          static_cast<uint16_t>(file.height), options.interlace);
    std::unique_ptr<CAVDecoder> decoder;
    if (fourcc == "XAMJ")
        decoder = std::make_unique<CXaMJPGDecoder>(0);
    else
        decoder = std::make_unique<CXaDecoder>(0);
    if (decoder->Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size())) != 1) {
        std::fprintf(stderr, "decodefile: the station does not decode FOURCC %s\n", fourcc.c_str());
        return 1;
    }

    Sink sink;
    sink.md5 = options.md5;
    std::optional<xatools::OutputFile> output;
    if (!options.output.empty() && options.output != "-") {
        output.emplace(options.output);
        std::string reason;
        sink.out = output->OpenStream(reason);
        if (sink.out == nullptr) {
            std::fprintf(stderr, "decodefile: cannot write %s: %s\n", options.output.c_str(), reason.c_str());
            return 1;
        }
    }
    decoder->SetCallback(&OnFrame, &sink);
    decoder->SetOption("Interlace", options.interlace ? 1 : 0);
    // A file is not a live stream: with the clock held still no item is ever
    // late, so every picture is decoded however slow the machine is.
    if (!options.live)
        decoder->SetTickSource([] { return 0u; });
    decoder->Start();

    xastream::PackOptions pack;
    pack.frameTimeMs = options.frameTimeMs;
    pack.turnKeys = options.turn;
    pack.allKeys = fourcc == "XAMJ" || fourcc == "MXPG";
    pack.unitsPerPayload = options.units;
    uint32_t stamp = 0;
    for (const std::string& payload : xastream::PackVideoPayloads(file.units, pack)) {
        // Keep the queue well below the point where the decoder starts
        // dropping.
        while (decoder->GetQueueCount() > 64)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stamp += options.frameTimeMs;
        decoder->PushData(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()), 1,
                          {stamp}, true);
    }
    // The end of the file is the end of the stream: the codec hands out the
    // pictures it held back for reordering, after everything queued.
    decoder->Drain();
    decoder->StopDecoding();
    decoder->Close();
    if (sink.out != nullptr && std::fclose(sink.out) != 0)
        sink.writeFailed = true;
    std::fprintf(stderr, "decodefile: %d pictures of %dx%d from %zu units\n", sink.pictures, sink.width, sink.height,
                 file.units.size());
    if (sink.writeFailed) {
        std::fprintf(stderr, "decodefile: writing %s failed\n", options.output.c_str());
        return 1;
    }
    if (sink.pictures == 0)
        return 1;
    std::string reason;
    if (output && !output->Commit(reason)) {
        std::fprintf(stderr, "decodefile: cannot write %s: %s\n", options.output.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
