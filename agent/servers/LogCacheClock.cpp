#include "agent/servers/LogCacheClock.h"

#include <chrono>

QDateTime CSystemLogCacheClock::CurrentUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QDate CSystemLogCacheClock::CurrentLocalDate() const
{
    return QDate::currentDate();
}

void CSystemLogCacheClock::SleepOneSecond(const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::seconds(1), [&] { return stop.load(); });
}

void CSystemLogCacheClock::WakeSleepers()
{
    // Taken so that a sleeper between its check of the flag and its wait
    // cannot miss the wake.
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}
