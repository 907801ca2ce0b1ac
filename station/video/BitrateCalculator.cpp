/*
 * Thread body that calls the update, then waits up to the interval for a thread command.
 */
#include "station/video/BitrateCalculator.h"

CLiveBitrateCalculator::CLiveBitrateCalculator(std::function<void()> update, uint32_t intervalMs)
    : m_update(std::move(update)), m_intervalMs(intervalMs)
{
    SetThreadName("LiveBitrate");
}

CLiveBitrateCalculator::~CLiveBitrateCalculator()
{
    Stop();
}

uint32_t CLiveBitrateCalculator::Run()
{
    for (;;) {
        if (m_update)
            m_update();
        if (IsCommandPending(m_intervalMs)) {
            const int code = CommandCode();
            Acknowledge(0);
            // Any other code is acknowledged and only cuts the wait short, so the next update runs
            // at once.
            if (code == 0)
                return 0;
        }
    }
}
