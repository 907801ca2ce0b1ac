#pragma once
// ffmpeg and ffprobe as oracles: test streams made by ffmpeg at test time
// into a temporary folder (nothing binary is committed), its own per-picture
// MD5s, the fields its trace_headers filter reads, the sizes ffprobe reports,
// and a plain Annex-B splitter.
#include <cstdint>
#include <string>
#include <vector>

namespace xatest {

// Single-quoted for the shell.
std::string ShellQuote(const std::string& text);

// Runs `ffmpeg -hide_banner -nostdin -loglevel error -y <arguments>`; true on
// exit status 0. Standard output goes to `output` when given.
bool RunFfmpeg(const std::string& arguments, std::string* output = nullptr);

// The per-frame MD5 column of `ffmpeg <arguments> -f framemd5 -`, in frame
// order; empty when ffmpeg fails.
std::vector<std::string> FfmpegFrameMd5s(const std::string& arguments);

struct TracedField {
    std::string name;
    int64_t value;
};

// One NAL unit as trace_headers shows it: the title line ("Sequence Parameter
// Set", "Slice Header", ...) and its syntax elements in bitstream order.
struct TracedUnit {
    int packet = 0; // index of the packet (access unit) it came in
    std::string title;
    std::vector<TracedField> fields;

    bool Has(const std::string& name) const;
    // The first value of the element, or `missing`.
    int64_t Get(const std::string& name, int64_t missing = -1) const;
    // Every value of elements named `prefix` or `prefix[i]`.
    std::vector<int64_t> All(const std::string& prefix) const;
};

// Runs `ffmpeg -i file -c copy -bsf:v trace_headers -f null -` and collects
// the units of every packet (the extradata section ahead of the first packet
// is left out). Empty when ffmpeg fails.
std::vector<TracedUnit> TraceHeaders(const std::string& file);

struct ProbedVideo {
    int width = 0;
    int height = 0;
    int codedWidth = 0;
    int codedHeight = 0;
};

// Sizes of the first video stream as ffprobe reports them.
ProbedVideo ProbeVideo(const std::string& file);

// "codec,frames" of the first video stream as ffprobe names the codec and
// counts the frames by reading them.
std::string ProbeCodecAndFrames(const std::string& file);

// The per-frame MD5s of `ffmpeg -i <file> <options> -f framemd5 -` (options
// such as "-vf hflip -pix_fmt yuv420p"), made once per test run for the
// file's content (MediaCache.h); empty when ffmpeg fails.
std::vector<std::string> FileFrameMd5s(const std::string& file, const std::string& options);

// Encodes `frames` frames of the lavfi test source at `size` ("WxH") with the
// given output options into `file` (once per test run: MediaCache.h); answers
// ffmpeg's exit status.
int MakeTestVideo(const std::string& size, int frames, const std::string& outputOptions, const std::string& file);

// One picture of the lavfi testsrc2 source at `size` ("WxH") as a JPEG file;
// its bytes, or empty when ffmpeg fails.
std::string MakeTestJpeg(const std::string& size, const std::string& file);

// One NAL unit of an Annex-B stream, from its start code (00 00 01, or
// 00 00 00 01 when a zero byte precedes it) to the next one.
struct AnnexBUnitBytes {
    size_t offset = 0;
    int startCodeLength = 0;
    std::string bytes; // start code, header and payload
};

std::vector<AnnexBUnitBytes> SplitAnnexB(const std::string& stream);

} // namespace xatest
