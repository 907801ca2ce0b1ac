/*
 * Counts each frame and, once a window has run over 1000 ms, turns its count into frames per
 * second.
 */
#include "xasp/FrameRateMeter.h"

#include "platform/Ticks.h"

void CFrameRateMeter::Count(uint32_t now)
{
    ++m_frames;
    const uint32_t elapsed = platform::TicksSince(m_windowStart, now);
    if (elapsed <= 1000)
        return;
    // E.g. 30 frames over 1200 ms give 25.0 per second.
    m_rate = elapsed >= 5000 ? 0.0f : static_cast<float>(m_frames) * 1000.0f / static_cast<float>(elapsed);
    m_windowStart = now;
    // The closing frame also opens the next window, so the count restarts at 1.
    m_frames = 1;
}
