/*
 * Keeps the station's English texts in a constant table sorted by id and finds a text by binary
 * search over it.
 */
#include "station/core/StringResources.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringRow {
    // Key of the binary search; rows must stand in ascending order of it, or lookups near a
    // misplaced row miss.
    uint32_t id;
    // A literal with static storage; LoadStringResource copies it into the caller's string.
    const char* text;
};

// Sorted by id.
constexpr StringRow kStrings[] = {
    {StationString::kAboutBox, "&About Zadaza..."},
    {StationString::kColumnName, "Name"},
    {StationString::kColumnPort, "Port"},
    {StationString::kColumnMonitor, "Monitor"},
    {StationString::kPasswordNotConsistent, "Password is not consistent, please enter again."},
    {StationString::kErrorCaption, "Error"},
    {StationString::kSettingsServerNotStarted,
     "Can't start video matrix server. Please check if other application occupied port %d."},
    {StationString::kPasswordIncorrect, "Password incorrect. Please enter again."},
    {StationString::kServerNotStarted,
     "Can't start video matrix server. Please check if other application occupied port %d."},
    {StationString::kMissingResourceFiles,
     "Missing or corrupted resource files. Please re-install the system to solve this problem."},
    {StationString::kStationCaption, "QVT Zadaza"},
    {StationString::kInvalidInstanceName, "Invalid instance name. Please input again."},
    {StationString::kServerWillReset,
     "Video matrix server will be reset, since the port or the allow list has been changed. Do you want to "
     "continue?"},
    {StationString::kDefaultInstanceName, "Default"},
    {StationString::kRestartCountdown,
     "System encountered a problem.\nRecovery procedure has started.\n%s will restart in %d seconds.\nPress Skip "
     "to restart %s immediately or press Cancel to stop restart."},
    {StationString::kEmptyAllowList,
     "No Central Client could login this Zadaza, since no IP address is added into the allow list. Do you want "
     "to continue?"},
    {StationString::kDuplicatedAddress, "Duplicated address is not allowed. Please input again."},
    {StationString::kVirtualMemoryLow, "Virtual memory is not enough."},
    {StationString::kDuplicatedInstance, "Duplicated instance setting. Please input again."},
    {StationString::kPTZSelectOne, "--Select One--"},
    {StationString::kPTZPatrol, "Patrol"},
    {StationString::kPTZAutoPan, "Auto Pan"},
    {StationString::kPTZNotAvailable, "N/A"},
    {StationString::kEventPairFormat, "Event %d, object %d"},
    {StationString::kEventMotion, "Motion detected"},
    {StationString::kEventDigitalInput, "Digital input triggered"},
    {StationString::kEventVideoLoss, "Video loss"},
    {StationString::kEventVideoRecovered, "Video recovered"},
    {StationString::kEventDiskFull, "Disk full"},
    {StationString::kEventSessionStart, "Server started"},
    {StationString::kEventSessionEnd, "Server stopped"},
    {StationString::kEventStorageError, "Storage error"},
    {StationString::kEventFanFailure, "Fan failure"},
    {StationString::kEventAudio, "Audio detected"},
    {StationString::kEventNetworkLoss, "Network connection lost"},
    {StationString::kEventRecordingError, "Recording error"},
    {StationString::kEventCameraOffline, "Camera disconnected"},
    {StationString::kEventAnalytics, "Video analytics event"},
    {StationString::kEventAccess, "Access control event"},
    {StationString::kEventSensorFormat, "Sensor %d triggered"},
};

} // namespace

// Reads only the constant table, so calls from several threads share nothing that changes.
bool LoadStringResource(uint32_t id, std::string& text)
{
    // lower_bound gives the first row whose id is not below the wanted one: for 115, absent
    // between 114 and 117, it lands on the 117 row.
    const auto row = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const StringRow& r, uint32_t wanted) { return r.id < wanted; });
    // A different id there, or the end of the table (any id above 34640), means the string is
    // missing and the caller gets an empty text.
    if (row == std::end(kStrings) || row->id != id) {
        text.clear();
        return false;
    }
    // The text is copied, and printf conversions such as %d stay in it for the caller to fill.
    text = row->text;
    return true;
}
