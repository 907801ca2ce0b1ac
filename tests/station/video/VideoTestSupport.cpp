/*
 * Makes the shared test streams and drives a decoder for the video tests. GetTestStream encodes
 * each StreamKind once with ffmpeg into a static temporary folder, reads the access units back and
 * keeps ffmpeg's per-picture MD5s. The cache is guarded by a mutex, and the references it returns
 * stay valid for the whole program. DecoderRun opens a CAVDecoder with a format record and routes
 * the decoder's callbacks to itself through its context pointer. It pushes packed units and
 * records pictures and audio under m_mutex, and Finish drains the queue before stopping and
 * closing.
 */
#include "tests/station/video/VideoTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/PayloadPacker.h"

namespace xatest {

namespace {

// A recipe holds the file name in the folder, the FOURCC for the format record, the size, how many
// pictures to encode and the ffmpeg encoder arguments.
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
        return {"i.h264", "H264", 176, 144, 4,
                "-c:v libx264 -bf 0 -g 4 -flags +ildct+ilme -x264-params tff=1 -pix_fmt yuv420p -f h264"};
    case StreamKind::H264Small:
        return {"small.h264", "H264", 128, 96, 4, "-c:v libx264 -bf 0 -g 4 -pix_fmt yuv420p -f h264"};
    case StreamKind::MxpegKeys:
        return {"keys.mjpeg", "MXPG", 176, 144, 4, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg"};
    case StreamKind::H264Cropped:
        return {"crop.h264", "H264", 168, 100, 8, "-c:v libx264 -bf 0 -g 4 -pix_fmt yuv420p -f h264"};
    case StreamKind::H264Reordered:
        return {"bf.h264", "H264", 176, 144, 16, "-c:v libx264 -bf 3 -g 8 -pix_fmt yuv420p -f h264"};
    case StreamKind::H265Reordered:
        return {"bf.hevc", "H265", 176, 144, 16,
                "-c:v libx265 -x265-params bframes=3:keyint=8:min-keyint=8:open-gop=0:repeat-headers=1:log-level=error "
                "-pix_fmt yuv420p -f hevc"};
    }
    // This is reached only for an enum value with no case above.
    throw std::logic_error("unknown stream kind");
}

} // namespace

std::vector<std::string> StreamMd5s(const TestStream& stream, const std::string& filters)
{
    // The pixel format is forced so that the MD5s match the yuv420p pictures the decoders deliver.
    return FileFrameMd5s(stream.path, filters + " -pix_fmt yuv420p");
}

const TestStream& GetTestStream(StreamKind kind)
{
    static std::mutex mutex;
    static TempDir folder;
    static std::map<StreamKind, std::unique_ptr<TestStream>> made;
    std::lock_guard lock(mutex);
    // operator[] creates an empty slot on the first request. Because slot is set only on success,
    // a kind whose making threw is tried again on the next call.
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
    if (MakeTestVideo(size, recipe.frames, recipe.encoder, stream->path) != 0)
        throw std::runtime_error("ffmpeg could not make " + stream->path);
    xastream::StreamFile file;
    std::string error;
    if (!xastream::ReadStreamFile(stream->path, file, &error))
        throw std::runtime_error(error);
    stream->units = std::move(file.units);
    stream->md5s = StreamMd5s(*stream, "");
    // ffmpeg must have decoded exactly recipe.frames pictures, and the file must split into as
    // many units, so unit i pairs with MD5 i. For example, H264Reordered needs 16, 16 and 16.
    if (stream->md5s.size() != static_cast<size_t>(recipe.frames) || stream->units.size() != stream->md5s.size())
        throw std::runtime_error("unexpected picture count in " + stream->path);
    slot = std::move(stream);
    return *slot;
}

DecoderRun::DecoderRun(std::unique_ptr<CAVDecoder> decoder, const std::string& fourcc, int width, int height,
                       bool interlace)
    : m_decoder(std::move(decoder))
{
    const std::string record = xastream::MakeFormatRecord(fourcc, static_cast<uint16_t>(width),
                                                          static_cast<uint16_t>(height), interlace);
    // Only a result of 1 counts as opened. Otherwise opened() is false and the destructor skips
    // stopping and closing.
    m_opened = m_decoder->Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size())) == 1;
    // this is the context that the static callbacks cast back.
    m_decoder->SetCallback(&DecoderRun::OnFrame, this);
    // As the live session does: bit 11 of the record's flags.
    m_decoder->SetOption("Interlace", interlace ? 1 : 0);
    // The decoder reads time through this source. clock stays at 0 until a test stores a new
    // value.
    m_decoder->SetTickSource([this] { return clock.load(); });
    m_decoder->SetPicturePacer(&DecoderRun::OnPace);
}

void DecoderRun::OnPace(int, void* context)
{
    auto* self = static_cast<DecoderRun*>(context);
    // onPace is optional, and the pacer does nothing without it.
    if (self->onPace)
        self->onPace();
}

DecoderRun::~DecoderRun()
{
    // The destructor stops and closes only an opened decoder that Finish has not already closed.
    if (!m_finished && m_opened) {
        m_decoder->StopDecoding();
        m_decoder->Close();
    }
}

int DecoderRun::Push(const std::string& payload, const std::vector<uint32_t>& stamps)
{
    return m_decoder->PushData(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()), 1,
                               stamps, true);
}

void DecoderRun::PushUnits(const std::vector<xastream::AccessUnit>& units, bool allKeys)
{
    for (const auto& unit : units) {
        // Stamps go 40, 80, 120 and so on. m_nextStamp carries over between calls, so a second
        // PushUnits continues from where the first stopped.
        m_nextStamp += 40;
        Push(xastream::PackSubFrame(unit.key || allKeys ? xastream::kTypeKey : xastream::kTypeOther, 40, unit.bytes),
             {m_nextStamp});
    }
}

void DecoderRun::Finish()
{
    // The decoder is stopped only once its queue is empty, or once the 60000 limit given to
    // WaitUntil runs out. Setting m_finished keeps the destructor from closing a second time.
    WaitUntil([this] { return m_decoder->GetQueueCount() == 0; }, 60000);
    m_decoder->StopDecoding();
    m_decoder->Close();
    m_finished = true;
}

void DecoderRun::OnFrame(int, const uint8_t* data, int size, const DecodedFrameInfo* info, int channels, int rate,
                         void* context)
{
    auto* self = static_cast<DecoderRun*>(context);
    if (self->onDelivery)
        self->onDelivery(*info);
    // A kind word of 1 is a picture delivered through the callback. Anything else is copied as
    // audio.
    if (info->words[DecodedFrameInfo::kKind] == 1) {
        self->Record(data, size, *info, false);
    } else {
        // The lock is needed because deliveries arrive on the decoder thread while the test reads
        // Audio().
        std::lock_guard lock(self->m_mutex);
        DeliveredAudio audio;
        audio.bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        audio.channels = channels;
        audio.rate = rate;
        audio.bits = info->words[DecodedFrameInfo::kBits];
        audio.stamp = info->words[DecodedFrameInfo::kStamp];
        self->m_audio.push_back(audio);
    }
}

void DecoderRun::TakePictures(std::function<bool(int)> take)
{
    // The taker is installed with this as its context, so it should be set before Start, as the
    // header asks.
    m_take = std::move(take);
    m_decoder->SetPictureTaker(&DecoderRun::OnTake);
}

bool DecoderRun::OnTake(int, std::vector<uint8_t>& picture, const DecodedFrameInfo& info, void* context)
{
    auto* self = static_cast<DecoderRun*>(context);
    // The counter counts every offer, including declined ones. A declined offer returns false and
    // leaves the picture to the frame callback.
    const int offer = self->m_offers++;
    if (!self->m_take(offer))
        return false;
    if (self->onDelivery)
        self->onDelivery(info);
    self->Record(picture.data(), static_cast<int>(picture.size()), info, true, picture.capacity());
    // Without giveBack, a buffer always goes back. When giveBack declines, the decoder's vector is
    // swapped with an empty temporary, which leaves it empty.
    if (self->giveBack && !self->giveBack(offer)) {
        std::vector<uint8_t>().swap(picture);
        return true;
    }
    // The decoder gets back a buffer of the same size filled with 0xEE. The decoded bytes move
    // into exchange and are freed on return, and only their MD5 is kept.
    std::vector<uint8_t> exchange(picture.size(), 0xEE);
    picture.swap(exchange);
    return true;
}

void DecoderRun::Record(const uint8_t* data, int size, const DecodedFrameInfo& info, bool handedOver,
                        size_t capacity)
{
    DeliveredPicture picture;
    picture.md5 = xastream::Md5Hex(data, static_cast<size_t>(size));
    picture.width = static_cast<int>(info.words[DecodedFrameInfo::kWidth]);
    picture.height = static_cast<int>(info.words[DecodedFrameInfo::kHeight]);
    picture.size = size;
    picture.stamp = info.words[DecodedFrameInfo::kStamp];
    picture.rate = info.words[DecodedFrameInfo::kFrameRate];
    picture.handedOver = handedOver;
    picture.capacity = capacity;
    // The lock covers only the append, because the fields were filled from the arguments alone.
    std::lock_guard lock(m_mutex);
    m_pictures.push_back(picture);
}

std::vector<DeliveredPicture> DecoderRun::Pictures()
{
    std::lock_guard lock(m_mutex);
    // The vector is returned by copy, so the caller gets a snapshot while deliveries continue.
    return m_pictures;
}

std::vector<DeliveredAudio> DecoderRun::Audio()
{
    std::lock_guard lock(m_mutex);
    return m_audio;
}

std::vector<std::string> DecoderRun::Md5s()
{
    // The MD5s come out in delivery order.
    std::vector<std::string> md5s;
    for (const auto& picture : Pictures())
        md5s.push_back(picture.md5);
    return md5s;
}

} // namespace xatest
