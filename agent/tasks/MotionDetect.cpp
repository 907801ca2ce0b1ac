/*
 * Decides motion picture by picture. Detect keeps a copy of the previous luma picture, and
 * CountChangedBlocks counts the 8 x 8 blocks that differ enough from it, but only blocks whose
 * centre falls in a nonzero mask cell. That count, set against the sensitivity, gives a raw answer
 * for each picture. The kept state flips only after the raw answer has disagreed with it for the
 * hold time, and each flip is reported as a start or an end.
 */
#include "agent/tasks/MotionDetect.h"

#include <cstring>

namespace {

constexpr int kBlock = 8;
constexpr int kLevels = 5;

// A block counts as changed when its summed squared difference over 64 pixels exceeds this. Level
// 2 gives 10 x 10 x 256 = 25600, an average of 400 per pixel. Levels 0 and 4 give 36864 and 16384,
// so higher levels react to smaller changes.
int64_t ThresholdOf(int level)
{
    const int64_t base = 12 - level;
    return base * base * 256;
}

time64_t HoldTimeOf(int level)
{
    return static_cast<time64_t>(level) * 1200000 + 900000;
}

} // namespace

// The mask starts as 32 x 32 zero cells, so no block is counted until SetMask marks some.
CMotionDetect::CMotionDetect() : m_mask(static_cast<size_t>(m_columns * m_rows), 0)
{
    m_threshold = ThresholdOf(m_sensitivity);
    m_holdTime = HoldTimeOf(m_duration);
}

bool CMotionDetect::SetSensitivity(int level)
{
    if (static_cast<unsigned>(level) >= kLevels)
        return false;
    m_sensitivity = level;
    m_threshold = ThresholdOf(level);
    return true;
}

bool CMotionDetect::SetDuration(int level)
{
    if (static_cast<unsigned>(level) >= kLevels)
        return false;
    m_duration = level;
    m_holdTime = HoldTimeOf(level);
    return true;
}

bool CMotionDetect::SetMask(int columns, int rows, const uint8_t* cells)
{
    if (columns <= 0 || rows <= 0 || cells == nullptr)
        return false;
    const size_t size = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // The storage is resized only for a new grid. The caller's cells must hold columns x rows
    // bytes.
    if (columns != m_columns || rows != m_rows)
        m_mask.assign(size, 0);
    m_columns = columns;
    m_rows = rows;
    std::memcpy(m_mask.data(), cells, size);
    return true;
}

void CMotionDetect::GetMask(int* columns, int* rows, uint8_t** cells)
{
    if (columns != nullptr)
        *columns = m_columns;
    if (rows != nullptr)
        *rows = m_rows;
    if (cells != nullptr)
        *cells = m_mask.data();
}

void CMotionDetect::Reset()
{
    m_previous.clear();
    m_previousWidth = 0;
    m_previousHeight = 0;
    m_moving = false;
    m_lastChange = 0;
}

int CMotionDetect::CountChangedBlocks(int width, int height, const uint8_t* frame) const
{
    int changed = 0;
    // Only whole blocks are compared. For width 350 the last x is 336, and the 6 pixel columns
    // after it are skipped.
    for (int y = 0; y < height - (kBlock - 1); y += kBlock) {
        // The block's centre picks the mask cell. With height 240 and 32 rows, y = 232 gives 236 x
        // 32 / 240 = 31, the last row.
        const int row = static_cast<int>(static_cast<int64_t>(y + kBlock / 2) * m_rows / height);
        for (int x = 0; x < width - (kBlock - 1); x += kBlock) {
            const int column = static_cast<int>(static_cast<int64_t>(x + kBlock / 2) * m_columns / width);
            if (m_mask[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)] == 0)
                continue;
            int64_t sum = 0;
            for (int line = 0; line < kBlock; ++line) {
                const size_t at = static_cast<size_t>(y + line) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const uint8_t* before = m_previous.data() + at;
                const uint8_t* now = frame + at;
                for (int i = 0; i < kBlock; ++i) {
                    const int difference = static_cast<int>(before[i]) - static_cast<int>(now[i]);
                    sum += difference * difference;
                }
            }
            if (sum > m_threshold)
                ++changed;
        }
    }
    return changed;
}

int CMotionDetect::Detect(int width, int height, const uint8_t* frame, time64_t time)
{
    if (width <= 0 || height <= 0 || frame == nullptr)
        return kNoMotion;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A picture of another size than the one kept starts the detector over,
    // so no comparison reads past either picture.
    if (!m_previous.empty() && (width != m_previousWidth || height != m_previousHeight))
        Reset();
    if (m_previous.empty()) {
        m_previous.assign(frame, frame + size);
        m_previousWidth = width;
        m_previousHeight = height;
        m_lastChange = time;
        return kNoMotion;
    }
    const int changed = CountChangedBlocks(width, height, frame);
    std::memcpy(m_previous.data(), frame, size);
    const bool moving = changed >= kLevels - m_sensitivity;
    // With sensitivity 2, three changed blocks make a picture moving. A picture that agrees with
    // the state restarts the hold timer, so only an unbroken run of disagreeing pictures flips it.
    if (moving == m_moving)
        m_lastChange = time;
    if (time - m_lastChange < m_holdTime)
        return m_moving ? kInMotion : kNoMotion;
    m_lastChange = time;
    m_moving = !m_moving;
    return m_moving ? kMotionBegan : kMotionEnded;
}
