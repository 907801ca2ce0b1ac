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

#include "common/CodecType.h"
#include "common/SubFrame.h"
#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/LiveViewPlayer.h"
#include "outside/xaclientengine/PlaybackPlayer.h"
#include "outside/xaclientengine/XaspStreamConnection.h"
#include "xasp/XASPLiveClient.h"

namespace xaengine {

namespace {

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

// One output file: the recording's coded pictures stored as they came,
// without decoding or encoding, at the recording's picture rate. Opened on
// the first picture it is given, which is a key picture.
class PacketFile {
public:
    PacketFile(std::string container, std::string path, int fps)
        : m_container(std::move(container)), m_path(std::move(path)), m_rate{1, fps}
    {
    }
    ~PacketFile() { Close(); }

    // Stores one picture; false once the file cannot be written.
    bool AddPicture(const XaspStreamFormat& format, const SubFrameHeader& header, const uint8_t* data)
    {
        if (m_failed || header.size == 0)
            return !m_failed;
        if (m_context == nullptr && !Open(format))
            return false;
        if (m_fourcc != format.Fourcc() || m_width != format.Width() || m_height != format.Height())
            return true; // another codec or size mid-stream: not kept
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr || av_new_packet(packet, static_cast<int>(header.size)) < 0) {
            av_packet_free(&packet);
            return Fail();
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
    bool Open(const XaspStreamFormat& format)
    {
        const AVCodecID codec = CodecOfFourcc(format.Fourcc());
        if (codec == AV_CODEC_ID_NONE || format.Width() <= 0 || format.Height() <= 0)
            return Fail();
        if (avformat_alloc_output_context2(&m_context, nullptr, m_container.c_str(), m_path.c_str()) < 0 ||
            m_context == nullptr)
            return Fail();
        AVStream* stream = avformat_new_stream(m_context, nullptr);
        if (stream == nullptr)
            return Fail();
        stream->time_base = m_rate;
        stream->avg_frame_rate = AVRational{m_rate.den, 1};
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
    const AVRational m_rate;
    AVFormatContext* m_context = nullptr;
    std::string m_fourcc;
    int m_width = 0;
    int m_height = 0;
    int64_t m_count = 0;
    bool m_failed = false;
};

// Which pictures of one opening of the stream go into the file. The stream
// is opened at the first picture of a whole second at or before the span's
// first picture; the pictures are counted from there. Up to the span's
// first picture they are held from the last key picture on; at it, the held
// pictures go into the file, or, when no key picture came since the
// opening, the stream must be opened a second or more earlier (or, at the
// recording's start, the file begins at the next key picture, as a player
// does). The fetch is done at the span's last picture.
class SpanFilter {
public:
    enum class State { Holding, AwaitingKey, Writing, Earlier, Done };

    SpanFilter(PacketFile& file, int64_t first, int64_t last) : m_file(file), m_first(first), m_last(last) {}

    // A new opening whose first picture is `index`; `atStart` when nothing
    // comes before it.
    void Restart(int64_t index, bool atStart)
    {
        const std::lock_guard guard(lock);
        m_next = index;
        m_atStart = atStart;
        m_held.clear();
        state = State::Holding;
    }

    // The receiver's thread: one media payload, before decoding.
    static void OnPayload(const XaspStreamFormat& format, const uint8_t* payload, uint32_t length, void* context)
    {
        auto* self = static_cast<SpanFilter*>(context);
        const std::lock_guard guard(self->lock);
        ForEachSubFrame(payload, length, [&](const SubFrameHeader& header, const uint8_t* bytes) {
            if (!IsAudioFrameType(header.type))
                self->Take(format, header, bytes);
        });
    }

    std::mutex lock;
    std::condition_variable changed;
    State state = State::Holding; // under lock

private:
    struct HeldPicture {
        XaspStreamFormat format;
        SubFrameHeader header;
        std::string bytes;
    };

    // Under lock.
    void Take(const XaspStreamFormat& format, const SubFrameHeader& header, const uint8_t* data)
    {
        if (state == State::Earlier || state == State::Done)
            return;
        const int64_t index = m_next++;
        const bool key = IsKeyFrameType(header.type);
        bool stored = true;
        switch (state) {
        case State::Holding:
            if (key)
                m_held.clear();
            if (key || !m_held.empty())
                m_held.push_back({format, header, std::string(reinterpret_cast<const char*>(data), header.size)});
            if (index < m_first)
                return;
            if (m_held.empty()) {
                if (!m_atStart) {
                    state = State::Earlier;
                    changed.notify_all();
                    return;
                }
                state = State::AwaitingKey;
                break;
            }
            for (const HeldPicture& held : m_held)
                stored = stored && m_file.AddPicture(held.format, held.header,
                                                     reinterpret_cast<const uint8_t*>(held.bytes.data()));
            m_held.clear();
            state = State::Writing;
            break;
        case State::AwaitingKey:
            if (key) {
                state = State::Writing;
                stored = m_file.AddPicture(format, header, data);
            }
            break;
        case State::Writing:
            stored = m_file.AddPicture(format, header, data);
            break;
        default:
            break;
        }
        if (!stored || index >= m_last) {
            state = State::Done;
            changed.notify_all();
        }
    }

    PacketFile& m_file;
    const int64_t m_first;
    const int64_t m_last;
    int64_t m_next = 0;
    bool m_atStart = false;
    std::vector<HeldPicture> m_held;
};

// How often a running fetch looks at its stream and at `stopping`.
constexpr auto kWatchPeriod = std::chrono::milliseconds(50);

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

VideoExporter::VideoExporter() = default;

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

int FetchSpan(SConnectSessionInfo record, time64_t start, time64_t end, const std::string& container,
              const std::string& path, const std::function<bool()>& stopping)
{
    record.sessionType = kEngineSessionVideo;
    const std::string url = StreamUrlOf(record);
    if (url.empty() || end < start)
        return ExportStatus::kFailed;
    XaspTarget target = TargetOf(record);
    XaspStreamConnection connection;
    RecordingRange range;
    if (!connection.Login(target) || !RequestRecordingRange(target.host, target.port, url, range))
        return ExportStatus::kFailed;
    const int64_t shownAtStart = PictureAtOrBefore(range, start);
    const int64_t last = std::min<int64_t>(PictureAtOrBefore(range, end), range.count - 1);
    if (last < 0 || shownAtStart >= range.count)
        return ExportStatus::kNoData;
    const int64_t first = std::max<int64_t>(shownAtStart, 0);

    PacketFile file(container, path, range.fps);
    SpanFilter filter(file, first, last);
    bool stopped = false;
    // Seconds opened before the first picture's, doubled while the key
    // picture lies further back.
    int64_t back = 0;
    for (;;) {
        const int64_t second = std::max<int64_t>(first / range.fps - back, 0);
        filter.Restart(second * range.fps, second == 0);
        std::string codec;
        if (connection.OpenStream(url, target, nullptr, nullptr, nullptr, false, codec, &SpanFilter::OnPayload,
                                  &filter) != 0)
            return ExportStatus::kFailed;
        auto* client = dynamic_cast<CXASPLiveClient*>(connection.Stream());
        if (client == nullptr || !client->SeekRequest(static_cast<uint32_t>(range.start + second)) ||
            !client->Play())
            return ExportStatus::kFailed;
        SpanFilter::State state = SpanFilter::State::Holding;
        for (;;) {
            if (stopping()) {
                stopped = true;
                break;
            }
            // A recording that ends early, or a server that stops sending:
            // what came is kept.
            if (client->IsStreamLost())
                break;
            std::unique_lock lock(filter.lock);
            filter.changed.wait_for(lock, kWatchPeriod, [&] {
                return filter.state == SpanFilter::State::Earlier || filter.state == SpanFilter::State::Done;
            });
            state = filter.state;
            if (state == SpanFilter::State::Earlier || state == SpanFilter::State::Done)
                break;
        }
        // TEARDOWN; no payload comes after it.
        connection.CloseStream();
        if (stopped || state != SpanFilter::State::Earlier)
            break;
        back = back == 0 ? 1 : back * 2;
    }
    connection.Close();
    if (stopped || file.Failed())
        return ExportStatus::kFailed;
    if (file.Count() == 0)
        return ExportStatus::kNoData;
    return file.Finish() ? ExportStatus::kDone : ExportStatus::kFailed;
}

void VideoExporter::Run(SExportItem item, ExportStatusCallback status, void* statusContext)
{
    const int index = item.jobIndex;
    const std::string container = ContainerOf(item.format);
    if (container.empty()) {
        status(index, ExportStatus::kNotSupported, 0, 0, statusContext);
        return;
    }
    const int result = FetchSpan(item.session, item.start, item.end, container, ExportFileOf(item),
                                 [this] { return IsStopping(); });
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
