/*
 * The Controller owns the only Stream and a copy of the recording. Seek and StepForward each hand
 * their delivery to a new std::thread stored in m_players, and Join or the destructor waits for
 * them. Because the signals use Qt::DirectConnection, the adapter's slots run on those player
 * threads. The public fields record the calls that reach the controller and the stream, so tests
 * can check what the adapter asked for. Tests can also set width, height, pastEnd and codec to
 * shape what the fake reports.
 */
#pragma once
// A recorded camera for the playback stream adapter: a playback controller
// that plays a scripted recording through one playback stream. A seek
// delivers, on a thread of its own, the recording's pictures and audio from
// the target on for a window; a target without recorded media makes the
// stream report an error, as the player does at the end of its media. The
// stream's signals reach the adapter as direct connections, as the agent
// library's streams do.
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "agent/api/IPlaybackController.h"
#include "agent/api/IPlaybackStreamClient.h"
#include "agent/api/IServerAgent.h"
#include "agent/api/RefcntPointer.h"

namespace playbackfake {

// Holds one frame's bytes behind the refcounted interface that the frame signal carries. The count
// starts at 1, and Data points into the owned vector.
class Bytes : public SysUtils::IRefcntObject {
public:
    explicit Bytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    void AddRef() override { ++m_count; }
    long Release() override { return --m_count; }
    void* Data() override { return m_bytes.data(); }

private:
    std::atomic<long> m_count{1};
    std::vector<uint8_t> m_bytes;
};

// One recorded picture (audio false) or audio block.
struct Media {
    // Seek compares this against its window to pick what it delivers.
    int64_t time = 0;
    bool audio = false;
    // Deliver turns this into the frame's startFlag. The rate, bits and channels below are passed
    // only with audio.
    bool key = false;
    std::vector<uint8_t> bytes;
    int rate = 8000;
    int bits = 16;
    int channels = 1;
};

// A device agent with a fixed identity. The server id doubles as the original, target and parent
// id.
class Camera : public virtual IDeviceAgent {
public:
    Camera(quint64 serverId, quint64 deviceId, std::string name)
        : m_serverId(serverId), m_deviceId(deviceId), m_name(std::move(name))
    {
    }
    quint64 GetOriginalServerId() const override { return m_serverId; }
    quint64 GetTargetServerId() const override { return m_serverId; }
    std::string GetHostAddress() const override { return "127.0.0.1"; }
    int GetPort() const override { return 0; }
    QString GetDisplayName() const override { return QString::fromStdString(m_name); }
    std::string GetUserName() const override { return {}; }
    std::string GetPassword() const override { return {}; }
    int GetDeviceKind() const override { return 2; }
    quint64 GetDeviceId() const override { return m_deviceId; }
    quint64 GetParentId() const override { return m_serverId; }
    bool HasChildren() const override { return false; }

private:
    const quint64 m_serverId;
    const quint64 m_deviceId;
    const std::string m_name;
};

class Stream : public IPlaybackStreamClient {
public:
    explicit Stream(IDeviceAgent* owner) : m_owner(owner) {}

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override
    {
        // HasReceivers compares this count with the sum of both detach counters. One registration
        // followed by one detach gives 1 > 1, which is false.
        ++registrations;
        QObject::connect(this,
                         SIGNAL(FrameGot(time64_t, SysUtils::RefcntPointer, int, int, int, IPBPlayer::frameInfo,
                                         IStreamClient*)),
                         receiver, frameSlot, Qt::DirectConnection);
        QObject::connect(this, SIGNAL(AudioGot(time64_t, char*, int, int, int, int, IStreamClient*)), receiver,
                         audioSlot, Qt::DirectConnection);
        QObject::connect(this, SIGNAL(ErrorOccurred(IStreamClient::ErrorType, IStreamClient*)), receiver,
                         errorSlot, Qt::DirectConnection);
    }
    void UnregisterReceiver(QObject* receiver, bool wait) override
    {
        // The wait flag only chooses which counter grows. The disconnect drops every connection
        // from this stream to the receiver, whatever slots were registered.
        ++(wait ? waitedDetaches : unwaitedDetaches);
        QObject::disconnect(this, nullptr, receiver, nullptr);
    }
    void PauseSignals() override {}
    void ResumeSignals() override {}
    void Reconnect() override {}
    bool HasReceivers() const override { return registrations > waitedDetaches + unwaitedDetaches; }
    std::string& GetHostAddress(std::string& address) const override { return address = "127.0.0.1"; }
    int GetPort() const override { return 0; }
    quint64 GetOriginalServerId() const override { return m_owner ? m_owner->GetOriginalServerId() : 0; }
    quint64 GetParentId() const override { return m_owner ? m_owner->GetParentId() : 0; }
    quint64 GetDeviceId() const override { return m_owner ? m_owner->GetDeviceId() : 0; }
    int GetStreamProfileNumber() const override { return 0; }
    IDeviceAgent* GetDeviceAgent() const override { return m_owner; }
    double GetBitrate() const override { return 0; }
    double GetFrameRate() const override { return 0; }
    int GetFrameWidth() const override { return 0; }
    int GetFrameHeight() const override { return 0; }
    QString GetCodecName() const override { return codec; }
    void ResetCounters() override {}
    // Starts at -1 and stays there until EnableAudio is called, so tests can tell "never set" from
    // "disabled". IsAudioEnabled is true only for 1.
    void EnableAudio(bool enable) override { audioEnabled = enable ? 1 : 0; }
    bool SetSessionValue(int) override { return false; }
    bool IsAudioEnabled() const override { return audioEnabled == 1; }
    int GetSessionHandle() const override { return 77; }
    void SetPlayerOption(int value) override { playerOptions.push_back(value); }

    // Emits one recorded item on the calling thread. Audio goes out as a raw pointer into a local
    // copy that is destroyed on return, so a direct-connected slot must copy the bytes during the
    // call. A picture's bytes are copied into a new Bytes wrapped in a RefcntPointer.
    void Deliver(const Media& media, int width, int height)
    {
        if (media.audio) {
            std::vector<uint8_t> copy = media.bytes;
            emit AudioGot(media.time, reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()), media.bits,
                          media.rate, media.channels, this);
            return;
        }
        IPBPlayer::frameInfo info;
        info.startFlag = media.key ? 1 : 0;
        emit FrameGot(media.time, SysUtils::RefcntPointer(nullptr, new Bytes(media.bytes)),
                      static_cast<int>(media.bytes.size()), width, height, info, this);
    }
    // Reports ErrorStreamFailed, the same error Seek uses for an empty window and StepForward
    // always uses.
    void Fail() { emit ErrorOccurred(ErrorStreamFailed, this); }

    QString codec = QStringLiteral("H264");
    std::atomic<int> audioEnabled{-1};
    std::atomic<int> registrations{0};
    std::atomic<int> waitedDetaches{0};
    std::atomic<int> unwaitedDetaches{0};
    std::vector<int> playerOptions;

private:
    IDeviceAgent* const m_owner;
};

class Controller : public IRemotePlaybackController {
public:
    // Media delivered from a seek target on: this long after it.
    static constexpr int64_t kWindow = 10'000'000;

    // A null camera: any device agent attaches the one stream.
    Controller(IDeviceAgent* camera, std::vector<Media> recording)
        : m_camera(camera), m_recording(std::move(recording)), stream(camera)
    {
    }
    // The destructor body runs before any member is destroyed, so every player thread has finished
    // using stream and the captured data before they go.
    ~Controller() override { Join(); }

    // Waits for every delivery so far (the test's thread only: a delivery
    // may wait for the adapter's lock).
    void Join()
    {
        // The list is swapped out under the lock and joined outside it. Seeks made meanwhile add
        // new threads to m_players, which a later Join picks up.
        std::vector<std::thread> players;
        {
            std::lock_guard<std::mutex> lock(m_playersLock);
            players.swap(m_players);
        }
        for (std::thread& player : players)
            player.join();
    }

    IPlaybackStreamClient* AttachStream(IDeviceAgent* agent, int profile) override
    {
        // The profile is recorded even when no stream is returned.
        attachedProfiles.push_back(profile);
        // This parses as (agent == m_camera) || (m_camera == nullptr && agent != nullptr). With a
        // null camera, a null agent also matches the first half, so it gets the stream as well.
        return agent == m_camera || (m_camera == nullptr && agent != nullptr) ? &stream : nullptr;
    }
    void Seek(time64_t time) override
    {
        seeks.push_back(time);
        // The due items are copied into the lambda by value. The thread owns its own list, and the
        // recording is only read here, on the caller's thread.
        std::vector<Media> due;
        for (const Media& media : m_recording)
            if (media.time >= time && media.time < time + kWindow)
                due.push_back(media);
        Play([this, due] {
            // An empty window fails the stream, and the loop below then does nothing.
            if (due.empty())
                stream.Fail();
            for (const Media& media : due)
                stream.Deliver(media, width, height);
        });
    }
    // Steps on the player's thread: nothing more is recorded, so the stream
    // reports an error.
    void StepForward(int handle) override
    {
        steps.push_back(handle);
        // Records the handle, then always fails the stream from a new thread.
        Play([this] { stream.Fail(); });
    }
    void PlayForward() override { ++plays; }
    void Suspend() override { ++pauses; }
    void DetachAllStreams() override { ++stops; }
    void SetTimeRange(bool enabled, time64_t start, time64_t end) override
    {
        m_enabled = enabled;
        rangeStart = start;
        rangeEnd = end;
    }
    void GetTimeRange(bool* enabled, time64_t* start, time64_t* end) override
    {
        // Each out pointer is optional. A null one is skipped.
        if (enabled != nullptr)
            *enabled = m_enabled;
        if (start != nullptr)
            *start = rangeStart;
        if (end != nullptr)
            *end = rangeEnd;
    }
    // Reports the inverse of pastEnd, which only tests set.
    bool IsWithinTimeRange() override { return !pastEnd; }

    void ResetClientCounters() override {}
    void DetachStreams(const std::vector<quint64>&) override {}
    void PlayReverse() override {}
    void StepBackward(int) override {}
    void PlayerCommand16() override {}
    void PlayerCommand17() override {}
    void PlayerCommand20(int, int) override {}
    void SetSpeed(double) override {}
    double GetSpeed() override { return 1.0; }
    time64_t GetPlayTime() override { return 0; }
    qint64 GetPlayerValue28() override { return 0; }
    bool PlayerRecordCommand(int, SExportItem, qint32, qint32, qint32, qint32, qint32) override { return false; }
    bool CloseEngineStream(quintptr) override { return false; }
    IPlaybackStreamClient* CreateThumbnailClient(IDeviceAgent*) override { return nullptr; }
    void ReleaseThumbnailClient() override {}
    void RequestThumbnail(time64_t) override {}
    bool GetStreamBitrates(std::map<qulonglong, float>*) override { return false; }

    int width = 352;
    int height = 288;
    time64_t rangeStart = 0;
    time64_t rangeEnd = 0;
    std::atomic<bool> pastEnd{false};
    std::vector<int> attachedProfiles;
    std::vector<time64_t> seeks;
    std::vector<int> steps;
    std::atomic<int> plays{0};
    std::atomic<int> pauses{0};
    std::atomic<int> stops{0};

private:
    IDeviceAgent* const m_camera;
    std::vector<Media> m_recording;
    template <typename Work>
    void Play(Work work)
    {
        // emplace_back starts the thread at once. The lock guards the vector against a concurrent
        // Play or Join.
        std::lock_guard<std::mutex> lock(m_playersLock);
        m_players.emplace_back(std::move(work));
    }

    bool m_enabled = false;
    std::mutex m_playersLock;
    std::vector<std::thread> m_players;

public:
    // Declared after m_camera but built from the constructor's camera argument, so the
    // initialisation order does not matter here.
    Stream stream;
};

} // namespace playbackfake
