#include "outside/xaclientengine/VideoExporter.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>
#include <vector>

#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/LiveViewPlayer.h"
#include "station/video/I420Picture.h"

namespace xaengine {

namespace {

// The rate written into the file: the stand-in keeps every picture, one
// after another.
constexpr int kFramesPerSecond = 25;
// After the stream ended: how often the decoder is looked at, and how many
// looks in a row must find it empty and idle.
constexpr auto kDrainCheckPeriod = std::chrono::milliseconds(50);
constexpr int kDrainQuietChecks = 3;

// One output file: opened on the first picture, whose size every later
// picture must have.
class PictureFile {
public:
    PictureFile(std::string container, std::string path) : m_container(std::move(container)), m_path(std::move(path))
    {
    }
    ~PictureFile() { Close(); }

    // False once the file cannot be written.
    bool Add(const uint8_t* picture, int width, int height)
    {
        if (m_failed)
            return false;
        if (m_context == nullptr && !Open(width, height))
            return false;
        if (width != m_width || height != m_height)
            return true; // another size mid-stream: not kept
        const size_t size = GetI420BufferSize(width, height);
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr || av_new_packet(packet, static_cast<int>(size)) < 0) {
            av_packet_free(&packet);
            return Fail();
        }
        std::memcpy(packet->data, picture, size);
        packet->pts = packet->dts = m_count;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = 0;
        av_packet_rescale_ts(packet, AVRational{1, kFramesPerSecond}, m_context->streams[0]->time_base);
        const int written = av_interleaved_write_frame(m_context, packet);
        av_packet_free(&packet);
        if (written < 0)
            return Fail();
        ++m_count;
        return true;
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
    bool Failed() const { return m_failed; }

private:
    bool Open(int width, int height)
    {
        if (avformat_alloc_output_context2(&m_context, nullptr, m_container.c_str(), m_path.c_str()) < 0 ||
            m_context == nullptr)
            return Fail();
        AVStream* stream = avformat_new_stream(m_context, nullptr);
        if (stream == nullptr)
            return Fail();
        stream->time_base = AVRational{1, kFramesPerSecond};
        stream->avg_frame_rate = AVRational{kFramesPerSecond, 1};
        AVCodecParameters* parameters = stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        parameters->format = AV_PIX_FMT_YUV420P;
        parameters->width = width;
        parameters->height = height;
        if (m_container == "avi")
            parameters->codec_tag = MKTAG('I', '4', '2', '0');
        else if (m_container == "mov")
            parameters->codec_tag = MKTAG('I', '4', '2', '0');
        if (avio_open(&m_context->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0)
            return Fail();
        if (avformat_write_header(m_context, nullptr) < 0)
            return Fail();
        m_width = width;
        m_height = height;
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
    int m_width = 0;
    int m_height = 0;
    int64_t m_count = 0;
    bool m_failed = false;
};

// What the live session's callbacks reach during one export.
struct ExportSession {
    std::mutex lock;
    std::condition_variable changed;
    PictureFile* file = nullptr;
    int status = 0; // the session's last failure or loss
    bool writeFailed = false;

    static void OnVideo(time64_t, SysUtils::RefcntPointer frame, int, int width, int height, int, int, int,
                        void* context)
    {
        auto* self = static_cast<ExportSession*>(context);
        const std::lock_guard guard(self->lock);
        if (self->file != nullptr && !self->file->Add(static_cast<const uint8_t*>(frame.Data()), width, height))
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
    PictureFile file(container, path);
    ExportSession session;
    session.file = &file;
    record.sessionType = kEngineSessionVideo;
    int handle = 0;
    player.Open(&handle, &record, &ExportSession::OnVideo, &session, nullptr, nullptr, nullptr, nullptr,
                &ExportSession::OnStatus, &session, 0);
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
    // The end of the stream: the decoder still holds what came last. Wait
    // until its queue is empty and no picture came for a while, so the
    // close, which ends the decoder thread, drops nothing.
    bool lost = false;
    {
        const std::lock_guard lock(session.lock);
        lost = session.status == EngineStatus::kStreamLost;
    }
    if (lost && !stopped) {
        int64_t seen = -1;
        int quiet = 0;
        while (quiet < kDrainQuietChecks && !stopping()) {
            std::this_thread::sleep_for(kDrainCheckPeriod);
            int64_t count = 0;
            {
                const std::lock_guard lock(session.lock);
                count = file.Count();
            }
            quiet = (count == seen && player.QueuedItems(handle) == 0) ? quiet + 1 : 0;
            seen = count;
        }
    }
    // Closing ends the decoder thread: no picture arrives after this.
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
    static const Format kFormats[] = {{"ASF", "Uncompressed"}, {"AVI", "Uncompressed"}, {"MOV", "Uncompressed"}};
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
