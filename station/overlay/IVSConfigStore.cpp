/*
 * Decodes a camera's fixed-layout configuration block into the store's tables. Load checks the
 * block, takes the draw lock, and reads every zone, counter and class slot from a fixed offset,
 * cutting the stated counts to the table sizes. ClassRecord then hands out only names below the
 * kept count. All fields are read little-endian.
 */
#include "station/overlay/IVSConfigStore.h"

#include <algorithm>
#include <cstring>

#include "common/Logger.h"
#include "common/SubFrame.h" // ReadLe16, ReadLe32

namespace {

// Layout of the configuration block (little-endian).
constexpr size_t kZoneCountOffset = 0;
// The tables follow one another. Zone i starts at 4 + i * 436. The 20 counters of 596 bytes run
// from 387052 to 387052 + 11920 = 398972, where the calibration begins.
constexpr size_t kZoneTableOffset = 4;
constexpr size_t kZoneSize = 436;
constexpr size_t kCounterCountOffset = 387048;
constexpr size_t kCounterTableOffset = 387052;
constexpr size_t kCounterSize = 596;
constexpr size_t kCalibrationOffset = 398972;
constexpr size_t kClassCountOffset = 399004;
constexpr size_t kClassTableOffset = 399008;
constexpr size_t kClassSize = 272;
constexpr size_t kClassNameOffset = 10;

// Every one of the kVCAMaxPoints slots is read, whatever the count says, so slots past the count
// hold block bytes, not zeros. Only the returned count, for example 55 cut to 40, says how many
// points are meant.
uint32_t ReadPoints(const uint8_t* p, uint32_t count, VCAPoint (&points)[kVCAMaxPoints])
{
    count = std::min(count, kVCAMaxPoints);
    for (uint32_t i = 0; i < kVCAMaxPoints; ++i) {
        points[i].x = ReadLe16(p + 4 * i);
        points[i].y = ReadLe16(p + 4 * i + 2);
    }
    return count;
}

// Copies N - 1 bytes and terminates the name there, so a name without a terminator in the block is
// cut short. A class name at offset 10 of a 272-byte record copies 262 bytes and ends exactly at
// the record's end.
template <size_t N>
void ReadName(const uint8_t* p, char (&name)[N])
{
    std::memcpy(name, p, N - 1);
    name[N - 1] = '\0';
}

VCAZone ReadZone(const uint8_t* p)
{
    VCAZone zone;
    zone.id = ReadLe16(p);
    zone.style = ReadLe16(p + 2);
    zone.type = ReadLe16(p + 4);
    zone.pointCount = ReadPoints(p + 12, ReadLe32(p + 8), zone.points);
    zone.flags = ReadLe32(p + 428);
    zone.colour = ReadLe32(p + 432);
    return zone;
}

VCACounter ReadCounter(const uint8_t* p)
{
    VCACounter counter;
    counter.id = ReadLe16(p);
    ReadName(p + 84, counter.name);
    counter.flags = ReadLe32(p + 340);
    counter.value = static_cast<int32_t>(ReadLe32(p + 344));
    counter.pointCount = ReadPoints(p + 432, ReadLe32(p + 428), counter.points);
    counter.colour = ReadLe32(p + 592);
    return counter;
}

Logger* StoreLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("IVS_CONFIG");
    return logger;
}

} // namespace

bool CIVSConfigStore::Load(const uint8_t* block, size_t size)
{
    if (!block) {
        LogStream(StoreLogger()) << "no configuration block: the store keeps its configuration";
        return false;
    }
    if (size < kBlockSize) {
        LogStream(StoreLogger()) << "configuration block of " << size << " bytes is shorter than " << kBlockSize
                                 << ": the store keeps its configuration";
        return false;
    }
    // The lock is taken only after both checks pass, and it is held over the whole replacement, so
    // the overlay never draws a mix of old and new tables.
    std::lock_guard lock(m_drawLock);

    m_zoneCount = std::min(ReadLe32(block + kZoneCountOffset), kVCAMaxZones);
    for (uint32_t i = 0; i < kVCAMaxZones; ++i)
        m_zones[i] = ReadZone(block + kZoneTableOffset + i * kZoneSize);

    m_counterCount = std::min(ReadLe32(block + kCounterCountOffset), kVCAMaxCounters);
    for (uint32_t i = 0; i < kVCAMaxCounters; ++i)
        m_counters[i] = ReadCounter(block + kCounterTableOffset + i * kCounterSize);

    const uint8_t* calibration = block + kCalibrationOffset;
    m_calibration.status = static_cast<int32_t>(ReadLe32(calibration + 16));
    m_calibration.lengthUnit = ReadLe32(calibration + 20);
    m_calibration.speedUnit = ReadLe32(calibration + 24);
    // An uncalibrated camera's lengths are metres whatever unit it names.
    if (m_calibration.status == 0)
        m_calibration.lengthUnit = 0;

    m_classCount = std::min(ReadLe32(block + kClassCountOffset), kVCAMaxClasses);
    for (uint32_t i = 0; i < kVCAMaxClasses; ++i)
        ReadName(block + kClassTableOffset + i * kClassSize + kClassNameOffset, m_classes[i].name);
    return true;
}

const VCAObjectClass* CIVSConfigStore::ClassRecord(int index) const
{
    // Load already cuts the count to 20. The table bound still keeps any index inside m_classes.
    if (index < 0 || index >= static_cast<int>(kVCAMaxClasses) || index >= static_cast<int>(m_classCount))
        return nullptr;
    return &m_classes[index];
}
