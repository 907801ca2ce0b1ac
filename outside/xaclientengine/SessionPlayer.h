#pragma once
// What the remote and the local playback players share: their sessions,
// each on a thread of its own, and the state every session follows (play
// mode, speed, play time). The players add how a session is opened and
// where its pictures come from.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

// Play modes shared by the sessions.
enum class PlayMode { Paused, Forward, Backward };

// One session of a player as the player drives it: the commands wait here
// for the session's own thread, which takes them under m_lock and is woken
// by m_changed. m_lock is held neither across a callback nor across
// blocking work. Every change is told with NotifyChange, which counts it:
// the thread, having let m_lock go for such work, waits again only when
// the count has not moved meanwhile, so no wake-up is lost.
class PlayerSession {
public:
    virtual ~PlayerSession() = default;
    // No callback starts after this; waits for the session's thread unless
    // called from it.
    void Stop();
    // Moves to the first picture at or after the time; a paused player
    // shows it.
    void Seek(time64_t time);
    // Steps forward (positive) or back (negative).
    void Step(int steps);
    // The player's mode or speed changed: the pace starts again.
    void Wake();
    // Hands the last picture on again.
    void Repeat();
    void SetEvery(int every) { m_every.store(every); }
    void SetOption(int option) { m_option.store(option); }

    // Its recording's first picture (0 unknown).
    virtual time64_t StartTime() = 0;
    virtual std::string Codec() = 0;
    virtual float FrameRate() = 0;
    virtual float Bitrate() = 0;
    virtual void EnableAudio(bool on) = 0;

protected:
    // Marks the calling thread as inside one of the session's callbacks
    // while it lives: a Stop from there lets the session's thread go
    // instead of waiting for a thread that may wait for this one.
    class CallbackScope {
    public:
        explicit CallbackScope(const PlayerSession* session) { t_current = session; }
        ~CallbackScope() { t_current = nullptr; }
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;
    };

    // Under m_lock: wakes the session's thread for a change it must see.
    void NotifyChange()
    {
        ++m_changes;
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_changes = 0; // the changes told, under m_lock
    bool m_stopping = false;
    std::optional<time64_t> m_seek;
    int m_steps = 0;
    bool m_repeat = false;
    bool m_anchored = false;
    std::atomic<int> m_every{1};
    std::atomic<int> m_option{0};
    std::atomic<bool> m_closed{false};
    std::thread m_thread;

private:
    static thread_local const PlayerSession* t_current;
};

class SessionPlayer : public IPBPlayer {
public:
    bool Close(int* handle) override;
    void Play() override;
    void PlayReverse() override;
    void Pause() override;
    void Seek(time64_t time) override;
    void StepForward() override;
    void StepBackward() override;
    void StepForward(int handle) override;
    void StepBackward(int handle) override;
    void PlayerCommand16() override;
    void PlayerCommand17() override;
    float GetSpeed() override;
    void SetSpeed(float speed) override;
    void PlayerCommand20(int handle, int value) override;
    time64_t GetPlayTime() override;
    float GetFrameRate(int handle) override;
    float GetBitrate(int handle) override;
    void GetCodecName(int handle, char* buffer) override;
    void SetAudioSession(int handle) override;
    bool IsAudioPlaying(int handle) override;
    int64_t GetPlayerValue28() override;
    int GetSessionCount() override;
    void SetPlayerOption(int handle, int value) override;
    // Holds no local devices: the count 0.
    bool GetLocalDevices(SLocalDeviceRecord* records, int* count) override;

    // Of the sessions: the shared state and what they delivered.
    PlayMode Mode() const { return m_mode.load(); }
    float Speed() const { return m_speed.load(); }
    void Delivered(time64_t time);
    bool IsAudioSession(int handle) const { return handle != 0 && m_audioSession.load() == handle; }

protected:
    // Stops every session; each player calls it first in its destructor,
    // while what its sessions use still exists.
    void StopSessions();
    // Takes the session under its handle (from NextHandle); under m_lock,
    // before the session starts, as its callbacks may come at once.
    void AddSessionLocked(int handle, std::shared_ptr<PlayerSession> session);
    std::shared_ptr<PlayerSession> Find(int handle);
    std::map<int, std::shared_ptr<PlayerSession>> Sessions();
    // Under m_lock.
    int NextHandle();

    std::mutex m_lock; // the sessions (and what the players add)

private:
    void SetMode(PlayMode mode);

    std::map<int, std::shared_ptr<PlayerSession>> m_sessions;
    int m_nextHandle = 1;
    std::atomic<PlayMode> m_mode{PlayMode::Paused};
    std::atomic<float> m_speed{1.0f};
    std::atomic<time64_t> m_playTime{0};
    std::atomic<int64_t> m_delivered{0};
    std::atomic<int> m_audioSession{0};
};

} // namespace xaengine
