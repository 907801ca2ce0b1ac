#pragma once
// Frame rate of a live session's decoded pictures, in windows of more than
// one second: the frame that closes a window is counted in it and opens the
// next one; a window of 5 s or more (a stalled stream) gives 0.
#include <cstdint>

class CFrameRateMeter {
public:
    // One decoded picture at tick `now` (milliseconds).
    void Count(uint32_t now);
    float Rate() const { return m_rate; }

private:
    uint32_t m_windowStart = 0;
    uint32_t m_frames = 0;
    float m_rate = 0;
};
