#pragma once
// A playback player the tests drive by hand: it logs every operation it is
// asked for ("Open 1", "Seek 42", ...), keeps each open session's record
// and callbacks, and delivers pictures, audio and status codes to a session
// when the test says so. Stands in where the engine's own player cannot show
// what a controller asked for (failover and profile switches between
// servers that are not there).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"

namespace xatest {

// A counted block of bytes; deleted by the holder's last release.
class CountedBytes : public SysUtils::IRefcntObject {
public:
    explicit CountedBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    void AddRef() override { m_count.fetch_add(1); }
    // Returns the count left after this release: an object from Make, at count 1, released once
    // returns 0.
    long Release() override { return m_count.fetch_sub(1) - 1; }
    // Points into the held string, so a reader may take as many bytes as the size passed along
    // with it.
    void* Data() override { return m_bytes.data(); }
    static SysUtils::RefcntPointer Make(std::string bytes)
    {
        auto* object = new CountedBytes(std::move(bytes));
        // Raises the count from 0 to 1 before the pointer is built, so the reference handed out is
        // already counted.
        object->AddRef();
        return SysUtils::RefcntPointer(nullptr, object);
    }

private:
    std::atomic<long> m_count{0};
    std::string m_bytes;
};

class ScriptedPlayer : public IPBPlayer {
public:
    // One open session: a copy of the caller's record plus the callbacks and context pointers
    // given at open. For a thumbnail session the ThumbnailCallback and its context sit in the
    // video fields, and the audio fields stay null.
    struct Session {
        SConnectSessionInfo record;
        VideoCallback video = nullptr;
        void* videoContext = nullptr;
        AudioCallback audio = nullptr;
        void* audioContext = nullptr;
        StatusCallback status = nullptr;
        void* statusContext = nullptr;
        // Set only by OpenThumbnail; HandleOnServer skips such sessions.
        bool thumbnail = false;
    };

    // Whether opens succeed.
    std::atomic<bool> acceptOpens{true};
    time64_t playTime = 0;
    // Returned by GetSpeed; SetSpeed only logs and never changes it.
    float speed = 1.0f;
    // GetRecordingDays copies all of it to the caller, one byte per entry, and reports its size as
    // the count.
    std::vector<uint8_t> dayFlags;
    std::vector<SLocalDeviceRecord> localDevices; // operation 33's answer
    // Counts GetPlayTime calls, so a test can see whether and how often the play time was polled.
    std::atomic<int> playTimeAsked{0};

    // A copy taken under the lock, so the caller can read it while other threads keep logging.
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    // The calls whose text begins with `prefix`.
    std::vector<std::string> CallsOf(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Filters a snapshot from Calls, so the lock is not held while matching. rfind from
        // position 0 matches only at the start: the prefix "Open" picks both "Open 3" and
        // "OpenThumbnail 3".
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    void ClearCalls()
    {
        std::lock_guard lock(m_lock);
        m_calls.clear();
    }
    std::map<int, Session> Sessions() const
    {
        std::lock_guard lock(m_lock);
        return m_sessions;
    }
    // The open session on that server (target server id), or handle 0.
    int HandleOnServer(uint64_t targetServerId) const
    {
        std::lock_guard lock(m_lock);
        // The map is ordered by handle, so when two ordinary sessions share a server the lower
        // handle is returned. Handles start at 1, so 0 never names a session.
        for (const auto& [handle, session] : m_sessions)
            if (session.record.targetServerId == targetServerId && !session.thumbnail)
                return handle;
        return 0;
    }
    // A picture of `width` x `height` whose bytes are `bytes`, to one session.
    void Picture(int handle, time64_t time, const std::string& bytes, int width, int height, bool start = false)
    {
        // Of copies the session and releases the lock before the callback runs, so a callback may
        // call back into the player, Close included, without blocking on the non-recursive mutex.
        // An unknown or closed handle yields an empty Session, and nothing is delivered.
        Session session = Of(handle);
        IPBPlayer::frameInfo info;
        info.startFlag = start ? 1 : 0;
        if (session.video != nullptr)
            session.video(time, CountedBytes::Make(bytes), static_cast<int>(bytes.size()), width, height, info,
                          session.videoContext);
    }
    void Audio(int handle, const std::string& bytes)
    {
        Session session = Of(handle);
        // Thumbnail sessions never receive audio, since their audio callback is null.
        if (session.audio != nullptr)
            session.audio(1, CountedBytes::Make(bytes), static_cast<int>(bytes.size()), 16, 8000, 1,
                          session.audioContext);
    }
    void Status(int handle, int status)
    {
        Session session = Of(handle);
        // Both kinds of open keep a status callback, so status reaches thumbnail sessions too.
        if (session.status != nullptr)
            session.status(status, session.statusContext);
    }

    bool SetLocalSource(SLocalSourceInfo, int year, int month, int day, SLocalPeriodList*) override
    {
        Log("SetLocalSource " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
        return true;
    }
    int64_t GetLocalValue() override { return 7; }
    bool GetRecordingDays(uint64_t, uint64_t, time64_t start, time64_t end, int offset, uint8_t* flags,
                          int* count) override
    {
        Log("GetRecordingDays " + std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(offset));
        // Copies dayFlags.size() bytes without knowing the caller's room, so the flags buffer must
        // hold at least that many. An empty dayFlags copies nothing and reports a count of 0.
        std::memcpy(flags, dayFlags.data(), dayFlags.size());
        *count = static_cast<int>(dayFlags.size());
        return true;
    }
    bool Open(int* handle, const SConnectSessionInfo* record, VideoCallback video, void* videoContext,
              AudioCallback audio, void* audioContext, StatusCallback status, void* statusContext) override
    {
        // The record is copied, so the caller's record need not outlive the call.
        Session session{*record, video, videoContext, audio, audioContext, status, statusContext, false};
        return Add(handle, session, "Open");
    }
    bool OpenThumbnail(int* handle, const SConnectSessionInfo* record, ThumbnailCallback thumbnail,
                       void* thumbnailContext, StatusCallback status, void* statusContext) override
    {
        Session session{*record, thumbnail, thumbnailContext, nullptr, nullptr, status, statusContext, true};
        return Add(handle, session, "OpenThumbnail");
    }
    bool RecordCommand(int handle, SExportItem, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        Log("RecordCommand " + std::to_string(handle));
        return true;
    }
    bool Close(int* handle) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("Close " + std::to_string(*handle));
        // Returns false for a handle that was not open, but the caller's handle is zeroed in every
        // case.
        const bool known = m_sessions.erase(*handle) != 0;
        // Closing the audio session ends audio, so IsAudioPlaying reports false for it afterwards.
        if (m_audioSession == *handle)
            m_audioSession = 0;
        *handle = 0;
        return known;
    }
    void Play() override { Log("Play"); }
    void PlayReverse() override { Log("PlayReverse"); }
    void Pause() override { Log("Pause"); }
    void Seek(time64_t time) override { Log("Seek " + std::to_string(time)); }
    void StepForward() override { Log("StepForward"); }
    void StepBackward() override { Log("StepBackward"); }
    void StepForward(int handle) override { Log("StepForward " + std::to_string(handle)); }
    void StepBackward(int handle) override { Log("StepBackward " + std::to_string(handle)); }
    void PlayerCommand16() override { Log("PlayerCommand16"); }
    void PlayerCommand17() override { Log("PlayerCommand17"); }
    float GetSpeed() override { return speed; }
    void SetSpeed(float value) override { Log("SetSpeed " + std::to_string(value)); }
    void PlayerCommand20(int handle, int value) override
    {
        Log("PlayerCommand20 " + std::to_string(handle) + " " + std::to_string(value));
    }
    time64_t GetPlayTime() override
    {
        playTimeAsked.fetch_add(1);
        return playTime;
    }
    float GetFrameRate(int handle) override { return handle != 0 ? 25.0f : 0.0f; }
    // Grows with the handle, whether open or not: handle 3 reports 3000 and handle 0 reports 0.
    float GetBitrate(int handle) override { return handle != 0 ? 1000.0f * static_cast<float>(handle) : 0.0f; }
    // Writes five bytes including the terminator, so the buffer needs room for them.
    void GetCodecName(int, char* buffer) override { std::strcpy(buffer, "H264"); }
    void SetAudioSession(int handle) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back("SetAudioSession " + std::to_string(handle));
        m_audioSession = handle;
    }
    bool IsAudioPlaying(int handle) override
    {
        std::lock_guard lock(m_lock);
        // Handle 0 never counts as playing, even while no audio session is set.
        return handle != 0 && handle == m_audioSession;
    }
    bool RequestThumbnail(time64_t time) override
    {
        Log("RequestThumbnail " + std::to_string(time));
        return true;
    }
    int64_t GetPlayerValue28() override { return 28; }
    bool OpenLocalFolder(const char16_t*, int subfolders) override
    {
        Log("OpenLocalFolder " + std::to_string(subfolders));
        return true;
    }
    bool GetLocalDevices(SLocalDeviceRecord* records, int* count) override
    {
        Log(records == nullptr ? "GetLocalDevices count" : "GetLocalDevices " + std::to_string(*count));
        if (count == nullptr)
            return false;
        // Two-step use: a null records pointer asks only for the number of devices.
        if (records == nullptr) {
            *count = static_cast<int>(localDevices.size());
            return true;
        }
        *count = std::min(*count, static_cast<int>(localDevices.size()));
        std::copy_n(localDevices.begin(), *count, records);
        return true;
    }
    bool OpenLocalFile(const char16_t*, int serverId, int deviceId) override
    {
        Log("OpenLocalFile " + std::to_string(serverId) + " " + std::to_string(deviceId));
        return true;
    }
    int GetSessionCount() override
    {
        std::lock_guard lock(m_lock);
        return static_cast<int>(m_sessions.size());
    }
    void SetPlayerOption(int handle, int value) override
    {
        Log("SetPlayerOption " + std::to_string(handle) + " " + std::to_string(value));
    }

private:
    // Takes the lock itself, so methods that already hold m_lock (Close, SetAudioSession, Add)
    // append to m_calls directly instead of calling this.
    void Log(const std::string& call)
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(call);
    }
    bool Add(int* handle, const Session& session, const char* name)
    {
        std::lock_guard lock(m_lock);
        // Logs before the acceptOpens check, so refused opens are logged too and leave *handle
        // untouched.
        m_calls.push_back(std::string(name) + " " + std::to_string(session.record.targetServerId));
        if (!acceptOpens.load())
            return false;
        *handle = ++m_lastHandle;
        m_sessions[*handle] = session;
        return true;
    }
    Session Of(int handle) const
    {
        std::lock_guard lock(m_lock);
        const auto found = m_sessions.find(handle);
        return found != m_sessions.end() ? found->second : Session{};
    }

    // Mutable so the const readers can lock it; it guards the call log, the sessions, the last
    // handle and the audio session.
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::map<int, Session> m_sessions;
    int m_lastHandle = 0;
    // 0 means no session has audio.
    int m_audioSession = 0;
};

} // namespace xatest
