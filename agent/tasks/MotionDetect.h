#pragma once
// Frame-by-frame motion decision on 8-bit luma pictures: each picture is
// compared with the one before in 8 x 8 blocks, the blocks that changed
// enough inside the watched cells of a mask are counted, and the per-picture
// answer becomes motion start and end events with a hold time, so that single
// noisy pictures do not toggle the state.
#include <cstdint>
#include <vector>

#include "agent/api/AgentTypes.h"

class CMotionDetect {
public:
    enum Result { kNoMotion = 0, kMotionBegan = 1, kInMotion = 2, kMotionEnded = 3 };

    CMotionDetect();
    virtual ~CMotionDetect() = default;

    // `frame`: width bytes per row, height rows one after the other.
    int Detect(int width, int height, const uint8_t* frame, time64_t time);
    // False for a level outside 0 to 4.
    bool SetSensitivity(int level);
    bool SetDuration(int level);
    int GetSensitivity() const { return m_sensitivity; }
    int GetDuration() const { return m_duration; }
    // False when columns or rows is not positive or cells is null.
    bool SetMask(int columns, int rows, const uint8_t* cells);
    // The detector's own storage.
    void GetMask(int* columns, int* rows, uint8_t** cells);
    // Forgets the previous picture and the state.
    void Reset();

    // The block threshold and the hold time (100 ns ticks) of the levels.
    int64_t Threshold() const { return m_threshold; }
    time64_t HoldTime() const { return m_holdTime; }

private:
    int CountChangedBlocks(int width, int height, const uint8_t* frame) const;

    int m_columns = 32;
    int m_rows = 32;
    std::vector<uint8_t> m_mask;
    std::vector<uint8_t> m_previous;
    int m_previousWidth = 0;
    int m_previousHeight = 0;
    bool m_moving = false;
    time64_t m_lastChange = 0;
    int m_sensitivity = 2;
    int64_t m_threshold = 0;
    int m_duration = 2;
    time64_t m_holdTime = 0;
};
