#pragma once
// The station's string table: its own English message texts by number. The
// numbers are those the station has always used; translation files look the
// texts up by their English wording (LoadTranslatedString, XaTrans.h).
// Formatted texts keep their printf conversions ("%d", "%s").
#include <cstdint>
#include <string>

namespace StationString {
enum : uint32_t {
    kAboutBox = 101,                   // "&About Zadaza..."
    kColumnName = 102,                 // "Name"
    kColumnPort = 103,                 // "Port"
    kColumnMonitor = 104,              // "Monitor"
    kPasswordNotConsistent = 105,
    kErrorCaption = 106,               // "Error"
    kSettingsServerNotStarted = 107,   // port %d
    kPasswordIncorrect = 108,
    kServerNotStarted = 109,           // port %d
    kMissingResourceFiles = 110,
    kStationCaption = 111,             // "QVT Zadaza"
    kInvalidInstanceName = 112,
    kServerWillReset = 113,
    kDefaultInstanceName = 114,        // "Default"
    kRestartCountdown = 117,           // %s, %d, %s
    kEmptyAllowList = 118,
    kDuplicatedAddress = 119,
    kVirtualMemoryLow = 120,
    kDuplicatedInstance = 121,
    // The PTZ control dialog and panel.
    kPTZSelectOne = 124,               // "--Select One--"
    kPTZPatrol = 125,                  // "Patrol"
    kPTZAutoPan = 126,                 // "Auto Pan"
    kPTZNotAvailable = 127,            // "N/A"
    // Texts of server events whose message a text session leaves empty.
    kEventPairFormat = 33996,
    kEventMotion = 33998,
    kEventDigitalInput = 33999,
    kEventVideoLoss = 34000,
    kEventVideoRecovered = 34001,
    kEventDiskFull = 34002,
    kEventSessionStart = 34010,
    kEventSessionEnd = 34011,
    kEventStorageError = 34012,
    kEventFanFailure = 34013,
    kEventAudio = 34610,
    kEventNetworkLoss = 34611,
    kEventRecordingError = 34612,
    kEventCameraOffline = 34613,
    kEventAnalytics = 34614,
    kEventAccess = 34639,
    kEventSensorFormat = 34640,
};
}

// The English text of string `id` (true), or the empty text (false) when the
// station has no such string.
bool LoadStringResource(uint32_t id, std::string& text);
