#include "tests/station/video/VideoTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace xatest {

namespace {

struct Recipe {
    const char* file;
    const char* fourcc;
    int width;
    int height;
    int frames;
    const char* encoder;
};

Recipe RecipeOf(StreamKind kind)
{
    switch (kind) {
    case StreamKind::H264:
        return {"s.h264", "H264", 176, 144, 8, "-c:v libx264 -bf 0 -g 4 -pix_fmt yuv420p -f h264"};
    case StreamKind::H265:
        return {"s.hevc", "H265", 176, 144, 8,
                "-c:v libx265 -x265-params bframes=0:keyint=4:min-keyint=4:repeat-headers=1:log-level=error "
                "-pix_fmt yuv420p -f hevc"};
    case StreamKind::Mpeg4:
        return {"s.m4v", "XAM4", 176, 144, 8, "-c:v mpeg4 -bf 0 -g 4 -f m4v"};
    case StreamKind::MjpegJ420:
        return {"j420.mjpeg", "XAMJ", 161, 121, 4, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg"};
    case StreamKind::MjpegJ422:
        return {"j422.mjpeg", "XAMJ", 176, 144, 4, "-c:v mjpeg -pix_fmt yuvj422p -f mjpeg"};
    case StreamKind::H264Interlaced:
        return {"i.h264", "H264", 176, 144, 4, "-c:v libx264 -bf 0 -g 4 -flags +ildct+ilme -x264-params tff=1 -f h264"};
    case StreamKind::H264Small:
        return {"small.h264", "H264", 128, 96, 4, "-c:v libx264 -bf 0 -g 4 -pix_fmt yuv420p -f h264"};
    case StreamKind::MxpegKeys:
        return {"keys.mjpeg", "MXPG", 176, 144, 4, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg"};
    }
    throw std::logic_error("unknown stream kind");
}

} // namespace

std::vector<std::string> StreamMd5s(const TestStream& stream, const std::string& filters)
{
    return FfmpegFrameMd5s("-i " + ShellQuote(stream.path) + " " + filters + " -pix_fmt yuv420p");
}

const TestStream& GetTestStream(StreamKind kind)
{
    static std::mutex mutex;
    static TempDir folder;
    static std::map<StreamKind, std::unique_ptr<TestStream>> made;
    std::lock_guard lock(mutex);
    auto& slot = made[kind];
    if (slot)
        return *slot;
    const Recipe recipe = RecipeOf(kind);
    auto stream = std::make_unique<TestStream>();
    stream->path = folder.File(recipe.file);
    stream->fourcc = recipe.fourcc;
    stream->width = recipe.width;
    stream->height = recipe.height;
    const std::string size = std::to_string(recipe.width) + "x" + std::to_string(recipe.height);
    if (!MakeTestVideo(stream->path, size, recipe.frames, recipe.encoder))
        throw std::runtime_error("ffmpeg could not make " + stream->path);
    xastream::StreamFile file;
    std::string error;
    if (!xastream::ReadStreamFile(stream->path, file, &error))
        throw std::runtime_error(error);
    stream->units = std::move(file.units);
    stream->md5s = StreamMd5s(*stream, "");
    if (stream->md5s.size() != static_cast<size_t>(recipe.frames) || stream->units.size() != stream->md5s.size())
        throw std::runtime_error("unexpected picture count in " + stream->path);
    slot = std::move(stream);
    return *slot;
}

} // namespace xatest
