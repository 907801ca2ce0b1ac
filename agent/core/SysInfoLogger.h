#pragma once
// Writes the process's private memory use to standard output (through the
// library's progress texts) as soon as it starts and then once a period, so
// that the memory growth of a long-running station can be followed in its
// console log: "Memory usage: K KB (B bytes)." in one piece, no line end.
// The agent core starts one on its first initialisation and keeps it until
// the library is unloaded.
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "agent/core/SysInfoGetter.h"

class CSysInfoLogger : public QThread {
public:
    struct Options {
        // Makes the getter on the logger's thread; empty: /proc/self/smaps_rollup.
        std::function<std::unique_ptr<CSysInfoGetter>()> makeGetter;
        std::chrono::milliseconds tick{1000};
        // A line every this many ticks (30 ticks of a second: every 30 s).
        int ticksPerLine = 30;
    };

    // Starts the thread at once, with the creating thread's priority.
    CSysInfoLogger();
    explicit CSysInfoLogger(Options options);
    // Stops the thread (a tick in progress ends at once) and waits for it.
    ~CSysInfoLogger() override;

    CSysInfoLogger(const CSysInfoLogger&) = delete;
    CSysInfoLogger& operator=(const CSysInfoLogger&) = delete;

protected:
    void run() override;

private:
    Options m_options;
    std::atomic<bool> stopRequested{false};
    // Only wakes a tick early when the logger is destroyed.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};
