#pragma once
// The memory watchdog of the main window: once a minute it measures the
// station's own process and reacts at two limits. Above the hard limit it
// starts a fresh copy of the station ("--Restart" "--RsVirtaulMemoryOverruns")
// and ends this one; above the soft limit it warns the operator, at most
// once every ten minutes.
#include <cstdint>
#include <functional>
#include <string>

#include "common/FileDateTime.h"

inline constexpr const char* kMemorySoftLimitValue = "MemorySoftLimitMB";
inline constexpr const char* kMemoryHardLimitValue = "MemoryHardLimitMB";

struct MemoryLimits {
    uint64_t softMB = 3800;
    uint64_t hardMB = 3900;
};

// 1800 and 1900 MB when the machine (uname's machine name) is 32-bit x86,
// else 3800 and 3900 MB.
MemoryLimits DefaultMemoryLimits(const std::string& machine);
// The defaults of this machine, each replaced by its setting
// (MemorySoftLimitMB, MemoryHardLimitMB) when that is there and not 0.
MemoryLimits StationMemoryLimits();

class CMemoryWatchdog {
public:
    static constexpr int64_t kWarningIntervalMinutes = 10;

    struct Hooks {
        std::function<uint64_t()> measureMB;   // the process size, MB
        std::function<CFileDateTime()> now;    // the local time
        std::function<void()> warn;            // shows the warning; returns when it is closed
        std::function<bool()> restart;         // starts the new copy; true when it runs
        std::function<void()> quit;            // ends the main window's loop (exit code 0)
    };

    CMemoryWatchdog(MemoryLimits limits, Hooks hooks);

    // One tick of the main window's 60000 ms timer.
    void CheckMemoryUsage();

    const MemoryLimits& Limits() const { return m_limits; }
    const CFileDateTime& LastWarning() const { return m_lastWarning; }

private:
    bool WarningDue(const CFileDateTime& now) const;

    MemoryLimits m_limits;
    Hooks m_hooks;
    CFileDateTime m_lastWarning{0, DateTimeStatus::Invalid};
    // The warning box runs a modal loop in which the timer keeps ticking;
    // while it is open no second box is stacked on it.
    bool m_warningOpen = false;
};
