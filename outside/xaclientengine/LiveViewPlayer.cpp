/*
 * Runs the player's live sessions. Each video session is a LiveSession with its own thread: it
 * logs in, opens an xasp stream, plays it and checks it for loss until it is stopped. Metadata
 * sessions are given their canned blocks through MetadataSession. The player maps integer handles
 * to shared pointers under m_lock. Each query copies the pointer out first, so a concurrent Close
 * cannot free a session in the middle of a call. The session thread holds its own reference, so a
 * session can be stopped even from one of its callbacks. Audio goes only to the handle held in
 * m_audioSession.
 */
#include "outside/xaclientengine/LiveViewPlayer.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <QtGlobal>

#include "common/I420Picture.h"
#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/MetadataSession.h"
#include "outside/xaclientengine/XaspStreamConnection.h"
#include "xasp/XASPLiveClient.h"

namespace xaengine {

namespace {

// How often a running session looks at its stream.
constexpr auto kWatchPeriod = std::chrono::milliseconds(50);

// Rejects space, control bytes and DEL, but accepts bytes of 0x80 and above. An empty text passes.
bool IsPlainText(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

std::string StreamUrlOf(const SConnectSessionInfo& record)
{
    const std::string_view host = record.HostAddress();
    std::string_view path = record.StreamPath();
    // The host must be non-empty and contain no '/', so it cannot carry a path. The path may be
    // empty.
    if (host.empty() || !IsPlainText(host) || !IsPlainText(path) || host.find('/') != std::string_view::npos)
        return {};
    // Only video sessions with a port from 1 to 65535 get a URL. The port is checked here but not
    // written into the URL.
    if (record.port < 1 || record.port > 65535 || record.sessionType != kEngineSessionVideo)
        return {};
    std::string url = "xasp://";
    url.append(host);
    // Leading slashes are stripped, so "//a" and "a" give the same URL.
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (!path.empty())
        url.append("/").append(path);
    else
        url.append("/live/").append(std::to_string(record.deviceId));
    if (record.streamProfile != 0)
        url.append("?profile=").append(std::to_string(record.streamProfile));
    return url;
}

// One live session: its own copy of what the record says, its login and
// live client, and the thread that runs them.
class LiveSession : public std::enable_shared_from_this<LiveSession> {
public:
    // Copies the record's texts, so the record need not outlive Open.
    LiveSession(int handle, const SConnectSessionInfo& record, std::string url) : m_handle(handle), m_url(std::move(url))
    {
        m_host = std::string(record.HostAddress());
        m_port = record.port;
        m_user = std::string(record.UserName());
        m_password = std::string(record.Password());
        m_serverId = record.targetServerId;
        m_deviceId = record.deviceId;
    }
    // Clears the password bytes at destruction, in addition to the clearing in Run after login.
    ~LiveSession() { WipePassword(); }

    // Set by the player under its lock before Start, then read by the session's threads without a
    // lock.
    EngineVideoCallback video = nullptr;
    void* videoContext = nullptr;
    EngineAudioCallback audio = nullptr;
    void* audioContext = nullptr;
    EngineStatusCallback status = nullptr;
    void* statusContext = nullptr;

    // The thread keeps the session alive until it ends.
    void Start()
    {
        // The lambda owns a shared pointer, so the session outlives its map entry until Run
        // returns.
        m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    }

    // Stops the session: no callback starts after this. Waits for its
    // thread, unless called from one of the session's own callbacks (then
    // the thread ends by itself, tearing the session down).
    void Stop()
    {
        // Set first, so callbacks already running on other threads stop before handing anything
        // more on.
        m_closed.store(true);
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (!m_thread.joinable())
            return;
        // t_current marks a thread that is inside one of this session's callbacks, which may be a
        // stream thread rather than m_thread. On such a thread, as on m_thread itself, the thread
        // is detached instead of joined.
        if (t_current == this || m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }

    float Bitrate()
    {
        std::lock_guard lock(m_lock);
        if (m_live == nullptr)
            return 0;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_playStart).count();
        // Average bits per second since the play started: 1,000,000 bytes over 4 s gives
        // 2,000,000.
        return seconds > 0 ? static_cast<float>(m_live->GetReceivedBytes() * 8.0 / seconds) : 0.0f;
    }
    float FrameRate()
    {
        std::lock_guard lock(m_lock);
        return m_live != nullptr ? m_live->GetFrameRate() : 0.0f;
    }
    // Only the player's audio session hands its audio on.
    void EnableAudio(bool on)
    {
        std::lock_guard lock(m_lock);
        m_audioOn = on;
        if (m_live != nullptr)
            m_live->EnableAudio(on);
    }
    void SetValue(int value)
    {
        std::lock_guard lock(m_lock);
        m_value = value;
    }
    int QueuedItems()
    {
        std::lock_guard lock(m_lock);
        // Only an xasp live client reports queued items. Any other client gives 0.
        auto* client = dynamic_cast<CXASPLiveClient*>(m_live);
        return client != nullptr ? client->GetQueuedItemCount() : 0;
    }
    std::string Codec()
    {
        std::lock_guard lock(m_lock);
        return m_codec;
    }

private:
    static void OnVideo(int, const uint8_t* picture, int width, int height, void* context)
    {
        auto* self = static_cast<LiveSession*>(context);
        // m_closed is checked before each picture, so pictures arriving after Stop are dropped.
        if (self->video == nullptr || picture == nullptr || width <= 0 || height <= 0 || self->m_closed.load())
            return;
        // The byte count is the I420 size for width by height, and that many bytes are copied into
        // the holder.
        const size_t size = GetI420BufferSize(width, height);
        // Marks this thread as inside the callback, so a Stop called from the callback detaches
        // instead of joining.
        t_current = self;
        // The holder owns its own copy, so the callback may keep it after the stream reuses its
        // buffer.
        self->video(Now(), MakeHolder(picture, size), static_cast<int>(size), width, height, -1, 0, 0,
                    self->videoContext);
        t_current = nullptr;
    }
    static void OnAudio(int, const uint8_t* data, int length, int channels, int bitsPerSample, int sampleRate,
                        void* context)
    {
        auto* self = static_cast<LiveSession*>(context);
        // Audio is dropped unless this session holds the player's audio slot.
        if (self->audio == nullptr || data == nullptr || length <= 0 || !self->m_audioOn.load() ||
            self->m_closed.load())
            return;
        t_current = self;
        self->audio(Now(), MakeHolder(data, static_cast<size_t>(length)), length, bitsPerSample, sampleRate, channels,
                    self->audioContext);
        t_current = nullptr;
    }

    void Report(int code)
    {
        if (status == nullptr || m_closed.load())
            return;
        t_current = this;
        status(code, statusContext);
        t_current = nullptr;
    }

    bool WaitStop(std::chrono::milliseconds period)
    {
        std::unique_lock lock(m_lock);
        // True once Stop was called. False when the period runs out first.
        return m_changed.wait_for(lock, period, [&] { return m_stopping; });
    }

    void WipePassword()
    {
        // Volatile writes keep the clearing from being removed as dead stores.
        volatile char* bytes = m_password.data();
        for (size_t i = 0; i < m_password.size(); ++i)
            bytes[i] = 0;
    }

    void Run()
    {
        XaspStreamConnection connection;
        XaspTarget target{m_host, m_port, m_user, m_password, m_serverId, m_deviceId};
        const bool loggedIn = connection.Login(target);
        // Cleared right after the login, whether or not it succeeded.
        WipePassword();
        if (!loggedIn) {
            Report(EngineStatus::kConnectFailed);
            // After a failed login the thread reports once, idles until Stop, then returns without
            // closing the connection.
            WaitStop(std::chrono::hours(24 * 365));
            return;
        }
        std::string codec;
        // failure is 0 on success, otherwise the status code to report. Audio starts in whatever
        // state the audio slot gave it.
        int failure = connection.OpenStream(m_url, target, &OnVideo, &OnAudio, this, m_audioOn.load(), codec);
        ILiveClient* live = connection.Stream();
        if (failure == 0) {
            {
                // Known before Play: the stream's first pictures may be
                // handed on before Play returns, and its bytes and rates are
                // asked for from then on.
                std::lock_guard lock(m_lock);
                m_codec = codec;
                m_live = live;
                m_playStart = std::chrono::steady_clock::now();
            }
            Report(EngineStatus::kCodecKnown);
            // A refused Play is reported as kSessionRefused.
            if (!live->Play())
                failure = EngineStatus::kSessionRefused;
        }
        if (failure != 0) {
            {
                std::lock_guard lock(m_lock);
                // Cleared under the lock, so Bitrate, FrameRate and QueuedItems return 0 instead
                // of touching a failed stream.
                m_live = nullptr;
            }
            Report(failure);
        } else {
            bool lostReported = false;
            // Checks the stream every 50 ms and reports a loss only once per session.
            while (!WaitStop(kWatchPeriod)) {
                if (!lostReported && live->IsStreamLost()) {
                    lostReported = true;
                    Report(EngineStatus::kStreamLost);
                }
            }
            std::lock_guard lock(m_lock);
            // Cleared before teardown, so queries no longer touch the stream.
            m_live = nullptr;
        }
        // Returns at once when the watch loop ended on Stop. On the failure path it waits for
        // Stop.
        WaitStop(std::chrono::hours(24 * 365));
        // Tears the session down on the server (TEARDOWN) and ends the
        // decoder thread, so no picture arrives after this; then logs out.
        connection.Close();
    }

    // One marker per thread, set only while that thread runs one of this session's callbacks.
    static thread_local LiveSession* t_current;

    const int m_handle;
    const std::string m_url;
    std::string m_host;
    int m_port = 0;
    std::string m_user;
    std::string m_password;
    uint64_t m_serverId = 0;
    uint64_t m_deviceId = 0;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    ILiveClient* m_live = nullptr;
    std::chrono::steady_clock::time_point m_playStart;
    std::string m_codec;
    int m_value = 0;
    std::atomic<bool> m_audioOn{false};
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

thread_local LiveSession* LiveSession::t_current = nullptr;

LiveViewPlayer::LiveViewPlayer() = default;

// The maps are swapped out under the lock and the sessions stopped outside it. A callback that
// calls back into the player during a join therefore does not block on m_lock.
LiveViewPlayer::~LiveViewPlayer()
{
    std::map<int, std::shared_ptr<LiveSession>> sessions;
    std::map<int, std::shared_ptr<MetadataSession>> metadataSessions;
    {
        std::lock_guard lock(m_lock);
        sessions.swap(m_sessions);
        metadataSessions.swap(m_metadataSessions);
    }
    for (auto& [handle, session] : sessions)
        session->Stop();
    for (auto& [handle, session] : metadataSessions)
        session->Stop();
}

int LiveViewPlayer::QueuedItems(int handle)
{
    const std::shared_ptr<LiveSession> session = Find(handle);
    return session != nullptr ? session->QueuedItems() : 0;
}

// The caller holds m_lock. The counter restarts at 1 when it reaches 0 or below, because 0 means
// no session to Close and to the audio slot.
int LiveViewPlayer::NextHandle()
{
    const int id = m_nextHandle++;
    if (m_nextHandle <= 0)
        m_nextHandle = 1;
    return id;
}

int LiveViewPlayer::OpenMetadata(int* handle, const SConnectSessionInfo& record, EngineMetadataCallback metadata,
                                 void* metadataContext)
{
    std::vector<CannedBlock> blocks;
    std::string error;
    // A refused session returns 0 and leaves *handle at the 0 that Open set.
    if (!FindCannedMetadata(record, blocks, error)) {
        qWarning("xaclientengine: live metadata session refused: %s", error.c_str());
        return 0;
    }
    auto session = std::make_shared<MetadataSession>(std::move(blocks), metadata, metadataContext);
    {
        std::lock_guard lock(m_lock);
        *handle = NextHandle();
        m_metadataSessions.emplace(*handle, session);
    }
    // Started after the handle is stored and outside the lock.
    session->Start();
    return *handle;
}

int LiveViewPlayer::Open(int* handle, const SConnectSessionInfo* record, EngineVideoCallback video,
                         void* videoContext, EngineAudioCallback audio, void* audioContext,
                         EngineMetadataCallback metadata, void* metadataContext, EngineStatusCallback status,
                         void* statusContext, int)
{
    if (handle == nullptr)
        return 0;
    *handle = 0;
    if (record == nullptr)
        return 0;
    // Metadata sessions take no video, audio or status callbacks.
    if (record->sessionType == kEngineSessionMetadata)
        return OpenMetadata(handle, *record, metadata, metadataContext);
    // The lambda runs under OpenVideo's lock before Start, so the thread sees every callback
    // already set.
    return OpenVideo(handle, *record, [&](LiveSession& session) {
        session.video = video;
        session.videoContext = videoContext;
        session.audio = audio;
        session.audioContext = audioContext;
        session.status = status;
        session.statusContext = statusContext;
    });
}

int LiveViewPlayer::OpenVideo(int* handle, const SConnectSessionInfo& record,
                              const std::function<void(LiveSession&)>& setCallbacks)
{
    const std::string url = StreamUrlOf(record);
    // An unusable record returns 0 without using up a handle.
    if (url.empty())
        return 0;
    std::shared_ptr<LiveSession> session;
    {
        std::lock_guard lock(m_lock);
        const int id = NextHandle();
        session = std::make_shared<LiveSession>(id, record, url);
        setCallbacks(*session);
        // Both maps draw handles from NextHandle, so a handle is in at most one of them.
        m_sessions.emplace(id, session);
        *handle = id;
    }
    session->Start();
    return *handle;
}

void LiveViewPlayer::Close(int* handle)
{
    if (handle == nullptr || *handle == 0)
        return;
    std::shared_ptr<LiveSession> session;
    std::shared_ptr<MetadataSession> metadataSession;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_sessions.find(*handle);
        if (found != m_sessions.end()) {
            session = found->second;
            m_sessions.erase(found);
        }
        const auto metadata = m_metadataSessions.find(*handle);
        if (metadata != m_metadataSessions.end()) {
            metadataSession = metadata->second;
            m_metadataSessions.erase(metadata);
        }
    }
    int expected = *handle;
    // Clears the audio slot only if this handle held it.
    m_audioSession.compare_exchange_strong(expected, 0);
    *handle = 0;
    // Stopped after the lock is released, because Stop may wait for the session's thread.
    if (session != nullptr)
        session->Stop();
    if (metadataSession != nullptr)
        metadataSession->Stop();
}

std::shared_ptr<LiveSession> LiveViewPlayer::Find(int handle)
{
    std::lock_guard lock(m_lock);
    const auto found = m_sessions.find(handle);
    return found != m_sessions.end() ? found->second : nullptr;
}

float LiveViewPlayer::GetBitrate(int handle)
{
    const auto session = Find(handle);
    return session != nullptr ? session->Bitrate() : 0.0f;
}

float LiveViewPlayer::GetFrameRate(int handle)
{
    const auto session = Find(handle);
    return session != nullptr ? session->FrameRate() : 0.0f;
}

void LiveViewPlayer::SetAudioSession(int handle)
{
    // The previous holder of the slot is muted and the new one enabled. Handle 0 only mutes, and a
    // handle with no session is still stored.
    const int previous = m_audioSession.exchange(handle);
    if (previous != 0 && previous != handle) {
        if (const auto session = Find(previous))
            session->EnableAudio(false);
    }
    if (handle != 0) {
        if (const auto session = Find(handle))
            session->EnableAudio(true);
    }
}

bool LiveViewPlayer::SetSessionValue(int handle, int value)
{
    const auto session = Find(handle);
    if (session == nullptr) {
        // A metadata session carries no value, yet it exists.
        std::lock_guard lock(m_lock);
        return m_metadataSessions.count(handle) != 0;
    }
    session->SetValue(value);
    return true;
}

bool LiveViewPlayer::IsAudioPlaying(int handle)
{
    // True only while the handle holds the audio slot and still names a video session.
    return handle != 0 && m_audioSession.load() == handle && Find(handle) != nullptr;
}

void LiveViewPlayer::GetCodecName(int handle, char* buffer)
{
    if (buffer == nullptr)
        return;
    const auto session = Find(handle);
    // An unknown handle writes an empty name.
    SConnectSessionInfo::CopyText(buffer, kEngineCodecNameSize, session != nullptr ? session->Codec() : "",
                                  kEngineCodecNameSize - 1);
}

} // namespace xaengine
