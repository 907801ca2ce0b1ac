#pragma once
// The clock of the log data cache: the current UTC time that stamps day
// accesses and sets the refresh range, the local date whose days are never
// trimmed, and the one-second sleeps of the cache thread. Tests hand in a
// clock they move themselves.
#include <QDate>
#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <mutex>

class ILogCacheClock {
public:
    virtual ~ILogCacheClock() = default;

    virtual QDateTime CurrentUtc() const = 0;
    virtual QDate CurrentLocalDate() const = 0;
    // Returns after one second of this clock, or early once `stop` is set and
    // WakeSleepers has been called.
    virtual void SleepOneSecond(const std::atomic<bool>& stop) = 0;
    // Ends the sleeps of threads whose stop flag is set.
    virtual void WakeSleepers() = 0;
};

// The machine's clock; the sleeps measure steady time, so setting the wall
// clock neither stretches nor skips them.
class CSystemLogCacheClock final : public ILogCacheClock {
public:
    QDateTime CurrentUtc() const override;
    QDate CurrentLocalDate() const override;
    void SleepOneSecond(const std::atomic<bool>& stop) override;
    void WakeSleepers() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
