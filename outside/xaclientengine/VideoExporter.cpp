#include "outside/xaclientengine/VideoExporter.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>
#include <vector>

#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/LiveViewPlayer.h"
#include "station/video/CodecType.h"
#include "station/video/SubFrame.h"

namespace xaengine {

namespace {

// The rate written into the file when the stream does not tell its own.
constexpr int kDefaultFramesPerSecond = 25;

// The libavcodec codec of a stream's format code.
AVCodecID CodecOfFourcc(std::string_view fourcc)
{
    switch (CodecTypeFromFourcc(fourcc)) {
    case kCodecH264:
        return AV_CODEC_ID_H264;
    case kCodecH265:
    case kCodecG265:
        return AV_CODEC_ID_HEVC;
    case kCodecMjpeg:
        return AV_CODEC_ID_MJPEG;
    case kCodecMpeg4:
    case kCodecM4np:
        return AV_CODEC_ID_MPEG4;
    case kCodecMxpeg:
        return AV_CODEC_ID_MXPEG;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// One output file: the stream's coded pictures stored as they came, without
// decoding or encoding. Opened on the first key picture; pictures before it
// cannot be shown and are left out.
class PacketFile {
public:
    PacketFile(std::string container, std::string path) : m_container(std::move(container)), m_path(std::move(path))
    {
    }
    ~PacketFile() { Close(); }

    // Stores the video sub-frames of one payload; false once the file cannot
    // be written.
    bool AddPayload(const XaspStreamFormat& format, const uint8_t* payload, uint32_t length)
    {
        size_t position = 0;
        while (!m_failed && position < length) {
            SubFrameHeader header;
            const size_t remaining = length - position;
            if (!ReadSubFrameHeader(payload + position, remaining, header) || !SubFrameFits(header, remaining))
                break;
            if (!IsAudioFrameType(header.type))
                AddPicture(format, header, payload + position + kSubFrameHeaderSize);
            position += header.TotalSize();
        }
        return !m_failed;
    }
    // Writes the trailer; false when the file is not whole.
    bool Finish()
    {
        if (m_context == nullptr || m_failed)
            return false;
        const bool done = av_write_trailer(m_context) >= 0;
        Close();
        return done;
    }
    int64_t Count() const { return m_count; }

private:
    void AddPicture(const XaspStreamFormat& format, const SubFrameHeader& header, const uint8_t* data)
    {
        if (header.size == 0)
            return;
        if (m_context == nullptr) {
            if (!IsKeyFrameType(header.type))
                return;
            if (!Open(format, header.time))
                return;
        }
        if (m_fourcc != format.Fourcc() || m_width != format.Width() || m_height != format.Height())
            return; // another codec or size mid-stream: not kept
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr || av_new_packet(packet, static_cast<int>(header.size)) < 0) {
            av_packet_free(&packet);
            Fail();
            return;
        }
        std::memcpy(packet->data, data, header.size);
        packet->pts = packet->dts = m_count;
        packet->duration = 1;
        if (IsKeyFrameType(header.type))
            packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = 0;
        av_packet_rescale_ts(packet, m_rate, m_context->streams[0]->time_base);
        const int written = av_interleaved_write_frame(m_context, packet);
        av_packet_free(&packet);
        if (written < 0) {
            Fail();
            return;
        }
        ++m_count;
    }
    bool Open(const XaspStreamFormat& format, uint32_t frameTime)
    {
        const AVCodecID codec = CodecOfFourcc(format.Fourcc());
        if (codec == AV_CODEC_ID_NONE || format.Width() <= 0 || format.Height() <= 0)
            return Fail();
        // The sub-frame's time is the picture's duration in microseconds.
        int rate = kDefaultFramesPerSecond;
        if (frameTime > 0)
            rate = std::clamp(static_cast<int>((1000000 + frameTime / 2) / frameTime), 1, 240);
        m_rate = AVRational{1, rate};
        if (avformat_alloc_output_context2(&m_context, nullptr, m_container.c_str(), m_path.c_str()) < 0 ||
            m_context == nullptr)
            return Fail();
        AVStream* stream = avformat_new_stream(m_context, nullptr);
        if (stream == nullptr)
            return Fail();
        stream->time_base = m_rate;
        stream->avg_frame_rate = AVRational{rate, 1};
        AVCodecParameters* parameters = stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = codec;
        parameters->width = format.Width();
        parameters->height = format.Height();
        if (avio_open(&m_context->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0)
            return Fail();
        if (avformat_write_header(m_context, nullptr) < 0)
            return Fail();
        m_fourcc = std::string(format.Fourcc());
        m_width = format.Width();
        m_height = format.Height();
        return true;
    }
    bool Fail()
    {
        m_failed = true;
        Close();
        return false;
    }
    void Close()
    {
        if (m_context == nullptr)
            return;
        if (m_context->pb != nullptr)
            avio_closep(&m_context->pb);
        avformat_free_context(m_context);
        m_context = nullptr;
    }

    const std::string m_container;
    const std::string m_path;
    AVFormatContext* m_context = nullptr;
    AVRational m_rate{1, kDefaultFramesPerSecond};
    std::string m_fourcc;
    int m_width = 0;
    int m_height = 0;
    int64_t m_count = 0;
    bool m_failed = false;
};

// What the session's callbacks reach during one export.
struct ExportSession {
    std::mutex lock;
    std::condition_variable changed;
    PacketFile* file = nullptr;
    int status = 0; // the session's last failure or loss
    bool writeFailed = false;

    static void OnPayload(const XaspStreamFormat& format, const uint8_t* payload, uint32_t length, void* context)
    {
        auto* self = static_cast<ExportSession*>(context);
        const std::lock_guard guard(self->lock);
        if (self->file != nullptr && !self->file->AddPayload(format, payload, length))
            self->writeFailed = true;
    }
    static void OnStatus(int status, void* context)
    {
        auto* self = static_cast<ExportSession*>(context);
        if (status != EngineStatus::kConnectFailed && status != EngineStatus::kSessionRefused &&
            status != EngineStatus::kStreamLost)
            return;
        const std::lock_guard guard(self->lock);
        self->status = status;
        self->changed.notify_all();
    }
};

} // namespace

std::string ContainerOf(int format)
{
    switch (format) {
    case 0:
        return "asf";
    case 1:
    case 2:
        return "avi";
    case 4:
        return "mov";
    default:
        return {};
    }
}

std::string ExportFileOf(const SExportItem& item)
{
    std::string path(item.outputPath, ::strnlen(item.outputPath, sizeof item.outputPath));
    const std::string container = ContainerOf(item.format);
    if (!container.empty())
        path.append(".").append(container);
    return path;
}

VideoExporter::VideoExporter() : m_player(std::make_unique<LiveViewPlayer>()) {}

VideoExporter::~VideoExporter()
{
    Stop();
    JoinUnlessSelf(m_thread);
}

bool VideoExporter::Export(SExportItem item, ExportInfoCallback, void*, ExportStatusCallback status,
                           void* statusContext)
{
    if (status == nullptr)
        return false;
    const std::lock_guard lock(m_lock);
    if (m_thread.joinable())
        return false; // one export at a time
    m_stopping = false;
    m_thread = std::thread([this, item, status, statusContext] { Run(item, status, statusContext); });
    return true;
}

void VideoExporter::Stop()
{
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    m_changed.notify_all();
}

int FetchPictures(LiveViewPlayer& player, SConnectSessionInfo record, const std::string& container,
                  const std::string& path, const std::function<bool()>& stopping)
{
    PacketFile file(container, path);
    ExportSession session;
    session.file = &file;
    record.sessionType = kEngineSessionVideo;
    int handle = 0;
    player.OpenPayloads(&handle, &record, &ExportSession::OnPayload, &session, &ExportSession::OnStatus, &session);
    if (handle == 0)
        return ExportStatus::kFailed;
    bool stopped = false;
    for (;;) {
        if (stopping()) {
            stopped = true;
            break;
        }
        std::unique_lock lock(session.lock);
        if (session.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return session.status != 0; }))
            break;
    }
    // The payloads come on the receiver's thread before it sees the end of
    // the stream, so everything served is stored; closing ends that thread.
    player.Close(&handle);
    int result = ExportStatus::kDone;
    {
        const std::lock_guard lock(session.lock);
        session.file = nullptr;
        if (stopped || session.status == EngineStatus::kConnectFailed ||
            session.status == EngineStatus::kSessionRefused || session.writeFailed)
            result = ExportStatus::kFailed;
        else if (file.Count() == 0)
            result = ExportStatus::kNoData;
    }
    if (result == ExportStatus::kDone && !file.Finish())
        result = ExportStatus::kFailed;
    return result;
}

void VideoExporter::Run(SExportItem item, ExportStatusCallback status, void* statusContext)
{
    const int index = item.jobIndex;
    const std::string container = ContainerOf(item.format);
    if (container.empty()) {
        status(index, ExportStatus::kNotSupported, 0, 0, statusContext);
        return;
    }
    const int result =
        FetchPictures(*m_player, item.session, container, ExportFileOf(item), [this] { return IsStopping(); });
    if (result == ExportStatus::kDone)
        status(index, ExportStatus::kProgress, 100, 0, statusContext);
    status(index, result, 0, 0, statusContext);
}

bool VideoExporter::IsStopping()
{
    const std::lock_guard lock(m_lock);
    return m_stopping;
}

int VideoExporter::GetFormats(SExportFormatInfo* buffer, int count)
{
    struct Format {
        const char* name;
        const char* option;
    };
    static const Format kFormats[] = {{"ASF", "Original"}, {"AVI", "Original"}, {"MOV", "Original"}};
    const int total = static_cast<int>(std::size(kFormats));
    if (buffer == nullptr)
        return total;
    const int filled = std::min(count, total);
    for (int i = 0; i < filled; ++i) {
        std::snprintf(buffer[i].name, sizeof buffer[i].name, "%s", kFormats[i].name);
        buffer[i].optionCount = 1;
        std::snprintf(buffer[i].options[0], sizeof buffer[i].options[0], "%s", kFormats[i].option);
    }
    return filled;
}

} // namespace xaengine
