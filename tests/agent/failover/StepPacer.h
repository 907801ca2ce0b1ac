#pragma once
// A detector pacer the test steps: the thread runs its first pass at once and
// each further pass only when the test lets it.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "agent/failover/DetectorPacer.h"

namespace xatest {

class StepPacer final : public IDetectorPacer {
public:
    void WaitForNextPass(const std::atomic<bool>& stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_passesDone;
        m_changed.notify_all();
        while (!stop.load() && m_granted == 0)
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        if (m_granted > 0)
            --m_granted;
    }
    // Waits until the thread has finished its first pass.
    void WaitFirstPass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_passesDone >= 1; });
    }
    // Lets one more pass run and waits until it is over.
    void Step()
    {
        std::unique_lock lock(m_mutex);
        const int target = m_passesDone + 1;
        ++m_granted;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_passesDone >= target; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_passesDone = 0;
    int m_granted = 0;
};

} // namespace xatest
