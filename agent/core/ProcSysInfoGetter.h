#pragma once
// The process's private memory as the kernel accounts it in
// /proc/self/smaps_rollup: pages only this process maps (Private_Clean and
// Private_Dirty) plus what of them is swapped out (Swap), which is what grows
// when the station leaks.
#include <string>
#include <string_view>

#include "agent/core/SysInfoGetter.h"

class CProcSysInfoGetter : public CSysInfoGetter {
public:
    // `rollupPath` names the file to read; tests hand in a copy or a file
    // that does not exist.
    explicit CProcSysInfoGetter(std::string rollupPath = "/proc/self/smaps_rollup");

    // 0 when the file cannot be read or does not hold the three figures.
    uint64_t GetPrivateUsage() override;

    // The sum in bytes of the Private_Clean, Private_Dirty and Swap lines
    // ("Name:   N kB") of a smaps_rollup text; false when one of them is
    // missing, repeated, not a decimal count of kB, or the sum overflows.
    static bool ParsePrivateUsage(std::string_view rollup, uint64_t& bytes);

private:
    std::string m_rollupPath;
};
