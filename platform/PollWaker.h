#pragma once
// One thread's sleep on a descriptor of its own (a socket) and a time-out,
// which other threads can cut short: an eventfd polled together with the
// descriptor, where Windows code waits on the socket's event and a stop event
// at once. The sleeper wakes for bytes to read, for a wake-up or when its
// time is up, and never in between.
#include <atomic>
#include <mutex>

namespace platform {

class PollWaker {
public:
    enum class Woken { Descriptor, Wake, TimedOut };

    // Longest wait when no eventfd could be made: the sleeper then looks
    // again this often, so a wake-up is late by at most this much.
    static constexpr int kPaceMs = 10;

    PollWaker() = default;
    ~PollWaker();
    PollWaker(const PollWaker&) = delete;
    PollWaker& operator=(const PollWaker&) = delete;

    // Makes the eventfd; later calls keep the one made. Call it before the
    // sleeping thread starts. False when none could be made.
    bool Open();
    // Any thread, any number of times; never blocks. A wake-up given while
    // nobody sleeps is kept for the next Wait, so one given between the
    // sleeper's last look at its work and its Wait is not lost.
    void Wake();
    // Sleeps until `fd` has bytes to read, has failed or was hung up (a
    // negative fd: none to watch), a wake-up came, or `timeoutMs` passed (-1:
    // no limit). A kept wake-up ends the wait at once and is used up by it.
    Woken Wait(int fd, int timeoutMs);

private:
    std::mutex m_openLock;
    std::atomic<int> m_fd{-1};
};

} // namespace platform
