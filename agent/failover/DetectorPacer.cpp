/*
 * Sleeps one pacer period in steps of at most 100 ms and checks the stop flag between steps.
 */
#include "agent/failover/DetectorPacer.h"

#include <algorithm>
#include <thread>

void CSleepPacer::WaitForNextPass(const std::atomic<bool>& stop)
{
    constexpr std::chrono::milliseconds kStep{100};
    const auto due = std::chrono::steady_clock::now() + m_period;
    while (!stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= due)
            return;
        // Near the due time the step shrinks to the remainder, so the wait ends close to `due`.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, kStep));
    }
}
