#pragma once
// The engine's canned-data file: sources the engine has no wire format for
// here, served from a JSON file named by the environment variable
// XA_ENGINE_SCRIPT. The file is read again by every open, so a caller may
// change it between sessions.
//
//   {"sessions": [
//     {"kind": "metadata", "host": "127.0.0.1", "port": 5150, "device": 12,
//      "blocks": [{"at": 0, "text": "<event/>"}, {"at": 250, "base64": "AAEC"}]}
//   ]}
//
// Each session names its kind ("metadata": live metadata sessions, session
// type 3); entries of other kinds are left to the sessions that serve them.
// "host", "port", "device" (the device id, a number or a text of digits) and
// "path" (the stream path, leading "/" ignored) choose the records a session
// answers; a key left out matches every record; the first session that
// matches serves. Blocks hold "at", milliseconds after the session opened,
// not less than the block before, and the block's bytes as "text" (UTF-8) or
// "base64". Any other key is an error, so a misspelt key never widens a
// match.
//
//     {"kind": "events", "host": "127.0.0.1", "port": 80,
//      "outcomes": [{"at": 0, "type": 0},
//                   {"at": 10, "type": 2, "records": [{"time": 1, "device": 5,
//                     "text1": "door"}]},
//                   {"at": 20, "type": 3, "code": 404}]}
//
// An "events" session answers the event querier (matched on "host" and
// "port" like a metadata session, and on "server", the original server id of
// the query's session block). Each outcome is handed to the query's
// callback at "at" milliseconds after the start: "type" (0 to 255), "code"
// (default 0) and "records", each with "time" (ticks), "ms", "type",
// "server", "device" and "text1" to "text4"; texts longer than their fields
// fill them without a closing zero. A result goes with every outcome that has
// "records" or "code". The query ends after the first outcome of type 1, 3
// or 4.
//
//     {"kind": "videologs", "host": "127.0.0.1", "port": 80,
//      "entries": [{"server": 7, "device": 5, "start": "133485408000000000",
//                   "length": 600000000, "value1": 1, "value2": 0}],
//      "error": {"type": 3, "code": 404}}
//
// A "videologs" session answers the video-log getter (matched on "host" and
// "port"). A query gets the entries of its (server, device) pairs that start
// within its start and end, in the order of the file: one outcome of kind 2
// per device and UTC day, in the order of the query's pairs, then, when
// "error" is given, that outcome (type 3 or 4 with its code), then the end
// (kind 1); all on the getter's own thread after the start returned. "start"
// is in ticks (a number or a text of digits); "length", "value1" and
// "value2" are 32-bit (default 0).
//
//     {"kind": "metadataquery", "host": "127.0.0.1", "port": 80,
//      "records": [{"time": "133485408000000000", "value": 1, "text": "<a/>",
//                   "server": 7, "device": 5, "start": "133485408000000000",
//                   "length": 600000000}],
//      "code": 0}
//
// A "metadataquery" session answers the metadata query object (matched on
// "host" and "port", and on "queryKind", 0 for a log read and 1 for a
// search). Its records go to the data callback in the order of the file,
// each with its "time" and "value", a frame holding "text" (none without
// it), and a frame record carrying "server", "device", "start" and "length"
// (ticks; all numbers or texts of digits); then the done callback gets
// "code" (default 0). A search, as a server's, answers only the records
// whose "time" lies within its start and end (an end of 0 is open); a log
// read answers them all. All on the query object's own thread.
//
//     {"kind": "metadataexport", "host": "127.0.0.1", "port": 80,
//      "records": [{"time": "133485408000000000", "value": 1, "text": "<a/>"}],
//      "code": 0}
//
// A "metadataexport" session answers the metadata exporter (matched on the
// "host" and "port" of the export's session record), with the records and
// "code" of a "metadataquery" session: each record whose "time" lies within
// the export's start and end goes to the record callback, in the order of
// the file, with its text as the data and "value" as the first number; then
// the status callback gets "code". All on the exporter's own thread.
//
//     {"kind": "xaxp", "host": "127.0.0.1", "port": 80,
//      "fail": ["Joystick"],
//      "presets": [{"number": 1, "name": "door"}], "setPresetByIndex": true,
//      "patrol": {"doing": true, "applied": 1, "count": 2,
//                 "patrols": [{"name": "round", "dwell": 5, "presets": [1, 2],
//                              "count": 2}]}}
//
// An "xaxp" session answers the Xaxp manager's servers (matched on "host" and
// "port"): the control operations named in "fail" ("Move", "GetPresets",
// "GotoPreset", "SetPreset", "ClearPreset", "Joystick", "AutoFocus",
// "GetPatrolInfo", "StartPatrol", "StopPatrol") answer false, every other
// one true. "presets" and "setPresetByIndex" answer the preset read;
// "patrol" the patrol read: at most four patrols of at most 80 presets, with
// "count" (the header's patrol count, or a patrol's preset count) written as
// given, so a record may claim more than it holds. "loginState" (default 0)
// is what the server's login query answers: 0 logged in, 1 refused.
//
// The same session answers the server queries:
//
//      "server": {"name": "Hall", "version": "2.1", "alias": "Lobby", "useAlias": true},
//      "deviceGroups": [[{"id": 7, "name": "Gate",
//                         "channels": [{"id": 70, "name": "gate cam",
//                                       "streams": [{"type": 0, "bitrate": "4M", "resolution": "1920x1080",
//                                                    "description": "main", "quality": "high"}]}],
//                         "ptz": [3]}]],
//      "channelNumbers": [[{"channel": 70, "number": 2}]],
//      "ptzCapabilities": [{"motor": 3, "flags": 16404}]
//
// "fail" may also name "GetServerInfo", "GetDeviceGroups",
// "GetChannelNumberGroups", "GetStreams" and "GetPtzCapability"; a motor
// without capabilities answers false. Texts are at most 256 characters.
//
//     {"kind": "search", "server": 7, "device": 5, "file": "/tmp/lobby.mp4",
//      "start": "133485408000000000", "error": {"code": 7, "afterFrames": 3}}
//
// A "search" session answers the search playback (matched on "server", the
// original server id of the item's session, and on "device", "host" and
// "port" like the sessions above): "file" is the clip it decodes, whose first
// picture is at "start" (ticks; default the item's start); with "error" the
// playback ends with that status code after "afterFrames" pictures (default
// 0) instead of status 9 at the end of the clip.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QJsonObject>

#include "agent/api/ClientEngine.h"
#include "agent/api/ConnectSessionInfo.h"

namespace xaengine {

inline constexpr const char* kEngineScriptVariable = "XA_ENGINE_SCRIPT";
// The most a script may hold: a test installation's scripts are a few
// kilobytes; a larger file is refused before it is read whole.
inline constexpr size_t kMaxEngineScriptBytes = size_t{4} << 20;

struct CannedBlock {
    int64_t atMs = 0;
    std::string bytes;
};

// The blocks of the metadata session of the script that answers `record`;
// false with the reason (naming the file and the place in it) in `error`.
struct CannedEvent {
    int64_t time = 0;
    uint32_t milliseconds = 0;
    int32_t type = 0;
    uint64_t server = 0;
    uint64_t device = 0;
    std::string texts[4];
};

struct CannedOutcome {
    int64_t atMs = 0;
    uint32_t type = 0;
    bool hasResult = false;
    int32_t code = 0;
    std::vector<CannedEvent> records;
};

// One recorded period of a "videologs" session.
struct CannedVideoLogEntry {
    uint64_t server = 0;
    uint64_t device = 0;
    int64_t start = 0;
    uint32_t length = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

// What a "videologs" session answers: its entries and, when given, the error
// outcome (kind 3 or 4 with its code) sent before the end.
struct CannedVideoLogs {
    std::vector<CannedVideoLogEntry> entries;
    std::optional<std::pair<uint32_t, int32_t>> error;
};

// The first "videologs" session that answers `record` (host and port);
// false with the reason in `error`.
bool FindCannedVideoLogs(const SConnectSessionInfo& record, CannedVideoLogs& logs, std::string& error);

// The outcomes of the events session that answers `record` (host and port);
// false with the reason in `error`.
bool FindCannedEvents(const SConnectSessionInfo& record, std::vector<CannedOutcome>& outcomes, std::string& error);

// One record of a "metadataquery" session.
struct CannedMetadataRecord {
    int64_t time = 0;
    int32_t value = 0;
    std::string text;
    bool hasText = false;
    uint64_t server = 0;
    uint64_t device = 0;
    int64_t start = 0;
    int64_t length = 0;
};

struct CannedMetadataQuery {
    std::vector<CannedMetadataRecord> records;
    int32_t code = 0;
};

// The first "metadataquery" session that answers the host, port and query
// kind; false with the reason in `error`.
bool FindCannedMetadataQuery(const std::string& host, int port, int queryKind, CannedMetadataQuery& query,
                             std::string& error);

// The first "metadataexport" session that answers the host and port; false
// with the reason in `error`.
bool FindCannedMetadataExport(const std::string& host, int port, CannedMetadataQuery& records, std::string& error);

struct CannedXaxpPatrol {
    std::u16string name;
    int32_t dwell = 0;
    std::vector<int32_t> presets;
    int32_t count = 0;
};

struct CannedXaxpStream {
    int32_t type = 0;
    std::wstring bitrate, resolution, description, quality;
};

struct CannedXaxpChannel {
    uint64_t id = 0;
    std::wstring name;
    std::vector<CannedXaxpStream> streams;
};

struct CannedXaxpDevice {
    uint64_t id = 0;
    std::wstring name;
    std::vector<CannedXaxpChannel> channels;
    std::vector<uint64_t> ptz;
};

struct CannedXaxp {
    std::vector<std::string> failing;
    SXaxpServerInfo serverInfo;
    std::vector<std::vector<CannedXaxpDevice>> deviceGroups;
    std::vector<std::vector<SXaxpChannelNumber>> channelNumberGroups;
    std::vector<std::pair<uint32_t, uint64_t>> ptzCapabilities; // motor id, flags
    std::vector<std::pair<int32_t, std::wstring>> presets;
    bool setPresetByIndex = false;
    bool doingPatrol = false;
    int32_t appliedPatrol = 0;
    uint16_t patrolCount = 0;
    std::vector<CannedXaxpPatrol> patrols;
    int32_t loginState = 0;
};

// The first "xaxp" session that answers the host and port; false with the
// reason in `error`.
bool FindCannedXaxp(const std::string& host, int port, CannedXaxp& xaxp, std::string& error);

// The first "eventsession" entry for the host and port, as it stands in the
// file (read by EventSession.cpp); false with the reason in `error`.
bool FindCannedEventSession(const std::string& host, int port, QJsonObject& session, std::string& error);

bool FindCannedMetadata(const SConnectSessionInfo& record, std::vector<CannedBlock>& blocks, std::string& error);

// What a "search" session answers.
struct CannedSearch {
    std::string file;
    std::optional<int64_t> start;
    std::optional<int32_t> errorCode;
    int64_t errorAfterFrames = 0;
};
// The first "search" session that answers `record`; false with the reason in
// `error`.
bool FindCannedSearch(const SConnectSessionInfo& record, CannedSearch& search, std::string& error);

} // namespace xaengine
