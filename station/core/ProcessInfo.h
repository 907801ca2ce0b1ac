#pragma once
// The memory size of the station's own process, as the memory watchdog
// measures it. Windows asked WMI for the virtual size of the first process
// with the station's file name; here the process reads its own
// /proc/self/status, so with one station per monitor each measures itself.
// The resident size (VmRSS) is measured by default: on 64-bit Linux the
// virtual size is inflated by reserved thread stacks and allocator arenas
// that cost no memory.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/XaThread.h"
#include "platform/Ticks.h"

enum class MemoryMeasure {
    Resident,  // VmRSS
    Virtual,   // VmSize
};

// The size of a "<field>:  <n> kB" line of a /proc status text, in kB;
// false when the line is missing or holds no number.
bool ReadStatusSizeKb(std::string_view statusText, std::string_view field, uint64_t& kb);

class CXaProcessInfo {
public:
    static constexpr uint32_t kQueryIntervalMs = 5000;

    explicit CXaProcessInfo(std::string statusPath = "/proc/self/status",
                            MemoryMeasure measure = MemoryMeasure::Resident,
                            platform::TickSource ticks = platform::SystemTicks());
    virtual ~CXaProcessInfo() = default;
    CXaProcessInfo(const CXaProcessInfo&) = delete;
    CXaProcessInfo& operator=(const CXaProcessInfo&) = delete;

    // Reads the status file now: the size in MB (2^20 bytes, truncated). A
    // file that cannot be read, or a size of 0, keeps the previous value.
    uint64_t QueryVirtualSize();
    // The stored size, read again when more than 5000 ms passed since the
    // last read (or none was made yet).
    uint64_t GetVirtualSizeMB();

private:
    std::string m_statusPath;
    MemoryMeasure m_measure;
    platform::TickSource m_ticks;
    CCriticalSectionObject m_lock;  // guards the size and the query time
    uint64_t m_virtualSize = 0;
    uint32_t m_lastQueryTime = 0;
    bool m_queried = false;
};

// The process's measuring object, made on first use.
CXaProcessInfo& GetProcessInfo();
