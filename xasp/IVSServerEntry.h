#pragma once
// One analytics device of an analytics server, as QUERYIVSSETTING reads it,
// with its zones and their events. The engine settings, the schedule and the
// trailing records are carried with the device; the station only constructs,
// copies and destroys them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct XaspIVSZoneEvent {
    uint32_t eventId = 0;
    std::string ruleName;
    int ruleType = -1;
    uint64_t occurrenceTime = 0;
};

struct XaspIVSZone {
    uint32_t zoneId = 0;
    std::string name;
    std::vector<XaspIVSZoneEvent> events;
};

// An OLE automation date (days since 1899-12-30, the fraction the time of
// day) with its status (0 valid).
struct OleDateTimeValue {
    double value = 0.0;
    int status = 0;
};

struct IVSEngineSettings {
    uint32_t flags = 0;
    std::vector<std::string> firstList;
    std::vector<std::string> secondList;
    std::string text;
    std::array<int, 8> values = {1, 170, 0, 0, 320, 240, 15, 2};
};

class CIVSServerEntry {
public:
    static constexpr uint32_t kNoEngine = ~uint32_t{0};

    CIVSServerEntry() = default;
    virtual ~CIVSServerEntry() = default;
    CIVSServerEntry(const CIVSServerEntry&) = default;
    CIVSServerEntry& operator=(const CIVSServerEntry&) = default;

    uint64_t deviceId = 0;
    uint64_t associatedCameraId = 0;
    uint32_t engineId = kNoEngine;
    std::string name;
    uint32_t logMinimumTimer = 30;
    uint32_t resetHourTimer = 1;
    std::vector<XaspIVSZone> zones;
    uint32_t tamperEventEnabled = 0;
    uint32_t tamperEventId = 0;
    std::string tamperEventRuleName = "Tamper";
    int tamperEventRuleType = 0;
    uint64_t tamperEventOccurrenceTime = 0;

    IVSEngineSettings engineSettings;
    std::array<uint8_t, 16> reservedBytes{};
    // The whole day: 1899-12-30 00:00:00 to 23:59:59.
    OleDateTimeValue scheduleStart{0.0, 0};
    OleDateTimeValue scheduleEnd{86399.0 / 86400.0, 0};
    std::array<std::array<uint8_t, 16>, 5> reservedRecords{};
    int reservedInt1 = 0;
    int reservedInt2 = 0;
};
