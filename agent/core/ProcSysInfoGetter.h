#pragma once
// The process's private memory as /proc/self/smaps_rollup accounts it: its
// anonymous memory (heap, stacks, written copies of privately mapped pages;
// "Anonymous") plus what of it is swapped out ("Swap"). That is the memory
// committed to the process, which is what grows when the station leaks.
// The rollup's Private_* counts are no such figure: they count the pages no
// other process maps at the moment, so they move when a sibling of the same
// program starts or ends, when the process forks, when it reads a mapped
// file, and when the kernel drops clean pages.
#include <string>
#include <string_view>

#include "agent/core/SysInfoGetter.h"

class CProcSysInfoGetter : public CSysInfoGetter {
public:
    // `rollupPath` names the file to read; tests hand in a copy or a file
    // that does not exist.
    explicit CProcSysInfoGetter(std::string rollupPath = "/proc/self/smaps_rollup");

    // 0 when the file cannot be read or does not hold the two figures.
    uint64_t GetPrivateUsage() override;

    // The sum in bytes of the Anonymous and Swap lines ("Name:   N kB") of a
    // smaps_rollup text; false when one of them is missing, repeated, not a
    // decimal count of kB, or the sum overflows.
    static bool ParsePrivateUsage(std::string_view rollup, uint64_t& bytes);

private:
    std::string m_rollupPath;
};
