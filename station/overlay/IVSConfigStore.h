#pragma once
// One camera's analytics configuration as its server sends it: the zones the
// engine watches, its counters, its calibration and the names of its object
// classes. The data manager loads the decoded configuration block; the
// overlay draws from the store and the manager writes live counter values
// into it.
//
// Points are x, y pairs normalised to 0..65535 across the picture; colours
// are 0x00BBGGRR.
#include <cstddef>
#include <cstdint>
#include <mutex>

struct VCAPoint {
    uint16_t x = 0;
    uint16_t y = 0;
};

inline constexpr uint32_t kVCAMaxZones = 40;
inline constexpr uint32_t kVCAMaxCounters = 20;
inline constexpr uint32_t kVCAMaxClasses = 20;
inline constexpr uint32_t kVCAMaxPoints = 40;

struct VCAZone {
    static constexpr uint16_t kTypeLine = 1;
    static constexpr uint16_t kTypeArea = 2;
    static constexpr uint16_t kStyleHatched = 3;
    static constexpr uint32_t kFlagStrongFill = 1u << 3; // alpha 128 instead of 64

    uint16_t id = 0;
    uint16_t style = 0;
    uint16_t type = 0;
    uint32_t pointCount = 0; // at most kVCAMaxPoints
    VCAPoint points[kVCAMaxPoints] = {};
    uint32_t flags = 0;
    uint32_t colour = 0;
};

struct VCACounter {
    // The value belongs to the block: metadata counts do not replace it.
    static constexpr uint32_t kFlagKeepValue = 1u << 0;

    uint16_t id = 0;
    char name[32] = {}; // always zero-terminated
    uint32_t flags = 0;
    int32_t value = 0;
    uint32_t pointCount = 0; // at most kVCAMaxPoints; the last point places the text
    VCAPoint points[kVCAMaxPoints] = {};
    uint32_t colour = 0;
};

struct VCACalibration {
    int32_t status = -1;     // labels are drawn from 1 on; 4 has no height label
    uint32_t lengthUnit = 0; // 0 metres, other feet
    uint32_t speedUnit = 0;  // 0 km/h, other mph
};

struct VCAObjectClass {
    char name[263] = {}; // always zero-terminated
};

class CIVSConfigStore {
public:
    // The block's size; nothing beyond it is read.
    static constexpr size_t kBlockSize = 404576;

    // Replaces zones, counters, calibration and classes by the block's.
    // A block shorter than kBlockSize leaves the store as it was and answers
    // false (logged); counts above the tables are cut to them.
    bool Load(const uint8_t* block, size_t size);

    uint32_t ZoneCount() const { return m_zoneCount; }
    const VCAZone* Zones() const { return m_zones; }
    uint32_t CounterCount() const { return m_counterCount; }
    const VCACounter* Counters() const { return m_counters; }
    VCACounter* Counters() { return m_counters; }
    uint32_t ClassCount() const { return m_classCount; }
    // Null for an index below 0, above 19 or not below the class count.
    const VCAObjectClass* ClassRecord(int index) const;
    const VCACalibration& Calibration() const { return m_calibration; }

    // Held by the overlay while it draws from the store.
    std::mutex& DrawLock() { return m_drawLock; }

private:
    uint32_t m_zoneCount = 0;
    VCAZone m_zones[kVCAMaxZones];
    uint32_t m_counterCount = 0;
    VCACounter m_counters[kVCAMaxCounters];
    VCACalibration m_calibration;
    uint32_t m_classCount = 0;
    VCAObjectClass m_classes[kVCAMaxClasses];
    std::mutex m_drawLock;
};
