/*
 * Plays recorded streams of recording servers. Each playback session runs a thread that logs in,
 * asks for the recording's start, frame rate and picture count with a RANGE request, then opens
 * the stream. It seeks to whole seconds and drops decoded pictures until the wanted one. Decoded
 * pictures queue under the session lock; the session thread paces them by the player's speed,
 * steps them, plays backward by reopening at the previous picture, and pauses the server when the
 * queue fills. Picture indexes map to tick times through the range. Thumbnail sessions use the
 * same range and seek to fetch one scaled picture per request, and the player keeps them in a map
 * of its own.
 */
#include "outside/xaclientengine/PlaybackPlayer.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include <QtGlobal>

extern "C" {
#include <libswscale/swscale.h>
}

#include "common/I420Picture.h"
#include "common/SubFrame.h"
#include "common/Swscale.h"
#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/LiveViewPlayer.h"
#include "outside/xaclientengine/XaspStreamConnection.h"

namespace xaengine {

namespace {

// The Unix epoch as a tick count. With 10,000,000 ticks a second a tick is 100 ns, and a range's
// start counts whole seconds from this epoch.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
// Pictures a playing session keeps ahead; the server is paused above.
constexpr size_t kQueueHigh = 8;
// How long a thumbnail may take.
constexpr auto kThumbnailWait = std::chrono::seconds(10);
// A wait long enough to stand for no limit, used by Idle.
constexpr auto kForever = std::chrono::hours(24 * 365);

// The pictures of one media payload: its sub-frames that are not audio.
int64_t VideoPicturesIn(const uint8_t* payload, uint32_t length)
{
    // A payload with two video sub-frames and one audio sub-frame counts 2.
    int64_t pictures = 0;
    ForEachSubFrame(payload, length, [&](const SubFrameHeader& header, const uint8_t*) {
        if (!IsAudioFrameType(header.type))
            ++pictures;
    });
    return pictures;
}

// Sends one request on its own connection and reads the reply head.
bool Transact(const std::string& host, int port, const std::string& request, std::string& head)
{
    // Tries each address getaddrinfo gives until one yields a complete reply head. The head grows
    // across recv calls until the blank line that ends it, or until it passes 8192 bytes. False
    // means no address gave a complete head.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    bool done = false;
    for (addrinfo* at = found; at != nullptr && !done; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        // Sends and receives give up after kXaspConnectTimeoutMs counted in whole seconds; the
        // milliseconds below a second are dropped by the division.
        timeval timeout{kXaspConnectTimeoutMs / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (connect(fd, at->ai_addr, at->ai_addrlen) == 0 &&
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[512];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(got));
            }
            done = head.find("\r\n\r\n") != std::string::npos;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return done;
}

std::optional<long long> HeaderNumber(const std::string& head, const std::string& name)
{
    // The key starts with CRLF, so only a header line can match, never the status line. strtoll
    // skips spaces after the colon, so "Frame-Rate: 25" gives 25; a value with no digits gives
    // nullopt.
    const std::string key = "\r\n" + name + ":";
    const size_t at = head.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const char* value = head.c_str() + at + key.size();
    const long long number = std::strtoll(value, &end, 10);
    if (end == value)
        return std::nullopt;
    return number;
}

IPBPlayer::frameInfo RecordOf(bool start)
{
    // Every other field keeps its default. Playback sessions pass true only for the first picture
    // after an open or seek; thumbnails always pass true.
    IPBPlayer::frameInfo info;
    info.startFlag = start ? 1 : 0;
    return info;
}

} // namespace

bool RequestRecordingRange(const std::string& host, int port, const std::string& url, RecordingRange& range)
{
    std::string head;
    // The RANGE request goes on a connection of its own, apart from the session's stream. The
    // reply must carry Start-Time in Unix seconds, Frame-Rate and Frame-Count.
    if (!Transact(host, port, "RANGE " + url + " XASP/1.0\r\nCSeq: 1\r\n\r\n", head))
        return false;
    const size_t space = head.find(' ');
    // The status code is read right after the first space, so "XASP/1.0 200 OK" passes and any
    // other code fails.
    if (space == std::string::npos || head.compare(space + 1, 3, "200") != 0)
        return false;
    const auto start = HeaderNumber(head, "Start-Time");
    const auto fps = HeaderNumber(head, "Frame-Rate");
    const auto count = HeaderNumber(head, "Frame-Count");
    // These bounds keep later arithmetic sound: fps from 1 to 1000 keeps PictureTime and PictureAt
    // from dividing by zero, and a count up to 2^30 fits an int.
    if (!start || !fps || !count || *start < 0 || *fps <= 0 || *fps > 1000 || *count <= 0 || *count > (1 << 30))
        return false;
    range.start = *start;
    range.fps = static_cast<int>(*fps);
    range.count = static_cast<int>(*count);
    return true;
}

time64_t PictureTime(const RecordingRange& range, int64_t index)
{
    // Each index adds ticks per second divided by fps, rounded down. At 25 fps, picture 3 lies 3 *
    // 10,000,000 / 25 = 1,200,000 ticks (0.12 s) after the start.
    return kUnixEpochTicks + range.start * kTicksPerSecond + index * kTicksPerSecond / range.fps;
}

int64_t PictureAt(const RecordingRange& range, time64_t time)
{
    // Gives the first picture at or after `time`. At 25 fps and 0.05 s (500,000 ticks) after the
    // start, scaled is 12,500,000 and the index is 2. At -0.05 s it is -1, which callers treat as
    // outside the recording.
    const int64_t offset = time - kUnixEpochTicks - range.start * kTicksPerSecond;
    const int64_t scaled = offset * range.fps;
    // Rounded up, also below zero.
    return scaled >= 0 ? (scaled + kTicksPerSecond - 1) / kTicksPerSecond : -((-scaled) / kTicksPerSecond);
}

int64_t PictureAtOrBefore(const RecordingRange& range, time64_t time)
{
    // Picture k is shown from PictureTime(k) on: the largest k with
    // k * ticks / fps (rounded down) <= offset, that is k * ticks < (offset + 1) * fps.
    const __int128 offset = static_cast<__int128>(time) - kUnixEpochTicks - range.start * kTicksPerSecond;
    if (offset < 0)
        return -1;
    // At 25 fps and an offset of 500,000 ticks, (500,001 * 25 - 1) / 10,000,000 = 1, since picture
    // 1 starts at 400,000 and picture 2 at 800,000. The 128-bit type keeps offset * fps from
    // overflowing for far times.
    const __int128 index = ((offset + 1) * range.fps - 1) / kTicksPerSecond;
    // An index beyond int64 is clamped rather than wrapped.
    return index > INT64_MAX ? INT64_MAX : static_cast<int64_t>(index);
}

std::string ScaleI420(const uint8_t* picture, int width, int height, int toWidth, int toHeight)
{
    if (picture == nullptr || !IsPictureSizeAllowed(width, height) || !IsPictureSizeAllowed(toWidth, toHeight))
        return {};
    // Pictures wider than 799 or taller than 599 use area scaling, smaller ones fast bilinear. The
    // CPU capability bits are masked out of either flag set.
    const unsigned flags =
        (width > 799 || height > 599 ? Cswscale::kAreaFlags : Cswscale::kFastBilinearFlags) & ~kScalerCpuCapabilityBits;
    SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_YUV420P, toWidth, toHeight, AV_PIX_FMT_YUV420P,
                                         static_cast<int>(flags), nullptr, nullptr, nullptr);
    if (context == nullptr)
        return {};
    // Planes are packed back to back with no row padding: luma, then the two chroma planes at
    // chromaWidth per row. This holds for both the source and the scaled buffer.
    const I420Layout in = I420LayoutOf(width, height);
    const I420Layout out = I420LayoutOf(toWidth, toHeight);
    std::string scaled(out.total, '\0');
    auto* target = reinterpret_cast<uint8_t*>(scaled.data());
    const uint8_t* sourcePlanes[3] = {picture, picture + in.lumaSize, picture + in.lumaSize + in.chromaSize};
    const int sourceStrides[3] = {width, static_cast<int>(in.chromaWidth), static_cast<int>(in.chromaWidth)};
    uint8_t* targetPlanes[3] = {target, target + out.lumaSize, target + out.lumaSize + out.chromaSize};
    const int targetStrides[3] = {toWidth, static_cast<int>(out.chromaWidth), static_cast<int>(out.chromaWidth)};
    const int rows = sws_scale(context, sourcePlanes, sourceStrides, 0, height, targetPlanes, targetStrides);
    sws_freeContext(context);
    // sws_scale returns the number of output rows written. Zero means nothing was scaled, and the
    // caller gets an empty string.
    return rows > 0 ? scaled : std::string();
}

// The status of a request of the stream that failed. Only the server's own
// answer (no picture at that time, no such recording) is the stream's error;
// a server that gives no answer has lost the stream, and so has one that
// cannot be reached any more while its stream plays (`playing`): a player
// must not take either for the end of the recording.
int FailedRequestStatus(ILiveClient* live, bool playing = false)
{
    // A client that is not a CXASPLiveClient counts as giving no reply, so its failure is a lost
    // stream.
    const auto* client = dynamic_cast<const CXASPLiveClient*>(live);
    const int reply = client != nullptr ? client->LastReply() : CXASPLiveClient::kReplyNone;
    if (reply == CXASPLiveClient::kReplyNoConnection)
        return playing ? PlaybackStatus::kStreamLost : PlaybackStatus::kConnectFailed;
    if (reply == CXASPLiveClient::kReplyNone)
        return PlaybackStatus::kStreamLost;
    return PlaybackStatus::kStreamError;
}

// One recorded stream of a playback player.
class PlaybackSession final : public PlayerSession, public std::enable_shared_from_this<PlaybackSession> {
public:
    // The target and url are set through Retarget, the same path Run takes when the session moves
    // to another server.
    PlaybackSession(PlaybackPlayer& player, int handle, const SConnectSessionInfo& record, std::string url)
        : m_player(player), m_handle(handle)
    {
        Retarget(record, std::move(url));
    }
    ~PlaybackSession() override { WipeText(m_target.password); }

    IPBPlayer::VideoCallback video = nullptr;
    void* videoContext = nullptr;
    IPBPlayer::AudioCallback audio = nullptr;
    void* audioContext = nullptr;
    IPBPlayer::StatusCallback status = nullptr;
    void* statusContext = nullptr;

    void Start(time64_t startAt)
    {
        {
            std::lock_guard lock(m_lock);
            // A start time of 0 means no seek, and Run opens at picture 0. Any other time becomes
            // a pending seek that Run takes instead of that first open.
            if (startAt != 0)
                m_seek = startAt;
        }
        // The thread holds a shared pointer to the session, so the session lives until Run returns
        // even after the player drops it.
        m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    }


    // Another server or profile: the session opens there again at its
    // current picture.
    bool Move(const SConnectSessionInfo& record)
    {
        // The url is checked here so that a record without a stream url fails at once. The move
        // itself runs on the session thread, which derives the url again.
        const std::string url = StreamUrlOf(record);
        if (url.empty())
            return false;
        std::lock_guard lock(m_lock);
        m_moveTo = std::make_unique<SConnectSessionInfo>(record);
        NotifyChange();
        return true;
    }

    time64_t StartTime() override
    {
        std::lock_guard lock(m_lock);
        // The value is 0 until the RANGE reply has set the range.
        return m_range.count > 0 ? PictureTime(m_range, 0) : 0;
    }

    float Bitrate() override
    {
        std::lock_guard lock(m_streamLock);
        if (m_live == nullptr)
            return 0;
        // Bits per second averaged over the time since the stream last opened: 1,000,000 bytes
        // received after 4 s give 2,000,000.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_openedAt).count();
        return seconds > 0 ? static_cast<float>(m_live->GetReceivedBytes() * 8.0 / seconds) : 0.0f;
    }
    float FrameRate() override
    {
        std::lock_guard lock(m_streamLock);
        return m_live != nullptr ? m_live->GetFrameRate() : 0.0f;
    }
    std::string Codec() override
    {
        std::lock_guard lock(m_lock);
        return m_codec;
    }
    void EnableAudio(bool on) override
    {
        std::lock_guard lock(m_streamLock);
        if (m_live != nullptr)
            m_live->EnableAudio(on);
    }

private:
    // A decoded picture with its index in the recording, from which PictureTime gives its time.
    struct Picture {
        SysUtils::RefcntPointer frame;
        int size = 0;
        int width = 0;
        int height = 0;
        int64_t index = 0;
    };

    void Retarget(const SConnectSessionInfo& record, std::string url)
    {
        // The old password is wiped before the new target replaces it. This runs from the
        // constructor and, under the session lock, for a move.
        WipeText(m_target.password);
        m_target = TargetOf(record);
        m_url = std::move(url);
    }

    // Decoder thread.
    static void OnVideo(int, const uint8_t* picture, int width, int height, void* context)
    {
        auto* self = static_cast<PlaybackSession*>(context);
        // Pictures that arrive after the session has closed are dropped before the lock is taken.
        if (picture == nullptr || width <= 0 || height <= 0 || self->m_closed.load())
            return;
        std::lock_guard lock(self->m_lock);
        // Each decoded picture takes the next index, counted from the second the stream was sought
        // to. Pictures below m_wantIndex are the ones the server sends from the start of that
        // second, and they are not queued.
        const int64_t index = self->m_nextIndex++;
        if (index < self->m_wantIndex)
            return;
        const size_t size = GetI420BufferSize(width, height);
        self->m_queue.push_back({MakeHolder(picture, size), static_cast<int>(size), width, height, index});
        self->NotifyChange();
    }
    // Receiver thread: counts the pictures the server has sent.
    static void OnPayload(const XaspStreamFormat&, const uint8_t* payload, uint32_t length, void* context)
    {
        auto* self = static_cast<PlaybackSession*>(context);
        std::lock_guard lock(self->m_lock);
        // Once the count reaches the recording's picture count, Run is woken so it can drain the
        // decoder.
        self->m_served += VideoPicturesIn(payload, length);
        if (self->m_served >= self->m_range.count)
            self->NotifyChange();
    }
    static void OnAudio(int, const uint8_t* data, int length, int channels, int bitsPerSample, int sampleRate,
                        void* context)
    {
        auto* self = static_cast<PlaybackSession*>(context);
        // Audio passes only for the player's audio session and only in forward play; in any other
        // mode it is dropped.
        if (self->audio == nullptr || data == nullptr || length <= 0 || self->m_closed.load() ||
            !self->m_player.IsAudioSession(self->m_handle) || self->m_player.Mode() != PlayMode::Forward)
            return;
        const CallbackScope scope(self);
        self->audio(Now(), MakeHolder(data, static_cast<size_t>(length)), length, bitsPerSample, sampleRate, channels,
                    self->audioContext);
    }

    void Report(int code)
    {
        // No status goes out once the session has closed.
        if (status != nullptr && !m_closed.load())
            status(code, statusContext);
    }

    // Opens the stream again so that its next picture is `index`. Without
    // the session lock.
    bool Reposition(int64_t index)
    {
        // The range is read once for the arithmetic below. The stream pointer is cleared for the
        // player's readers before the old stream closes. The queue and the server-playing flag are
        // reset so that no picture of the old stream is shown.
        const RecordingRange range = m_range;
        {
            std::lock_guard lock(m_streamLock);
            m_live = nullptr;
        }
        m_connection.CloseStream();
        {
            std::lock_guard lock(m_lock);
            m_queue.clear();
            m_serverPlaying = false;
        }
        std::string codec;
        // Audio is asked for only when this session is the player's audio session at the moment of
        // opening.
        const int failure = m_connection.OpenStream(m_url, m_target, &OnVideo, &OnAudio, this,
                                                    m_player.IsAudioSession(m_handle), codec, &OnPayload, this);
        if (failure != 0) {
            Report(FailedRequestStatus(m_connection.Stream()));
            return false;
        }
        // The server moves in whole seconds; pictures before `index` are
        // dropped as they come.
        const int64_t second = index / range.fps;
        // For index 53 at 25 fps, the server seeks to start + 2 s and m_nextIndex becomes 50.
        // Pictures 50 to 52 are decoded but dropped by OnVideo.
        ILiveClient* live = m_connection.Stream();
        auto* client = dynamic_cast<CXASPLiveClient*>(live);
        // Seek positions are whole Unix seconds, sent as 32 bits.
        if (client == nullptr || !client->SeekRequest(static_cast<uint32_t>(range.start + second))) {
            Report(FailedRequestStatus(client));
            return false;
        }
        {
            std::lock_guard lock(m_lock);
            // m_served starts at the first picture of that second, so the drain check counts what
            // the server sends from there.
            m_nextIndex = second * range.fps;
            m_served = m_nextIndex;
            m_drained = false;
            m_wantIndex = index;
            // A codec that differs from the last one is reported once, through ReportCodec, after
            // the open.
            const bool known = m_codec == codec;
            m_codec = codec;
            if (!known)
                m_reportCodec = true;
        }
        {
            // m_live is published only after the seek has succeeded, so Bitrate and FrameRate read
            // 0 until then.
            std::lock_guard lock(m_streamLock);
            m_live = live;
            m_openedAt = std::chrono::steady_clock::now();
        }
        return true;
    }

    void Deliver(Picture picture, bool start)
    {
        // The player is told the picture's time even when there is no video callback or when
        // m_option is 1, which keeps pictures from the callback.
        const time64_t time = PictureTime(m_range, picture.index);
        m_player.Delivered(time);
        if (video != nullptr && !m_closed.load() && m_option.load() != 1)
            video(time, picture.frame, picture.size, picture.width, picture.height, RecordOf(start), videoContext);
    }

    void Run()
    {
        // A failed login or RANGE request is reported once. The thread then idles until Stop
        // instead of ending on its own.
        if (!m_connection.Login(m_target)) {
            Report(PlaybackStatus::kLoginFailed);
            Idle();
            return;
        }
        RecordingRange range;
        if (!RequestRecordingRange(m_target.host, m_target.port, m_url, range)) {
            Report(PlaybackStatus::kStreamError);
            Idle();
            return;
        }
        bool open = false;
        {
            std::unique_lock lock(m_lock);
            m_range = range;
            // The first picture after the open is marked as a start.
            m_startPending = true;
        }
        // With a seek pending from Start, the loop opens at that seek instead of at picture 0.
        if (!m_seek) {
            open = Reposition(0);
            if (open)
                ReportCodec();
        }
        std::unique_lock lock(m_lock);
        // Each pass does one thing, in a fixed order: a move, a seek, a repeat, waiting while
        // closed, the drain, a backward step, starting or pausing the server, handing out a
        // picture, and the loss check. Every branch that drops the lock goes round again, so a
        // change made meanwhile is seen first.
        while (!m_stopping) {
            const PlayMode mode = m_player.Mode();
            const auto now = std::chrono::steady_clock::now();
            if (m_moveTo) {
                // The other server goes on at the time of the next picture.
                const auto record = std::move(m_moveTo);
                // For a session at picture 40, the other server goes on at the time of picture 41.
                // A session that has shown nothing starts at the new recording's first picture.
                const time64_t next = m_current >= 0 ? PictureTime(m_range, m_current + 1) : 0;
                Retarget(*record, StreamUrlOf(*record));
                lock.unlock();
                {
                    std::lock_guard streamLock(m_streamLock);
                    m_live = nullptr;
                }
                // The whole connection closes, not only the stream, because the login belongs to
                // the old target.
                m_connection.Close();
                open = false;
                RecordingRange range;
                int failure = 0;
                if (!m_connection.Login(m_target))
                    failure = PlaybackStatus::kLoginFailed;
                else if (!RequestRecordingRange(m_target.host, m_target.port, m_url, range))
                    failure = PlaybackStatus::kStreamError;
                if (failure != 0)
                    Report(failure);
                lock.lock();
                // A seek requested meanwhile wins over the position carried over from the old
                // server. After a failure the session stays closed until a new seek or move.
                if (failure == 0) {
                    m_range = range;
                    if (!m_seek)
                        m_seek = next != 0 ? next : PictureTime(m_range, 0);
                }
                continue;
            }
            if (m_seek) {
                const int64_t index = PictureAt(m_range, *m_seek);
                m_seek.reset();
                m_startPending = true;
                // Pacing starts again from the first picture after the seek.
                m_anchored = false;
                lock.unlock();
                if (index < 0 || index >= m_range.count) {
                    // Outside the recording: the stream ends.
                    {
                        std::lock_guard streamLock(m_streamLock);
                        m_live = nullptr;
                    }
                    m_connection.CloseStream();
                    open = false;
                    Report(PlaybackStatus::kStreamError);
                    lock.lock();
                    m_queue.clear();
                    continue;
                }
                open = Reposition(index);
                if (open)
                    ReportCodec();
                lock.lock();
                // A paused player shows the picture it moved to.
                if (open && mode != PlayMode::Forward && m_steps == 0)
                    m_steps = 1;
                continue;
            }
            // A repeat sends the last shown picture again, not marked as a start. With nothing
            // shown yet it does nothing.
            if (m_repeat) {
                m_repeat = false;
                if (m_last.size > 0) {
                    Picture last = m_last;
                    lock.unlock();
                    Deliver(last, false);
                    lock.lock();
                }
                continue;
            }
            // Without an open stream, the loop sleeps until it is woken, so only a seek, move,
            // repeat or stop leads to work.
            if (!open) {
                m_changed.wait(lock);
                continue;
            }
            if (!m_drained && m_served >= m_range.count) {
                // The server has sent the recording's last picture: the
                // decoder hands out the pictures it still holds back.
                m_drained = true;
                lock.unlock();
                if (auto* client = dynamic_cast<CXASPLiveClient*>(m_connection.Stream()))
                    client->DrainDecoder();
                lock.lock();
                continue;
            }
            // A step back opens the stream at the previous picture.
            const bool backwardDue = mode == PlayMode::Backward && (!m_anchored || now >= m_due);
            // In backward play a step is due at once and then each time m_due passes.
            // m_backwardStep keeps a further step from starting before the reopened picture has
            // been shown.
            if (m_steps < 0 || (backwardDue && m_steps == 0 && !m_backwardStep)) {
                if (m_steps < 0)
                    ++m_steps;
                // At picture 30 the stream reopens at 29. With nothing shown it reopens at the
                // recording's last picture. At picture 0 nothing lies before it, so pending steps
                // are dropped and the loop checks again in 200 ms.
                const int64_t previous = (m_current >= 0 ? m_current : m_range.count) - 1;
                if (previous < 0) {
                    m_steps = 0;
                    m_changed.wait_for(lock, std::chrono::milliseconds(200));
                    continue;
                }
                lock.unlock();
                open = Reposition(previous);
                lock.lock();
                m_backwardStep = true;
                continue;
            }
            // Pictures are wanted in forward play, for pending forward steps, and for a backward
            // step's reopened picture.
            const bool wanting = mode == PlayMode::Forward || m_steps > 0 || m_backwardStep;
            const bool atEnd = m_nextIndex >= m_range.count;
            // Flow: the server plays while pictures are wanted and few wait.
            if (!m_serverPlaying && wanting && m_queue.size() < kQueueHigh / 2 && !atEnd) {
                m_serverPlaying = true;
                lock.unlock();
                ILiveClient* live = m_connection.Stream();
                const bool played = live != nullptr && live->Play();
                lock.lock();
                if (!played) {
                    open = false;
                    lock.unlock();
                    Report(FailedRequestStatus(live, true));
                    lock.lock();
                }
                continue;
            }
            // The server is paused once 8 pictures wait while pictures are wanted, or as soon as
            // one waits when none are. It plays again when fewer than 4 wait and pictures are
            // wanted.
            if (m_serverPlaying && m_queue.size() >= (wanting ? kQueueHigh : 1)) {
                m_serverPlaying = false;
                lock.unlock();
                if (auto* client = dynamic_cast<CXASPLiveClient*>(m_connection.Stream()))
                    client->PauseRequest();
                lock.lock();
                continue;
            }
            if (!m_queue.empty() && (m_steps > 0 || m_backwardStep || mode == PlayMode::Forward)) {
                const bool stepping = m_steps > 0 || m_backwardStep;
                if (!stepping) {
                    const float speed = m_player.Speed();
                    const int64_t index = m_queue.front().index;
                    if (!m_anchored) {
                        m_anchorTime = now;
                        m_anchorIndex = index;
                        m_anchored = true;
                    }
                    // Forward pictures keep to the clock from the anchor. At 25 fps and speed 2,
                    // the picture 10 after the anchor is due 10 * 1e6 / 50 = 200,000 microseconds
                    // after it. Steps go out at once.
                    const auto due = m_anchorTime + std::chrono::microseconds(static_cast<int64_t>(
                                                        (index - m_anchorIndex) * 1e6 / (m_range.fps * speed)));
                    if (now < due) {
                        m_changed.wait_until(lock, due);
                        continue;
                    }
                }
                Picture picture = std::move(m_queue.front());
                m_queue.pop_front();
                const int every = m_every.load();
                // With m_every above 1, forward play shows only indexes that are multiples of it;
                // at 4, pictures 0, 4 and 8 pass. Steps show every picture.
                if (every > 1 && !stepping && picture.index % every != 0)
                    continue;
                if (m_steps > 0)
                    --m_steps;
                // After a backward step in backward play, the next step is due one picture
                // interval later at the current speed, for example 20 ms at 25 fps and speed 2.
                if (m_backwardStep) {
                    m_backwardStep = false;
                    if (mode == PlayMode::Backward) {
                        m_anchored = true;
                        m_due = now + std::chrono::microseconds(
                                          static_cast<int64_t>(1e6 / (m_range.fps * m_player.Speed())));
                    }
                }
                // The start mark goes only to the first picture after an open or a seek.
                const bool start = m_startPending;
                m_startPending = false;
                m_current = picture.index;
                // The last picture is kept for a repeat.
                m_last = picture;
                lock.unlock();
                Deliver(std::move(picture), start);
                lock.lock();
                continue;
            }
            // A media connection that breaks while the server should send
            // (its server killed, the connection cut) is told once; the
            // session waits for a seek to open the stream again. Its close
            // after the recording's last picture is no loss.
            if (m_serverPlaying && m_served < m_range.count) {
                // The change count is read before the lock is dropped, so a change made during the
                // check is noticed.
                const uint64_t seen = m_changes;
                lock.unlock();
                ILiveClient* live = m_connection.Stream();
                const bool lost = live != nullptr && live->IsStreamLost();
                if (lost)
                    Report(PlaybackStatus::kStreamLost);
                lock.lock();
                if (lost) {
                    open = false;
                    continue;
                }
                // A picture, seek or stop that came meanwhile is taken now,
                // not after the wait.
                if (m_changes != seen)
                    continue;
            }
            // In backward play the loop sleeps until the next step is due; otherwise it checks
            // again after at most 500 ms.
            if (mode == PlayMode::Backward && m_anchored)
                m_changed.wait_until(lock, m_due);
            else
                m_changed.wait_for(lock, std::chrono::milliseconds(500));
        }
        // The stream pointer is cleared for the player's readers before the connection closes.
        lock.unlock();
        {
            std::lock_guard streamLock(m_streamLock);
            m_live = nullptr;
        }
        m_connection.Close();
    }

    void ReportCodec()
    {
        bool report = false;
        {
            std::lock_guard lock(m_lock);
            // The flag is taken and cleared under the lock, and the status goes out only after the
            // lock is released.
            report = m_reportCodec;
            m_reportCodec = false;
        }
        if (report)
            Report(EngineStatus::kCodecKnown);
    }

    void Idle()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, kForever, [&] { return m_stopping; });
    }

    PlaybackPlayer& m_player;
    const int m_handle;
    XaspTarget m_target;
    std::string m_url;
    XaspStreamConnection m_connection;
    RecordingRange m_range;

    // Two locks, never nested, neither held across a callback or a request:
    // m_streamLock guards the open stream for the player's readers, the
    // base's m_lock everything the session thread and the decoder thread
    // share.
    std::mutex m_streamLock; // m_live and m_openedAt
    ILiveClient* m_live = nullptr;
    std::chrono::steady_clock::time_point m_openedAt;

    // A move waiting for the session thread, set under m_lock.
    std::unique_ptr<SConnectSessionInfo> m_moveTo;
    bool m_backwardStep = false;
    bool m_startPending = false;
    bool m_serverPlaying = false;
    bool m_reportCodec = false;
    // The index the next decoded picture gets.
    int64_t m_nextIndex = 0;
    // Pictures the server has sent (the index of the next one), and whether
    // the decoder was drained after the recording's last.
    int64_t m_served = 0;
    bool m_drained = false;
    // The first index OnVideo queues after a reposition.
    int64_t m_wantIndex = 0;
    // The index of the last picture handed out, or -1 before any has been.
    int64_t m_current = -1;
    std::deque<Picture> m_queue;
    Picture m_last;
    // The clock and index that forward pacing counts from. m_due is when the next backward step is
    // due.
    std::chrono::steady_clock::time_point m_anchorTime;
    int64_t m_anchorIndex = 0;
    std::chrono::steady_clock::time_point m_due;
    std::string m_codec;
};

// One thumbnail stream: a picture per request, scaled.
class ThumbnailSession : public std::enable_shared_from_this<ThumbnailSession> {
public:
    ThumbnailSession(const SConnectSessionInfo& record, std::string url)
        : m_target(TargetOf(record)), m_url(std::move(url))
    {
        // A size of 0 takes the default of 320 by 240. OpenThumbnail refuses negative sizes before
        // a session is made.
        m_width = record.thumbnailWidth > 0 ? record.thumbnailWidth : 320;
        m_height = record.thumbnailHeight > 0 ? record.thumbnailHeight : 240;
    }
    ~ThumbnailSession() { WipeText(m_target.password); }

    IPBPlayer::ThumbnailCallback thumbnail = nullptr;
    void* thumbnailContext = nullptr;
    IPBPlayer::StatusCallback status = nullptr;
    void* statusContext = nullptr;

    void Start()
    {
        m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    }
    void Stop()
    {
        // m_closed is set before the thread is woken, so no new status or thumbnail goes out once
        // Stop has begun.
        m_closed.store(true);
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        JoinUnlessSelf(m_thread);
    }
    void Request(time64_t time)
    {
        std::lock_guard lock(m_lock);
        // A newer request replaces one not yet taken, so only the latest time is fetched.
        m_request = time;
        m_changed.notify_all();
    }

private:
    static void OnVideo(int, const uint8_t* picture, int width, int height, void* context)
    {
        auto* self = static_cast<ThumbnailSession*>(context);
        if (picture == nullptr || width <= 0 || height <= 0)
            return;
        std::lock_guard lock(self->m_lock);
        const int64_t index = self->m_nextIndex++;
        // Only the picture with the wanted index is kept, and only the first one. Later pictures
        // are counted and dropped.
        if (index != self->m_wantIndex || self->m_gotHeight != 0)
            return;
        self->m_picture.assign(reinterpret_cast<const char*>(picture), GetI420BufferSize(width, height));
        self->m_gotWidth = width;
        self->m_gotHeight = height;
        self->m_changed.notify_all();
    }
    // Receiver thread: counts the pictures the server has sent.
    static void OnPayload(const XaspStreamFormat&, const uint8_t* payload, uint32_t length, void* context)
    {
        auto* self = static_cast<ThumbnailSession*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_served += VideoPicturesIn(payload, length);
        if (self->m_served >= self->m_range.count)
            self->m_changed.notify_all();
    }

    void Report(int code)
    {
        if (status != nullptr && !m_closed.load())
            status(code, statusContext);
    }

    // The picture at `time`, scaled, or the failure's status.
    int Fetch(time64_t time, std::string& scaled, time64_t& pictureTime)
    {
        // The login and the recording's range are fetched once and kept for later requests. A
        // count of 0 means the range is not yet known.
        if (!m_loggedIn) {
            if (!m_connection.Login(m_target))
                return PlaybackStatus::kLoginFailed;
            m_loggedIn = true;
        }
        if (m_range.count == 0 && !RequestRecordingRange(m_target.host, m_target.port, m_url, m_range))
            return PlaybackStatus::kStreamError;
        const int64_t index = PictureAt(m_range, time);
        // A time outside the recording fails without opening a stream.
        if (index < 0 || index >= m_range.count)
            return PlaybackStatus::kStreamError;
        const int64_t second = index / m_range.fps;
        {
            std::lock_guard lock(m_lock);
            m_nextIndex = second * m_range.fps;
            m_served = m_nextIndex;
            m_wantIndex = index;
            m_gotWidth = m_gotHeight = 0;
            m_picture.clear();
        }
        std::string codec;
        if (m_connection.OpenStream(m_url, m_target, &OnVideo, nullptr, this, false, codec, &OnPayload, this) != 0) {
            // Only an unreachable server is reported as a connect failure. Any other failure to
            // open is reported as a failed thumbnail.
            return FailedRequestStatus(m_connection.Stream()) == PlaybackStatus::kConnectFailed
                ? PlaybackStatus::kConnectFailed
                : PlaybackStatus::kThumbnailFailed;
        }
        auto* client = dynamic_cast<CXASPLiveClient*>(m_connection.Stream());
        // The server seeks to the picture's whole second and plays. As in a playback session, the
        // pictures before the wanted one are dropped.
        if (client == nullptr || !client->SeekRequest(static_cast<uint32_t>(m_range.start + second)) ||
            !client->Play()) {
            m_connection.CloseStream();
            return PlaybackStatus::kStreamError;
        }
        std::string picture;
        int width = 0;
        int height = 0;
        {
            std::unique_lock lock(m_lock);
            // The wait ends on a stop, on the wanted picture, or once the server has sent the
            // whole recording, and after 10 seconds at most.
            const auto deadline = std::chrono::steady_clock::now() + kThumbnailWait;
            const auto sentAll = [&] { return m_served >= m_range.count; };
            m_changed.wait_until(lock, deadline, [&] { return m_stopping || m_gotHeight != 0 || sentAll(); });
            if (!m_stopping && m_gotHeight == 0 && sentAll()) {
                // The picture is among the last of the recording, which the
                // decoder holds back until the stream ends.
                lock.unlock();
                client->DrainDecoder();
                lock.lock();
            }
            // Whatever has arrived is taken. A height of 0 means no picture came, and the request
            // fails.
            picture.swap(m_picture);
            width = m_gotWidth;
            height = m_gotHeight;
        }
        m_connection.CloseStream();
        if (height == 0)
            return PlaybackStatus::kThumbnailFailed;
        scaled = ScaleI420(reinterpret_cast<const uint8_t*>(picture.data()), width, height, m_width, m_height);
        if (scaled.empty())
            return PlaybackStatus::kThumbnailFailed;
        // The reported time is the picture's own, which can be later than the request because
        // PictureAt rounds up.
        pictureTime = PictureTime(m_range, index);
        return 0;
    }

    void Run()
    {
        std::unique_lock lock(m_lock);
        while (true) {
            // Requests are handled one at a time. One made while a fetch runs is taken on the next
            // pass.
            m_changed.wait(lock, [&] { return m_stopping || m_request.has_value(); });
            if (m_stopping)
                break;
            const time64_t time = *m_request;
            m_request.reset();
            lock.unlock();
            std::string scaled;
            time64_t pictureTime = 0;
            const int failure = Fetch(time, scaled, pictureTime);
            if (failure != 0) {
                Report(failure);
            } else if (thumbnail != nullptr && !m_closed.load()) {
                thumbnail(pictureTime, MakeHolder(reinterpret_cast<const uint8_t*>(scaled.data()), scaled.size()),
                          static_cast<int>(scaled.size()), m_width, m_height, RecordOf(true), thumbnailContext);
            }
            lock.lock();
        }
        lock.unlock();
        m_connection.Close();
    }

    XaspTarget m_target;
    const std::string m_url;
    int m_width = 320;
    int m_height = 240;
    XaspStreamConnection m_connection;
    bool m_loggedIn = false;
    RecordingRange m_range;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::optional<time64_t> m_request;
    int64_t m_nextIndex = 0;
    // Pictures the server has sent: the index of the next one.
    int64_t m_served = 0;
    int64_t m_wantIndex = 0;
    std::string m_picture;
    int m_gotWidth = 0;
    int m_gotHeight = 0;
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

PlaybackPlayer::PlaybackPlayer() = default;

PlaybackPlayer::~PlaybackPlayer()
{
    StopSessions();
    // Thumbnail sessions are moved out under the lock and stopped after it is released, because
    // Stop waits for each session's thread.
    std::map<int, std::shared_ptr<ThumbnailSession>> thumbnails;
    {
        std::lock_guard lock(m_lock);
        thumbnails.swap(m_thumbnails);
    }
    for (auto& [handle, session] : thumbnails)
        session->Stop();
}

// No periods are given: the count is set to 0 and the call fails.
bool PlaybackPlayer::SetLocalSource(SLocalSourceInfo, int, int, int, SLocalPeriodList* out)
{
    // Recording servers answer their periods through their log queries.
    if (out != nullptr)
        out->count = 0;
    return false;
}

int64_t PlaybackPlayer::GetLocalValue() { return 0; }

// No recording days come from this player: the count is set to 0 and the call fails.
bool PlaybackPlayer::GetRecordingDays(uint64_t, uint64_t, time64_t, time64_t, int, uint8_t*, int* count)
{
    if (count != nullptr)
        *count = 0;
    return false;
}

bool PlaybackPlayer::Open(int* handle, const SConnectSessionInfo* record, VideoCallback video, void* videoContext,
                          AudioCallback audio, void* audioContext, StatusCallback status, void* statusContext)
{
    if (handle == nullptr)
        return false;
    *handle = 0;
    // From here on the handle reads 0 on every failure.
    if (record == nullptr)
        return false;
    const std::string url = StreamUrlOf(*record);
    if (url.empty()) {
        qWarning("xaclientengine: playback session refused (address, port or session type)");
        return false;
    }
    // The session is made and registered under the lock and started after it is released. A play
    // time of 0 opens it at its first picture.
    std::shared_ptr<PlaybackSession> session;
    {
        // The handle is the session's before anything of it runs.
        std::lock_guard lock(m_lock);
        const int id = NextHandle();
        session = std::make_shared<PlaybackSession>(*this, id, *record, url);
        session->video = video;
        session->videoContext = videoContext;
        session->audio = audio;
        session->audioContext = audioContext;
        session->status = status;
        session->statusContext = statusContext;
        AddSessionLocked(id, session);
        *handle = id;
    }
    // A session that joins a running playback starts where it stands.
    session->Start(GetPlayTime());
    return true;
}

bool PlaybackPlayer::OpenThumbnail(int* handle, const SConnectSessionInfo* record, ThumbnailCallback thumbnail,
                                   void* thumbnailContext, StatusCallback status, void* statusContext)
{
    if (handle == nullptr)
        return false;
    *handle = 0;
    if (record == nullptr)
        return false;
    const std::string url = StreamUrlOf(*record);
    // The constructor's defaults are applied before the size check, so a 0 by 0 request is checked
    // as 320 by 240.
    if (url.empty() || record->thumbnailWidth < 0 || record->thumbnailHeight < 0 ||
        !IsPictureSizeAllowed(record->thumbnailWidth > 0 ? record->thumbnailWidth : 320,
                              record->thumbnailHeight > 0 ? record->thumbnailHeight : 240))
        return false;
    auto session = std::make_shared<ThumbnailSession>(*record, url);
    session->thumbnail = thumbnail;
    session->thumbnailContext = thumbnailContext;
    session->status = status;
    session->statusContext = statusContext;
    {
        std::lock_guard lock(m_lock);
        *handle = NextHandle();
        m_thumbnails.emplace(*handle, session);
    }
    session->Start();
    return true;
}

// Only a move of a playback session is carried out. Any other handle fails, and the five numbers
// are not read.
bool PlaybackPlayer::RecordCommand(int handle, SExportItem item, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    const auto session = std::dynamic_pointer_cast<PlaybackSession>(Find(handle));
    return session != nullptr && session->Move(item.session);
}

bool PlaybackPlayer::Close(int* handle)
{
    // Thumbnail handles are looked up first; any other handle goes to the base class.
    if (handle != nullptr && *handle != 0) {
        std::shared_ptr<ThumbnailSession> thumbnail;
        {
            std::lock_guard lock(m_lock);
            if (const auto found = m_thumbnails.find(*handle); found != m_thumbnails.end()) {
                thumbnail = found->second;
                m_thumbnails.erase(found);
            }
        }
        // The handle is cleared, and the session is stopped outside the lock.
        if (thumbnail != nullptr) {
            *handle = 0;
            thumbnail->Stop();
            return true;
        }
    }
    return SessionPlayer::Close(handle);
}

bool PlaybackPlayer::RequestThumbnail(time64_t time)
{
    // The same time goes to every thumbnail session. The map is copied so that Request runs
    // without the player's lock. The call returns false when no thumbnail session is open.
    std::map<int, std::shared_ptr<ThumbnailSession>> thumbnails;
    {
        std::lock_guard lock(m_lock);
        thumbnails = m_thumbnails;
    }
    for (auto& [handle, session] : thumbnails)
        session->Request(time);
    return !thumbnails.empty();
}

// This player refuses local folders and files.
bool PlaybackPlayer::OpenLocalFolder(const char16_t*, int) { return false; }

bool PlaybackPlayer::OpenLocalFile(const char16_t*, int, int) { return false; }

int PlaybackPlayer::GetSessionCount()
{
    // Base sessions and thumbnail sessions are counted together.
    const int sessions = SessionPlayer::GetSessionCount();
    std::lock_guard lock(m_lock);
    return sessions + static_cast<int>(m_thumbnails.size());
}

} // namespace xaengine
