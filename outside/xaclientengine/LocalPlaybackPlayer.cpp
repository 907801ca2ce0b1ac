/*
 * Makes recording files on disk playable as engine sessions. Files named with a 14-digit time
 * stamp, and optionally with server and device ids, are probed with libavformat and kept in
 * m_recordings, sorted by start and guarded by m_lock. Day, period and device queries are answered
 * from that list. Each Open starts a LocalSession whose own thread decodes the files in start
 * order through a FileReader and passes packed I420 pictures to the video callback, paced by the
 * player's Mode and Speed. All times are in ticks of 100 ns.
 */
#include "outside/xaclientengine/LocalPlaybackPlayer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include <QString>
#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "common/I420Picture.h"
#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/XaspStreamConnection.h"

namespace xaengine {

namespace {

// Added to Unix seconds times kTicksPerSecond to put a stamp on the tick scale used by every
// recording start; Unix second 0 becomes exactly this value.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
// 864,000,000,000 ticks; GetRecordingDays steps its windows by this amount.
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr auto kForever = std::chrono::hours(24 * 365);

// A null path gives an empty string, which every caller refuses.
std::string Utf8Of(const char16_t* path)
{
    return path != nullptr ? QString::fromUtf16(path).toStdString() : std::string();
}

// True only for a non-empty run of ASCII digits: "0042" passes, while "" and "12a" fail.
bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Length of a file in ticks; 0 when libavformat cannot read it or it has
// no video.
time64_t ProbeLength(const std::string& path)
{
    // Starts as null so avformat_open_input allocates the context itself.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return 0;
    time64_t length = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0 &&
        av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0 && format->duration > 0)
        length = format->duration * 10; // microseconds
    avformat_close_input(&format);
    return length;
}

// Y, U and V planes back to back with no row padding; time is absolute, in ticks.
struct DecodedPicture {
    std::string bytes; // packed I420
    int width = 0;
    int height = 0;
    time64_t time = 0;
};

// Decodes the video of one file in order from a chosen time.
class FileReader {
public:
    ~FileReader() { CloseFile(); }

    // Closes any earlier file first so one reader serves recording after recording. Any failure
    // leaves it fully closed through Fail. The codec name is upper-cased ("h264" becomes "H264")
    // so sessions can compare names when deciding whether to report a codec change.
    bool Open(const LocalRecording& recording)
    {
        CloseFile();
        if (avformat_open_input(&m_format, recording.path.c_str(), nullptr, nullptr) != 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            return Fail();
        const AVCodec* codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_stream < 0 || codec == nullptr)
            return Fail();
        m_codec = avcodec_alloc_context3(codec);
        if (m_codec == nullptr ||
            avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec, codec, nullptr) < 0)
            return Fail();
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (m_frame == nullptr || m_packet == nullptr)
            return Fail();
        m_recording = recording;
        const AVStream* stream = m_format->streams[m_stream];
        // This pts is taken to fall at recording.start; a missing start_time counts as 0.
        m_firstPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        m_codecName = codec->name;
        for (char& c : m_codecName)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        m_ended = false;
        return true;
    }
    const LocalRecording& Recording() const { return m_recording; }
    const std::string& CodecName() const { return m_codecName; }

    // Goes to the key picture at or before `time`.
    bool SeekTo(time64_t time)
    {
        const AVStream* stream = m_format->streams[m_stream];
        // The offset from the recording's start is clamped at 0, turned from ticks into
        // microseconds, then into the stream time base. A time 35,000,000 ticks after the start
        // gives 3,500,000 µs, which is 315,000 at 1/90000, plus m_firstPts.
        const int64_t offset = std::max<int64_t>(0, time - m_recording.start) / 10; // microseconds
        const int64_t pts = m_firstPts + av_rescale_q(offset, AVRational{1, 1000000}, stream->time_base);
        // If the target cannot be reached it falls back to the stream's first pts; false only when
        // both seeks fail.
        if (av_seek_frame(m_format, m_stream, pts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(m_format, m_stream, m_firstPts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Drops frames the decoder still holds from before the seek, so Next returns only pictures
        // from the new place.
        avcodec_flush_buffers(m_codec);
        m_ended = false;
        return true;
    }

    // The next picture; false at the end of the file.
    bool Next(DecodedPicture& picture)
    {
        // Drains decoded frames before reading more input. When the file runs out it sends a null
        // packet to flush the decoder and sets m_ended, so buffered frames still come out until
        // AVERROR_EOF. Frames that Convert refuses are skipped.
        while (true) {
            const int received = avcodec_receive_frame(m_codec, m_frame);
            if (received == 0) {
                const bool made = Convert(picture);
                av_frame_unref(m_frame);
                if (made)
                    return true;
                continue;
            }
            // After the flush, any answer other than a frame ends the file instead of reading
            // packets again.
            if (received == AVERROR_EOF || m_ended)
                return false;
            if (av_read_frame(m_format, m_packet) < 0) {
                m_ended = true;
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            // Packets of other streams, such as audio, are thrown away.
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

private:
    bool Fail()
    {
        CloseFile();
        return false;
    }
    // The libav free functions take null and reset the pointers they free. sws_freeContext does
    // not, hence the explicit reset.
    void CloseFile()
    {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        sws_freeContext(m_convert);
        m_convert = nullptr;
    }

    // Gives false for sizes IsPictureSizeAllowed refuses. The time is the recording start plus
    // (pts − m_firstPts) in 100 ns units: pts 90,000 at 1/90000 with m_firstPts 0 lands 10,000,000
    // ticks after the start.
    bool Convert(DecodedPicture& picture)
    {
        const int width = m_frame->width;
        const int height = m_frame->height;
        if (!IsPictureSizeAllowed(width, height))
            return false;
        const AVStream* stream = m_format->streams[m_stream];
        // A frame with no timestamp is placed at the recording's start.
        const int64_t pts = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp : 0;
        picture.time = m_recording.start + av_rescale_q(pts - m_firstPts, stream->time_base, AVRational{1, 10000000});
        picture.width = width;
        picture.height = height;
        const I420Layout layout = I420LayoutOf(width, height);
        picture.bytes.assign(layout.total, '\0');
        auto* out = reinterpret_cast<uint8_t*>(picture.bytes.data());
        uint8_t* planes[3] = {out, out + layout.lumaSize, out + layout.lumaSize + layout.chromaSize};
        // Target strides equal the plane widths, which keeps the output packed.
        const int strides[3] = {width, static_cast<int>(layout.chromaWidth), static_cast<int>(layout.chromaWidth)};
        const auto format = static_cast<AVPixelFormat>(m_frame->format);
        // Planar 4:2:0 input is copied row by row, leaving out the padding libav may add after
        // each row (linesize can exceed the width).
        if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
            const int chromaHeight = static_cast<int>(layout.chromaHeight);
            const int heights[3] = {height, chromaHeight, chromaHeight};
            for (int p = 0; p < 3; ++p)
                for (int row = 0; row < heights[p]; ++row)
                    std::memcpy(planes[p] + static_cast<size_t>(row) * strides[p],
                                m_frame->data[p] + static_cast<size_t>(row) * m_frame->linesize[p],
                                static_cast<size_t>(strides[p]));
            return true;
        }
        // Any other pixel format goes through swscale to YUV420P at the same size. The cached
        // context is reused while the input format and size stay the same.
        m_convert = sws_getCachedContext(m_convert, width, height, format, width, height, AV_PIX_FMT_YUV420P,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
        return m_convert != nullptr &&
               sws_scale(m_convert, m_frame->data, m_frame->linesize, 0, height, planes, strides) > 0;
    }

    LocalRecording m_recording;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_convert = nullptr;
    // -1 until Open finds a video stream.
    int m_stream = -1;
    int64_t m_firstPts = 0;
    // Set once reading fails and the decoder has been sent its flush packet.
    bool m_ended = false;
    std::string m_codecName;
};

} // namespace

// The last '_' segment of the stem must be 14 digits, read as YYYYMMDDhhmmss in UTC through
// timegm. With ids the stem is "<server>_<device>_<stamp>": "7_12_<stamp>" gives server 7 and
// device 12. Since both ids must be all digits, the device part cannot hold another '_'.
bool ParseRecordingName(const std::string& fileName, LocalRecording& recording, bool withIds)
{
    const std::string stem = std::filesystem::path(fileName).stem().string();
    const size_t last = stem.rfind('_');
    if (last == std::string::npos)
        return false;
    const std::string stamp = stem.substr(last + 1);
    if (stamp.size() != 14 || !AllDigits(stamp))
        return false;
    if (withIds) {
        const size_t first = stem.find('_');
        // A single underscore leaves no room for a device id.
        if (first == last)
            return false;
        const std::string server = stem.substr(0, first);
        const std::string device = stem.substr(first + 1, last - first - 1);
        // At most 19 digits, so std::stoull stays within 64 bits.
        if (!AllDigits(server) || !AllDigits(device) || server.size() > 19 || device.size() > 19)
            return false;
        recording.serverId = std::stoull(server);
        recording.deviceId = std::stoull(device);
    }
    std::tm parts{};
    parts.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    parts.tm_mday = std::stoi(stamp.substr(6, 2));
    parts.tm_hour = std::stoi(stamp.substr(8, 2));
    parts.tm_min = std::stoi(stamp.substr(10, 2));
    parts.tm_sec = std::stoi(stamp.substr(12, 2));
    // Only these fields are range-checked. timegm carries over what remains, so day 31 of a 30-day
    // month becomes the first of the next month; second 60 is accepted.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 60)
        return false;
    const time_t seconds = timegm(&parts);
    // For example, Unix second 60 gives kUnixEpochTicks + 600,000,000.
    recording.start = kUnixEpochTicks + static_cast<int64_t>(seconds) * kTicksPerSecond;
    return true;
}

// One session of the local player.
class LocalSession final : public PlayerSession, public std::enable_shared_from_this<LocalSession> {
public:
    LocalSession(LocalPlaybackPlayer& player, uint64_t deviceId) : m_player(player), m_deviceId(deviceId) {}

    // Set by Open before Start. The session thread reads them without m_lock, so they must not
    // change once it runs.
    IPBPlayer::VideoCallback video = nullptr;
    void* videoContext = nullptr;
    IPBPlayer::StatusCallback status = nullptr;
    void* statusContext = nullptr;

    // A start time of 0 means the first recording's start. The thread holds a shared_ptr to the
    // session, so the session lives until Run returns, even after its handle is dropped.
    void Start(time64_t startAt)
    {
        {
            std::lock_guard lock(m_lock);
            m_seek = startAt;
        }
        m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    }
    std::string Codec() override
    {
        std::lock_guard lock(m_lock);
        return m_codec;
    }
    float FrameRate() override
    {
        std::lock_guard lock(m_lock);
        return m_frameRate;
    }
    // Files are read, not received; their audio is not played.
    float Bitrate() override { return 0.0f; }
    void EnableAudio(bool) override {}
    // The list is sorted by start, so the front holds the earliest start; 0 without recordings.
    time64_t StartTime() override
    {
        const auto recordings = m_player.RecordingsOf(m_deviceId);
        return recordings.empty() ? 0 : recordings.front().start;
    }

private:
    // Nothing is reported once m_closed is set. Run calls this with m_lock released.
    void Report(int code)
    {
        if (status != nullptr && !m_closed.load())
            status(code, statusContext);
    }

    // The player learns the picture time even when the picture does not reach the callback: no
    // callback, a closed session, or m_option equal to 1.
    void Deliver(const DecodedPicture& picture, bool start)
    {
        m_player.Delivered(picture.time);
        if (video == nullptr || m_closed.load() || m_option.load() == 1)
            return;
        IPBPlayer::frameInfo info;
        info.startFlag = start ? 1 : 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(picture.bytes.data());
        video(picture.time, MakeHolder(bytes, picture.bytes.size()), static_cast<int>(picture.bytes.size()),
              picture.width, picture.height, info, videoContext);
    }

    // Opens the recording that holds `time` at the first picture at or after
    // it (into m_pending); false outside every recording.
    bool Position(time64_t time)
    {
        // Picks the recording whose [start, start + length) holds time. It seeks to the key
        // picture at or before time, then decodes forward, dropping earlier pictures. A codec that
        // differs from the one seen before sets m_reportCodec, which Run turns into a kCodecKnown
        // status.
        m_pending.reset();
        const auto recordings = m_player.RecordingsOf(m_deviceId);
        for (size_t i = 0; i < recordings.size(); ++i) {
            const LocalRecording& recording = recordings[i];
            if (time < recording.start || time >= recording.start + recording.length)
                continue;
            if (!m_reader.Open(recording) || !m_reader.SeekTo(time))
                return false;
            {
                std::lock_guard lock(m_lock);
                // The comparison runs before m_codec is overwritten, so reopening a file with the
                // same codec reports nothing.
                const bool known = m_codec == m_reader.CodecName();
                m_codec = m_reader.CodecName();
                if (!known)
                    m_reportCodec = true;
            }
            DecodedPicture picture;
            while (m_reader.Next(picture)) {
                if (picture.time >= time) {
                    m_pending = std::move(picture);
                    return true;
                }
            }
            // Past its last picture: the next recording's first.
            return OpenFollowing(recording.start);
        }
        return false;
    }

    // The first picture of the first recording that starts after `start`.
    bool OpenFollowing(time64_t start)
    {
        // Recordings that fail to open or yield no picture are skipped, and later ones are tried.
        for (const LocalRecording& recording : m_player.RecordingsOf(m_deviceId)) {
            if (recording.start <= start)
                continue;
            DecodedPicture picture;
            if (m_reader.Open(recording) && m_reader.Next(picture)) {
                m_pending = std::move(picture);
                return true;
            }
        }
        return false;
    }

    // The next picture into m_pending; false at the end of the recordings.
    bool Advance()
    {
        // When the current file is spent it moves on to the first recording that starts after it.
        DecodedPicture picture;
        if (m_reader.Next(picture)) {
            m_pending = std::move(picture);
            return true;
        }
        m_pending.reset();
        return OpenFollowing(m_reader.Recording().start);
    }

    // The picture before `time` into m_pending.
    bool Previous(time64_t time)
    {
        // Looks back over windows of 1, 2, 4, ... 64 s, clamped to the start of the recording that
        // holds time. In each window it decodes forward, keeping the last picture earlier than
        // time. A window shorter than the gap between pictures holds none, so the window doubles.
        for (int64_t back = kTicksPerSecond; back <= 64 * kTicksPerSecond; back *= 2) {
            std::optional<DecodedPicture> before;
            if (!Position(std::max<time64_t>(time - back, RecordingStart(time))))
                return false;
            // The loop stops once Advance finds nothing, because Advance then leaves m_pending
            // empty.
            while (m_pending && m_pending->time < time) {
                before = std::move(m_pending);
                Advance();
            }
            if (before) {
                // Reposition just after it so that a step forward follows.
                const time64_t at = before->time;
                // Position puts that picture back into m_pending, so the step that Run grants
                // delivers it.
                Position(at);
                return m_pending.has_value();
            }
            // Stops once the window already reaches the recording's start; earlier recordings are
            // not searched.
            if (time - back <= RecordingStart(time))
                break;
        }
        return false;
    }

    // The end is inclusive here. Outside every recording it answers time itself, so Previous
    // positions at time and finds nothing before it.
    time64_t RecordingStart(time64_t time)
    {
        for (const LocalRecording& recording : m_player.RecordingsOf(m_deviceId))
            if (time >= recording.start && time <= recording.start + recording.length)
                return recording.start;
        return time;
    }

    // Runs under m_lock and releases it around decoding, callbacks and Report. Each pass handles
    // at most one of these, in this order: a pending seek, a repeat of the last picture, a
    // backward step, then a forward or stepped delivery. With nothing to do it waits on m_changed.
    void Run()
    {
        std::unique_lock lock(m_lock);
        bool start = true;
        while (!m_stopping) {
            const PlayMode mode = m_player.Mode();
            const auto now = std::chrono::steady_clock::now();
            if (m_seek) {
                const time64_t time = *m_seek;
                m_seek.reset();
                lock.unlock();
                // A seek to 0 means the start of the first recording.
                bool found = time != 0 && Position(time);
                if (time == 0) {
                    const auto recordings = m_player.RecordingsOf(m_deviceId);
                    found = !recordings.empty() && Position(recordings.front().start);
                }
                lock.lock();
                start = true;
                m_anchored = false;
                // m_pending is empty after a failed Position, so later passes wait until another
                // seek arrives.
                if (!found) {
                    lock.unlock();
                    Report(PlaybackStatus::kStreamError);
                    lock.lock();
                    continue;
                }
                if (m_reportCodec) {
                    m_reportCodec = false;
                    lock.unlock();
                    Report(EngineStatus::kCodecKnown);
                    lock.lock();
                }
                // A paused player shows the picture it moved to (not on open).
                if (mode != PlayMode::Forward && m_steps == 0 && time != 0)
                    m_steps = 1;
                continue;
            }
            // Shows the last picture again, without the start flag.
            if (m_repeat) {
                m_repeat = false;
                if (m_last) {
                    const DecodedPicture last = *m_last;
                    lock.unlock();
                    Deliver(last, false);
                    lock.lock();
                }
                continue;
            }
            // The first backward step after an anchor reset comes at once; later ones wait for
            // m_due, one picture period apart.
            const bool backwardDue = mode == PlayMode::Backward && (!m_anchored || now >= m_due);
            // A negative m_steps counts pending single steps back, and each pass uses one.
            if (m_steps < 0 || (backwardDue && m_steps == 0)) {
                if (m_steps < 0)
                    ++m_steps;
                if (!m_last) {
                    m_steps = 0;
                    m_changed.wait_for(lock, std::chrono::milliseconds(200));
                    continue;
                }
                const time64_t current = m_last->time;
                // The change count is noted so a change made during the search skips the wait
                // below.
                const uint64_t seen = m_changes;
                lock.unlock();
                const bool found = Previous(current);
                lock.lock();
                // Grants one delivery so the picture found is shown, even when paused or playing
                // backward.
                if (found)
                    m_steps = 1;
                if (mode == PlayMode::Backward) {
                    m_anchored = true;
                    // Picture period in µs: 25 fps at speed 2 gives 1e6 / 50 = 20,000 µs.
                    const double period = 1e6 / (FrameRateOr25() * m_player.Speed());
                    m_due = now + std::chrono::microseconds(static_cast<int64_t>(period));
                }
                // Nothing before it: looked for again later, unless a
                // change came while it was looked for.
                if (!found && m_changes == seen)
                    m_changed.wait_for(lock, std::chrono::milliseconds(200));
                continue;
            }
            const bool stepping = m_steps > 0;
            // Forward pacing ties the wall clock to the first picture delivered after an anchor
            // reset. Each later picture is due (picture time − anchor picture) / 10 µs after it,
            // divided by the speed: 5,000,000 ticks later at speed 2 is 250,000 µs. Steps skip the
            // pacing.
            if (m_pending && (stepping || mode == PlayMode::Forward)) {
                if (!stepping) {
                    if (!m_anchored) {
                        m_anchorTime = now;
                        m_anchorPicture = m_pending->time;
                        m_anchored = true;
                    }
                    const auto due = m_anchorTime + std::chrono::microseconds(static_cast<int64_t>(
                                                        (m_pending->time - m_anchorPicture) / 10.0 / m_player.Speed()));
                    if (now < due) {
                        m_changed.wait_until(lock, due);
                        continue;
                    }
                }
                DecodedPicture picture = std::move(*m_pending);
                m_pending.reset();
                if (m_steps > 0)
                    --m_steps;
                // The rate comes from the gap between consecutive pictures: a gap of 400,000 ticks
                // gives 25 fps.
                if (m_last && picture.time > m_last->time)
                    m_frameRate =
                        static_cast<float>(kTicksPerSecond / std::max<double>(1, picture.time - m_last->time));
                m_last = picture;
                const bool flag = start;
                start = false;
                ++m_count;
                const int every = m_every.load();
                // With m_every at N > 1, only every Nth picture counted by m_count reaches the
                // callback; with N = 3, counts 3, 6 and 9. Skipped pictures still become m_last,
                // and steps are never skipped.
                const bool skip = every > 1 && !stepping && m_count % every != 0;
                lock.unlock();
                if (!skip)
                    Deliver(picture, flag);
                // Only the session thread touches m_pending and m_reader, so decoding runs without
                // the lock.
                Advance();
                lock.lock();
                continue;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(500));
        }
    }

    // 25 fps stands in until a rate has been measured.
    double FrameRateOr25() const { return m_frameRate > 0 ? m_frameRate : 25.0; }

    LocalPlaybackPlayer& m_player;
    const uint64_t m_deviceId;
    FileReader m_reader; // the session thread's
    std::optional<DecodedPicture> m_pending;

    // The fields from here on are read and written under m_lock.
    bool m_reportCodec = false;
    std::optional<DecodedPicture> m_last;
    std::chrono::steady_clock::time_point m_anchorTime;
    time64_t m_anchorPicture = 0;
    std::chrono::steady_clock::time_point m_due;
    std::string m_codec;
    float m_frameRate = 0;
    int64_t m_count = 0;
};

LocalPlaybackPlayer::LocalPlaybackPlayer() = default;

// Sessions hold a reference to the player, so they are stopped before its members go away.
LocalPlaybackPlayer::~LocalPlaybackPlayer() { StopSessions(); }

// Returns a copy, in start order, so callers can loop over it without m_lock; device 0 selects
// every device.
std::vector<LocalRecording> LocalPlaybackPlayer::RecordingsOf(uint64_t deviceId)
{
    std::vector<LocalRecording> recordings;
    std::lock_guard lock(m_lock);
    for (const LocalRecording& recording : m_recordings)
        if (deviceId == 0 || recording.deviceId == deviceId)
            recordings.push_back(recording);
    return recordings;
}

// Probing runs outside the lock. Files without video or length are left out. A path already known
// counts as success without a second entry, and the stable sort keeps insertion order among equal
// starts.
bool LocalPlaybackPlayer::Add(const std::string& path, LocalRecording recording)
{
    recording.path = path;
    recording.length = ProbeLength(path);
    if (recording.length <= 0) {
        qWarning("xaclientengine: no video in %s; left out", path.c_str());
        return false;
    }
    std::lock_guard lock(m_lock);
    for (const LocalRecording& known : m_recordings)
        if (known.path == path)
            return true;
    m_recordings.push_back(std::move(recording));
    std::stable_sort(m_recordings.begin(), m_recordings.end(),
                     [](const LocalRecording& a, const LocalRecording& b) { return a.start < b.start; });
    return true;
}

// The std::error_code overloads make filesystem errors end the scan instead of throwing. Paths are
// sorted so files are added in a fixed order. It answers true even when no file qualifies.
bool LocalPlaybackPlayer::OpenLocalFolder(const char16_t* path, int subfolders)
{
    const std::string folder = Utf8Of(path);
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return false;
    std::vector<std::string> files;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    if (subfolders != 0) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, options, error))
            if (entry.is_regular_file(error))
                files.push_back(entry.path().string());
    } else {
        for (const auto& entry : std::filesystem::directory_iterator(folder, options, error))
            if (entry.is_regular_file(error))
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        LocalRecording recording;
        if (!ParseRecordingName(file, recording, true)) {
            qWarning("xaclientengine: %s is not named as a recording; left out", file.c_str());
            continue;
        }
        Add(file, recording);
    }
    return true;
}

// A directory is scanned with its subfolders. A single file needs only the stamp in its name; its
// ids come from the arguments, and negative ids are refused.
bool LocalPlaybackPlayer::OpenLocalFile(const char16_t* path, int serverId, int deviceId)
{
    const std::string file = Utf8Of(path);
    std::error_code error;
    if (!file.empty() && std::filesystem::is_directory(file, error))
        return OpenLocalFolder(path, 1);
    LocalRecording recording;
    if (file.empty() || serverId < 0 || deviceId < 0 || !ParseRecordingName(file, recording, false))
        return false;
    recording.serverId = static_cast<uint64_t>(serverId);
    recording.deviceId = static_cast<uint64_t>(deviceId);
    return Add(file, recording);
}

// Day bounds come from local time through mktime, while file stamps are UTC. Each recording of the
// device is clipped to [dayStart, dayEnd), so one crossing midnight gives only its part inside the
// day. With out->periods null only the needed count is returned; otherwise at most out->count
// periods are copied and count is set to the number filled.
bool LocalPlaybackPlayer::SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out)
{
    if (out == nullptr || year < 1970 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_isdst = -1;
    const time_t midnight = mktime(&parts);
    // mktime carries an impossible day into the next month, which changes tm_mday: day 31 of a
    // 30-day month is refused this way.
    if (midnight == static_cast<time_t>(-1) || parts.tm_mday != day)
        return false;
    parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    // mktime carries day + 1 over month and year ends, so dayEnd is the next local midnight even
    // on days of unusual length.
    parts.tm_mday = day + 1;
    parts.tm_isdst = -1;
    const time_t next = mktime(&parts);
    const time64_t dayStart = kUnixEpochTicks + static_cast<int64_t>(midnight) * kTicksPerSecond;
    const time64_t dayEnd = kUnixEpochTicks + static_cast<int64_t>(next) * kTicksPerSecond;
    std::vector<SLocalRecordPeriod> periods;
    for (const LocalRecording& recording : RecordingsOf(source.deviceId)) {
        const time64_t from = std::max(recording.start, dayStart);
        const time64_t to = std::min(recording.start + recording.length, dayEnd);
        if (from >= to)
            continue;
        SLocalRecordPeriod period;
        period.serverId = recording.serverId;
        period.start = static_cast<uint64_t>(from);
        period.length = static_cast<uint64_t>(to - from);
        periods.push_back(period);
    }
    if (out->periods == nullptr) {
        out->count = static_cast<int32_t>(periods.size());
        return true;
    }
    const size_t filled = std::min(periods.size(), static_cast<size_t>(std::max(0, out->count)));
    std::copy_n(periods.begin(), filled, out->periods);
    out->count = static_cast<int32_t>(filled);
    return true;
}

namespace {

// Copies `text` into `out` (zero-terminated), cut at a UTF-8 character's
// boundary when it does not fit.
void CopyName(const std::string& text, char (&out)[144])
{
    // Keeps at most 143 bytes for the terminator's sake. If the cut lands on a continuation byte
    // (10xxxxxx), it backs off to the byte that starts that character.
    size_t size = std::min(text.size(), sizeof out - 1);
    if (size < text.size())
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
    std::memcpy(out, text.data(), size);
    out[size] = '\0';
}

} // namespace

// Gives one record per (server, device) pair, ordered by that pair, with value set to the earliest
// start. The name is the parent folder of the path-first recording, a newline, then the device id;
// sorting by path decides which recording names it. The count works as in SetLocalSource.
bool LocalPlaybackPlayer::GetLocalDevices(SLocalDeviceRecord* records, int* count)
{
    if (count == nullptr)
        return false;
    std::vector<LocalRecording> recordings;
    {
        std::lock_guard lock(m_lock);
        recordings = m_recordings;
    }
    std::sort(recordings.begin(), recordings.end(),
              [](const LocalRecording& a, const LocalRecording& b) { return a.path < b.path; });
    std::map<std::pair<uint64_t, uint64_t>, SLocalDeviceRecord> devices;
    for (const LocalRecording& recording : recordings) {
        const auto key = std::make_pair(recording.serverId, recording.deviceId);
        auto found = devices.find(key);
        if (found == devices.end()) {
            SLocalDeviceRecord record;
            record.serverId = recording.serverId;
            record.deviceId = recording.deviceId;
            record.value = static_cast<uint64_t>(recording.start);
            const std::string group = std::filesystem::path(recording.path).parent_path().filename().string();
            CopyName(group + "\n" + std::to_string(recording.deviceId), record.name);
            devices.emplace(key, record);
        } else {
            found->second.value = std::min(found->second.value, static_cast<uint64_t>(recording.start));
        }
    }
    if (records == nullptr) {
        *count = static_cast<int>(devices.size());
        return true;
    }
    int filled = 0;
    for (const auto& [key, record] : devices) {
        if (filled >= *count)
            break;
        records[filled++] = record;
    }
    *count = filled;
    return true;
}

int64_t LocalPlaybackPlayer::GetLocalValue()
{
    std::lock_guard lock(m_lock);
    return static_cast<int64_t>(m_recordings.size());
}

// Flags fixed 24-hour windows from start, not calendar days, up to kRecordingDayFlagsSize entries.
// A window gets 1 when any recording overlaps it; server 0 matches every server. A recording from
// start + 30 h lasting 2 h sets flags[1] only.
bool LocalPlaybackPlayer::GetRecordingDays(uint64_t serverId, uint64_t deviceId, time64_t start, time64_t end, int,
                                           uint8_t* flags, int* count)
{
    if (flags == nullptr || count == nullptr || end <= start)
        return false;
    const auto recordings = RecordingsOf(deviceId);
    int days = 0;
    for (time64_t day = start; day < end && days < kRecordingDayFlagsSize; day += kTicksPerDay, ++days) {
        flags[days] = 0;
        for (const LocalRecording& recording : recordings) {
            if ((serverId == 0 || recording.serverId == serverId) && recording.start < day + kTicksPerDay &&
                recording.start + recording.length > day)
                flags[days] = 1;
        }
    }
    *count = days;
    return true;
}

// Only video sessions are accepted, and audio callbacks are ignored. The handle is taken and the
// session registered under m_lock before its thread starts at GetPlayTime; *handle stays 0 on
// refusal.
bool LocalPlaybackPlayer::Open(int* handle, const SConnectSessionInfo* record, VideoCallback video,
                               void* videoContext, AudioCallback, void*, StatusCallback status, void* statusContext)
{
    if (handle == nullptr)
        return false;
    *handle = 0;
    if (record == nullptr || record->sessionType != kEngineSessionVideo)
        return false;
    auto session = std::make_shared<LocalSession>(*this, record->deviceId);
    session->video = video;
    session->videoContext = videoContext;
    session->status = status;
    session->statusContext = statusContext;
    {
        std::lock_guard lock(m_lock);
        *handle = NextHandle();
        AddSessionLocked(*handle, session);
    }
    session->Start(GetPlayTime());
    return true;
}

bool LocalPlaybackPlayer::OpenThumbnail(int*, const SConnectSessionInfo*, ThumbnailCallback, void*, StatusCallback,
                                        void*)
{
    return false; // recorded files have no thumbnail sessions
}

bool LocalPlaybackPlayer::RecordCommand(int, SExportItem, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return false; // a file session has no server to move to
}

// Always refused, as there are no thumbnail sessions to serve it.
bool LocalPlaybackPlayer::RequestThumbnail(time64_t) { return false; }

} // namespace xaengine
