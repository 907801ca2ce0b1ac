/*
 * Implements what every player shares. Each command that reaches all sessions takes a copy of the
 * session map under m_lock and then calls the sessions without holding it, so a session's Stop,
 * which may wait for its thread, never runs under the player's lock. A session command only
 * records the request under the session's own lock and calls NotifyChange; the session's thread
 * acts on it later. Close takes a session out of the map before stopping it, and drops the audio
 * session if it was that one.
 */
#include "outside/xaclientengine/SessionPlayer.h"

#include <algorithm>

#include "outside/xaclientengine/EngineObjects.h"

namespace xaengine {

thread_local const PlayerSession* PlayerSession::t_current = nullptr;

void PlayerSession::Stop()
{
    m_closed.store(true);
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        NotifyChange();
    }
    // Inside one of this session's callbacks, the session's thread is the caller or may be waiting
    // for it, so it is let go rather than joined.
    if (t_current == this && m_thread.joinable())
        m_thread.detach();
    else
        JoinUnlessSelf(m_thread);
}

void PlayerSession::Seek(time64_t time)
{
    std::lock_guard lock(m_lock);
    m_seek = time;
    // A seek drops any pending steps, so steps asked for earlier are not applied from the new
    // position.
    m_steps = 0;
    NotifyChange();
}

void PlayerSession::Step(int steps)
{
    std::lock_guard lock(m_lock);
    m_steps += steps;
    NotifyChange();
}

void PlayerSession::Wake()
{
    std::lock_guard lock(m_lock);
    // Clearing the anchor makes the session's thread start its pace again under the player's
    // current mode and speed.
    m_anchored = false;
    NotifyChange();
}

void PlayerSession::Repeat()
{
    std::lock_guard lock(m_lock);
    m_repeat = true;
    NotifyChange();
}

void SessionPlayer::StopSessions()
{
    std::map<int, std::shared_ptr<PlayerSession>> sessions;
    {
        std::lock_guard lock(m_lock);
        // The swap empties the map under the lock, and the sessions are stopped outside it; a
        // session added meanwhile stays in the now empty m_sessions.
        sessions.swap(m_sessions);
    }
    for (auto& [handle, session] : sessions)
        session->Stop();
}

int SessionPlayer::NextHandle()
{
    const int id = m_nextHandle++;
    // Keeps handles positive, since Close treats 0 as no session.
    if (m_nextHandle <= 0)
        m_nextHandle = 1;
    return id;
}

void SessionPlayer::AddSessionLocked(int handle, std::shared_ptr<PlayerSession> session)
{
    m_sessions.emplace(handle, std::move(session));
}

std::shared_ptr<PlayerSession> SessionPlayer::Find(int handle)
{
    std::lock_guard lock(m_lock);
    const auto found = m_sessions.find(handle);
    return found != m_sessions.end() ? found->second : nullptr;
}

std::map<int, std::shared_ptr<PlayerSession>> SessionPlayer::Sessions()
{
    std::lock_guard lock(m_lock);
    return m_sessions;
}

void SessionPlayer::Delivered(time64_t time)
{
    // The count raised here is what GetPlayerValue28 returns.
    m_playTime.store(time);
    m_delivered.fetch_add(1);
}

bool SessionPlayer::Close(int* handle)
{
    if (handle == nullptr || *handle == 0)
        return false;
    std::shared_ptr<PlayerSession> session;
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_sessions.find(*handle); found != m_sessions.end()) {
            session = found->second;
            m_sessions.erase(found);
        }
    }
    // Clears the audio session only when it is still this handle; with audio on 3, closing 3 sets
    // it to 0, while closing 5 leaves 3.
    int expected = *handle;
    m_audioSession.compare_exchange_strong(expected, 0);
    *handle = 0;
    if (session != nullptr)
        session->Stop();
    return session != nullptr;
}

void SessionPlayer::SetMode(PlayMode mode)
{
    m_mode.store(mode);
    // Sessions() returns a copy, so each Wake runs without m_lock held.
    for (auto& [handle, session] : Sessions())
        session->Wake();
}

void SessionPlayer::Play() { SetMode(PlayMode::Forward); }

void SessionPlayer::PlayReverse() { SetMode(PlayMode::Backward); }

void SessionPlayer::Pause() { SetMode(PlayMode::Paused); }

void SessionPlayer::Seek(time64_t time)
{
    m_playTime.store(time);
    for (auto& [handle, session] : Sessions())
        session->Seek(time);
}

void SessionPlayer::StepForward()
{
    // Stepping pauses every session first, so the step is what each one shows next.
    SetMode(PlayMode::Paused);
    for (auto& [handle, session] : Sessions())
        session->Step(1);
}

void SessionPlayer::StepBackward()
{
    SetMode(PlayMode::Paused);
    for (auto& [handle, session] : Sessions())
        session->Step(-1);
}

void SessionPlayer::StepForward(int handle)
{
    SetMode(PlayMode::Paused);
    if (const auto session = Find(handle))
        session->Step(1);
}

void SessionPlayer::StepBackward(int handle)
{
    SetMode(PlayMode::Paused);
    if (const auto session = Find(handle))
        session->Step(-1);
}

void SessionPlayer::PlayerCommand16()
{
    // Takes the earliest known start, where 0 means unknown; for starts 0, 500 and 300 it seeks to
    // 300. With no start known, it only plays forward from where each session is.
    time64_t earliest = 0;
    for (auto& [handle, session] : Sessions()) {
        const time64_t start = session->StartTime();
        if (start != 0 && (earliest == 0 || start < earliest))
            earliest = start;
    }
    if (earliest != 0)
        Seek(earliest);
    SetMode(PlayMode::Forward);
}

void SessionPlayer::PlayerCommand17()
{
    for (auto& [handle, session] : Sessions())
        session->Repeat();
}

float SessionPlayer::GetSpeed() { return m_speed.load(); }

void SessionPlayer::SetSpeed(float speed)
{
    // The negated test also catches NaN, which becomes 1. The clamp keeps 1/16 to 16, so 40
    // becomes 16 and 0.01 becomes 0.0625.
    if (!(speed > 0))
        speed = 1.0f;
    m_speed.store(std::clamp(speed, 1.0f / 16, 16.0f));
    // Setting the same mode again wakes every session, so the new speed takes effect.
    SetMode(m_mode.load());
}

void SessionPlayer::PlayerCommand20(int handle, int value)
{
    if (const auto session = Find(handle))
        session->SetEvery(value);
}

time64_t SessionPlayer::GetPlayTime() { return m_playTime.load(); }

float SessionPlayer::GetFrameRate(int handle)
{
    const auto session = Find(handle);
    return session != nullptr ? session->FrameRate() : 0.0f;
}

float SessionPlayer::GetBitrate(int handle)
{
    const auto session = Find(handle);
    return session != nullptr ? session->Bitrate() : 0.0f;
}

void SessionPlayer::GetCodecName(int handle, char* buffer)
{
    if (buffer == nullptr)
        return;
    const auto session = Find(handle);
    // An unknown handle gets an empty name.
    SConnectSessionInfo::CopyText(buffer, kEngineCodecNameSize, session != nullptr ? session->Codec() : "",
                                  kEngineCodecNameSize - 1);
}

void SessionPlayer::SetAudioSession(int handle)
{
    // The former audio session loses audio unless it is the same handle, and then the new one
    // gains it; handle 0 only turns audio off.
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

// True only for the current audio session while it is still open.
bool SessionPlayer::IsAudioPlaying(int handle) { return IsAudioSession(handle) && Find(handle) != nullptr; }

int64_t SessionPlayer::GetPlayerValue28() { return m_delivered.load(); }

int SessionPlayer::GetSessionCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_sessions.size());
}

void SessionPlayer::SetPlayerOption(int handle, int value)
{
    if (const auto session = Find(handle))
        session->SetOption(value);
}

bool SessionPlayer::GetLocalDevices(SLocalDeviceRecord*, int* count)
{
    if (count == nullptr)
        return false;
    *count = 0;
    return true;
}

} // namespace xaengine
