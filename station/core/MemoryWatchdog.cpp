/*
 * Works out the memory limits for this machine and runs the watchdog's check on each timer tick.
 * The hooks measure, read the clock and act, so the watchdog keeps only the last warning time and
 * the open-box flag.
 */
#include "station/core/MemoryWatchdog.h"

#include <sys/utsname.h>

#include "station/core/StationSettings.h"

MemoryLimits DefaultMemoryLimits(const std::string& machine)
{
    const bool x86 = machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686";
    return x86 ? MemoryLimits{1800, 1900} : MemoryLimits{3800, 3900};
}

MemoryLimits StationMemoryLimits()
{
    utsname name{};
    // When uname fails the machine name is empty, which gets the 3800/3900 MB limits.
    MemoryLimits limits = DefaultMemoryLimits(::uname(&name) == 0 ? name.machine : "");
    uint32_t value = 0;
    if (ReadStationSetting(kMemorySoftLimitValue, value) && value != 0)
        limits.softMB = value;
    value = 0;
    if (ReadStationSetting(kMemoryHardLimitValue, value) && value != 0)
        limits.hardMB = value;
    return limits;
}

CMemoryWatchdog::CMemoryWatchdog(MemoryLimits limits, Hooks hooks) : m_limits(limits), m_hooks(std::move(hooks))
{
}

void CMemoryWatchdog::CheckMemoryUsage()
{
    if (m_hooks.measureMB() > m_limits.hardMB) {
        // When the new copy could not be started this one keeps running
        // and the next tick tries again.
        if (m_hooks.restart())
            m_hooks.quit();
        return;
    }
    // The size is measured again here, so both checks may see different values.
    if (m_hooks.measureMB() <= m_limits.softMB || m_warningOpen)
        return;
    const CFileDateTime now = m_hooks.now();
    if (!WarningDue(now))
        return;
    // The flag covers re-entry from warn's modal loop, and the last warning time is set only after
    // the box closes.
    m_warningOpen = true;
    m_hooks.warn();
    m_warningOpen = false;
    m_lastWarning = now;
}

bool CMemoryWatchdog::WarningDue(const CFileDateTime& now) const
{
    if (m_lastWarning.GetStatus() != DateTimeStatus::Valid)
        return true;
    const CFileTimeSpan elapsed = now - m_lastWarning;
    if (elapsed.GetStatus() != DateTimeStatus::Valid)
        return true;
    // Whole minutes, truncated: 9 min 59 s counts as 9, so no warning is due.
    return elapsed.GetTicks() / kTicksPerSecond / 60 >= kWarningIntervalMinutes;
}
