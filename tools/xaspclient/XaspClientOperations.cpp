/*
 * Holds the table of operations for a command-line XASP client. Each entry pairs a name and help
 * text with a lambda that calls XASPClient using the context's URL and session number. On success
 * the lambda prints the reply as "Key: value" lines on the context's output stream and returns 1;
 * on failure it returns 0. Arguments arrive as name=value text and are read through the
 * XaspToolContext accessors, which throw XaspToolUsageError on missing or malformed values, as do
 * the input-file readers, so a bad input stops an operation before its request. One member-pointer
 * table both prints and parses POS sources, and password values are masked before printing.
 */
#include "tools/xaspclient/XaspClientOperations.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <type_traits>
#include <variant>

#include "common/NetHelper.h"
#include "tools/support/OutputFile.h"
#include "tools/xaspclient/PtzSettingsText.h"
#include "xasp/DeviceUniqueId.h"
#include "xasp/POSSourceSetting.h"
#include "xasp/PTZSettings.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspIVSServer.h"
#include "xasp/XaspReply.h"

namespace {

// Secrets in a reply are shown as set or not, never in the clear.
constexpr const char* kHiddenSecret = "********";

// An empty secret stays empty, so the output still tells an unset password from a set one; every
// non-empty value becomes the same fixed mask, so its length does not show either.
std::string Hidden(const std::string& secret)
{
    return secret.empty() ? std::string() : kHiddenSecret;
}

// Both the printers and ParsePosSources build their keys through this, so a printed file and the
// parser agree on the indexed key form.
std::string Indexed(const std::string& key, std::initializer_list<int> indexes)
{
    return XaspIndexedKey(key, indexes);
}

// An input file of an operation, whole: a missing, unreadable or empty file
// (or a folder) is a usage error, never sent as an empty text.
std::string ReadWholeFile(const std::string& path)
{
    // The error_code overload keeps filesystem failures from throwing filesystem_error; they turn
    // into a usage error carrying the system's message instead.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error)
        throw XaspToolUsageError{"cannot read " + path + ": " + error.message()};
    if (std::filesystem::is_directory(status))
        throw XaspToolUsageError{path + " is a folder, not a file"};
    // Binary mode keeps the bytes untranslated, so what is sent and what the size limit measures
    // are the file's raw contents.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw XaspToolUsageError{"cannot read " + path + ": " + std::strerror(errno)};
    // The extra parentheses around the first iterator stop the line from parsing as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit as a matter of course; only badbit marks a real read error.
    if (in.bad())
        throw XaspToolUsageError{"cannot read " + path};
    if (bytes.empty())
        throw XaspToolUsageError{path + " is empty"};
    // Input files are held to the same byte limit as a reply body; the cast makes the comparison
    // signed on both sides.
    if (static_cast<int64_t>(bytes.size()) > kXaspMaxReplyBodyBytes)
        throw XaspToolUsageError{path + " is larger than " + std::to_string(kXaspMaxReplyBodyBytes) + " bytes"};
    return bytes;
}

// An input text that must carry `key` at a line start: the form the
// matching query prints.
std::string ReadKeyedFile(const std::string& path, const std::string& key, const std::string& form)
{
    // The file is returned exactly as read, so the server receives it as written; the key check
    // below only decides whether it is sent at all.
    std::string text = ReadWholeFile(path);
    std::string_view rest;
    // Only whether the key is found matters here; the text FindXaspKey leaves in rest is not used.
    if (!FindXaspKey(text, key, rest))
        throw XaspToolUsageError{path + " has no \"" + key + "\" line (" + form + ")"};
    return text;
}

// A body text as the server sent it, with the values of "..._PassWord:"
// lines hidden; ends with a line feed.
void PrintBody(std::ostream& out, const std::string& body)
{
    std::istringstream lines(body);
    std::string line;
    // getline splits on line feeds alone, so an empty body prints nothing, and a last line without
    // a line feed still gets one on output.
    while (std::getline(lines, line)) {
        // Dropping a trailing carriage return makes CRLF and LF bodies print alike.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        // When there is no colon, substr with npos takes the whole line; the colon test below
        // keeps such lines unmasked.
        const std::string key = line.substr(0, colon);
        // The test is case-sensitive on the nine-character suffix. For example, "Cam1_PassWord:
        // abc" prints as "Cam1_PassWord: ********", while a line "Cam1_PassWord:" with no value
        // prints as "Cam1_PassWord: ".
        if (colon != std::string::npos && key.size() >= 9 && key.compare(key.size() - 9, 9, "_PassWord") == 0) {
            std::string value = line.substr(colon + 1);
            // Only leading spaces are stripped. A value made only of spaces leaves
            // find_first_not_of at npos, and erase then clears it, so it shows as unset.
            value.erase(0, value.find_first_not_of(' '));
            line = key + ": " + Hidden(value);
        }
        out << line << "\n";
    }
}

// The fields of a POS source as QUERYPOSSETTING names them; the tool prints
// them with the source's index and reads them back in that form.
using PosMember = std::variant<uint32_t CPOSSourceSetting::*, int CPOSSourceSetting::*,
                               std::string CPOSSourceSetting::*>;
// Pairs a printed key with a pointer to the member it names, so one table serves both output and
// parsing.
struct PosField {
    const char* key;
    PosMember member;
};

// The order here is the print order for each source; parsing looks up every key on its own, so
// order does not matter there.
const PosField kPosFields[] = {
    {"PosId", &CPOSSourceSetting::PosId},
    {"Status", &CPOSSourceSetting::Status},
    {"Name", &CPOSSourceSetting::Name},
    {"IP", &CPOSSourceSetting::IP},
    {"Port", &CPOSSourceSetting::Port},
    {"bActive", &CPOSSourceSetting::bActive},
    {"bShowOSD", &CPOSSourceSetting::bShowOSD},
    {"DisplayTimeout", &CPOSSourceSetting::DisplayTimeout},
    {"bDisplayTimeout", &CPOSSourceSetting::bDisplayTimeout},
    {"bRecord", &CPOSSourceSetting::bRecord},
    {"ScrollDelayTime", &CPOSSourceSetting::ScrollDelayTime},
    {"TagFilterName", &CPOSSourceSetting::TagFilterName},
    {"SerialBoxType", &CPOSSourceSetting::SerialBoxType},
    {"Baudrate", &CPOSSourceSetting::Baudrate},
    {"DataBits", &CPOSSourceSetting::DataBits},
    {"Parity", &CPOSSourceSetting::Parity},
    {"StopBits", &CPOSSourceSetting::StopBits},
    {"DataSourceType", &CPOSSourceSetting::DataSourceType},
    {"FlowControl", &CPOSSourceSetting::FlowControl},
    {"FIFOStatus", &CPOSSourceSetting::FIFOStatus},
    {"MetaSourceID", &CPOSSourceSetting::MetaSourceID},
    {"MetaChannelID", &CPOSSourceSetting::MetaChannelID},
    {"SourceName", &CPOSSourceSetting::SourceName},
    {"MetaSourceType", &CPOSSourceSetting::MetaSourceType},
};

using AssociationMember = std::variant<uint32_t POSCameraAssociation::*, int POSCameraAssociation::*>;
// The same pairing for the camera associations of a source, whose keys carry both the source index
// and the association index.
struct AssociationField {
    const char* key;
    AssociationMember member;
};

const AssociationField kAssociationFields[] = {
    {"CameraId", &POSCameraAssociation::CameraId}, {"bUseDefault", &POSCameraAssociation::bUseDefault},
    {"Top", &POSCameraAssociation::Top},           {"Bottom", &POSCameraAssociation::Bottom},
    {"Left", &POSCameraAssociation::Left},         {"Right", &POSCameraAssociation::Right},
};

// std::visit picks the branch for whichever member-pointer type the variant holds: a string is
// returned as it is and an integer goes through to_string, so a Port of 8080 becomes "8080".
template <typename Record, typename Member>
std::string FieldText(const Record& record, const Member& member)
{
    return std::visit(
        [&](auto pointer) {
            const auto& value = record.*pointer;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                return value;
            else
                return std::to_string(value);
        },
        member);
}

// key is used only to name the field in an error message; the record changes only when the text is
// valid.
template <typename Record, typename Member>
void SetField(Record& record, const Member& member, const std::string& key, const std::string& text)
{
    std::visit(
        [&](auto pointer) {
            auto& value = record.*pointer;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // String fields take the text verbatim, including an empty value.
                value = text;
            } else {
                // errno is cleared first so that an ERANGE left over from an earlier call cannot
                // reject this text.
                errno = 0;
                char* end = nullptr;
                const long long number = std::strtoll(text.c_str(), &end, 10);
                // The whole text must be consumed: "" and "abc" leave end at the start, and "12x"
                // stops at 'x', so all three are refused. The accepted range spans both the int
                // and the uint32_t fields before the cast.
                if (end == text.c_str() || *end != '\0' || errno == ERANGE || number < INT32_MIN
                    || number > UINT32_MAX)
                    throw XaspToolUsageError{key + ": \"" + text + "\" is not a number"};
                value = static_cast<Value>(number);
            }
        },
        member);
}

// Writes the form ParsePosSources reads: Pos-Count, then for each source every kPosFields key,
// then its Association-Count and that many association blocks.
void PrintPosSources(std::ostream& out, const std::vector<CPOSSourceSetting>& sources)
{
    out << "Pos-Count: " << sources.size() << "\n";
    for (size_t i = 0; i < sources.size(); ++i) {
        // Indexed takes int indexes, hence the narrowing of the size_t loop counters.
        const int s = static_cast<int>(i);
        for (const PosField& field : kPosFields)
            out << Indexed(field.key, {s}) << ": " << FieldText(sources[i], field.member) << "\n";
        out << Indexed("Association-Count", {s}) << ": " << sources[i].cameras.size() << "\n";
        for (size_t j = 0; j < sources[i].cameras.size(); ++j)
            for (const AssociationField& field : kAssociationFields)
                out << Indexed(field.key, {s, static_cast<int>(j)}) << ": "
                    << FieldText(sources[i].cameras[j], field.member) << "\n";
    }
}

// The text possettings prints, back into sources: keys that are missing keep
// a new source's values.
std::vector<CPOSSourceSetting> ParsePosSources(const std::string& text)
{
    int count = 0;
    // Pos-Count is the one required key. Its range check refuses a negative count and bounds the
    // vector allocated below.
    if (!GetXaspInt(text, "Pos-Count:", count) || count < 0 || count > kXaspMaxIndexedCount)
        throw XaspToolUsageError{"the POS file needs \"Pos-Count:\" (0 to " + std::to_string(kXaspMaxIndexedCount)
                                 + ")"};
    std::vector<CPOSSourceSetting> sources(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s) {
        CPOSSourceSetting& source = sources[static_cast<size_t>(s)];
        // Reset runs before any field is read, and that is what gives missing keys their
        // new-source values.
        source.Reset();
        std::string value;
        for (const PosField& field : kPosFields)
            if (GetXaspLine(text, Indexed(field.key, {s}) + ":", value))
                SetField(source, field.member, Indexed(field.key, {s}), value);
        int associations = 0;
        // The return value is ignored, so a missing Association-Count leaves associations at 0 and
        // the source gets no cameras.
        GetXaspInt(text, Indexed("Association-Count", {s}) + ":", associations);
        // The loop is also bounded by kXaspMaxIndexedCount, so an oversized count cannot grow the
        // list past that limit; a negative count runs no iterations.
        for (int j = 0; j < associations && j < kXaspMaxIndexedCount; ++j) {
            // Each association starts default-constructed, and any key missing from the file keeps
            // that default.
            POSCameraAssociation association;
            for (const AssociationField& field : kAssociationFields)
                if (GetXaspLine(text, Indexed(field.key, {s, j}) + ":", value))
                    SetField(association, field.member, Indexed(field.key, {s, j}), value);
            source.cameras.push_back(association);
        }
    }
    return sources;
}

// Prints four nested levels: servers, devices, zones and events. Each level is preceded by its
// count line, and each key carries the index path down to its item, e.g. {s, d, z, e} for an
// event.
void PrintIVSServers(std::ostream& out, const std::vector<XaspIVSServer>& servers)
{
    out << "IVSServerCount: " << servers.size() << "\n";
    for (size_t si = 0; si < servers.size(); ++si) {
        const int s = static_cast<int>(si);
        const XaspIVSServer& server = servers[si];
        out << Indexed("IVSServerName", {s}) << ": " << server.name << "\n"
            << Indexed("IVSServerIP", {s}) << ": " << server.ipAddress << "\n"
            << Indexed("IVSServerPort", {s}) << ": " << server.port << "\n"
            << Indexed("IVSServerPassword", {s}) << ": " << Hidden(server.password) << "\n"
            << Indexed("IVSServerDeviceCount", {s}) << ": " << server.devices.size() << "\n";
        for (size_t di = 0; di < server.devices.size(); ++di) {
            const int d = static_cast<int>(di);
            const CIVSServerEntry& device = server.devices[di];
            out << Indexed("IVSDeviceName", {s, d}) << ": " << device.name << "\n"
                << Indexed("IVSDeviceID", {s, d}) << ": " << device.deviceId << "\n"
                << Indexed("IVSDeviceAssociatedCameraID", {s, d}) << ": " << device.associatedCameraId << "\n"
                << Indexed("IVSDeviceEngineID", {s, d}) << ": " << device.engineId << "\n"
                << Indexed("IVSDeviceLogMinTimer", {s, d}) << ": " << device.logMinimumTimer << "\n"
                << Indexed("IVSDeviceResetHourTimer", {s, d}) << ": " << device.resetHourTimer << "\n"
                << Indexed("IVSDeviceEnableTamperEvent", {s, d}) << ": " << device.tamperEventEnabled << "\n"
                << Indexed("IVSDeviceTamperEventID", {s, d}) << ": " << device.tamperEventId << "\n"
                << Indexed("IVSDeviceTamperEventRuleName", {s, d}) << ": " << device.tamperEventRuleName << "\n"
                << Indexed("IVSDeviceTamperEventRuleType", {s, d}) << ": " << device.tamperEventRuleType << "\n"
                << Indexed("IVSDeviceTamperEventOccurrTime", {s, d}) << ": " << device.tamperEventOccurrenceTime
                << "\n"
                << Indexed("IVSDeviceZoneCount", {s, d}) << ": " << device.zones.size() << "\n";
            for (size_t zi = 0; zi < device.zones.size(); ++zi) {
                const int z = static_cast<int>(zi);
                const XaspIVSZone& zone = device.zones[zi];
                out << Indexed("IVSZoneID", {s, d, z}) << ": " << zone.zoneId << "\n"
                    << Indexed("IVSZoneName", {s, d, z}) << ": " << zone.name << "\n"
                    << Indexed("IVSZoneEventCount", {s, d, z}) << ": " << zone.events.size() << "\n";
                for (size_t ei = 0; ei < zone.events.size(); ++ei) {
                    const int e = static_cast<int>(ei);
                    const XaspIVSZoneEvent& event = zone.events[ei];
                    out << Indexed("IVSZoneEventID", {s, d, z, e}) << ": " << event.eventId << "\n"
                        << Indexed("IVSZoneEventRuleName", {s, d, z, e}) << ": " << event.ruleName << "\n"
                        << Indexed("IVSZoneEventRuleType", {s, d, z, e}) << ": " << event.ruleType << "\n"
                        << Indexed("IVSZoneEventOccurTime", {s, d, z, e}) << ": " << event.occurrenceTime << "\n";
                }
            }
        }
    }
}

// Shared by operations whose reply is a free-form body. On failure it prints nothing and returns
// 0.
int BodyOperation(XaspToolContext& c, bool ok, const std::string& body)
{
    if (ok) {
        // The length is that of the raw body, before carriage returns are stripped and passwords
        // masked, so it can differ from the size of the printed text.
        c.out << "Content-Length: " << body.size() << "\n";
        PrintBody(c.out, body);
    }
    return ok ? 1 : 0;
}

// Each entry gives a name, two argument-name lists, a help text and a handler. In every entry the
// second list is contained in the first and holds the arguments the handler reads without a
// default. A usage error thrown inside a handler propagates out of it.
const std::vector<XaspToolOperation> kOperations = {
    {"emapversion", {}, {}, "the server's e-map version",
     [](XaspToolContext& c) {
         int version = 0;
         const bool ok = c.client.GetEMapVersion(c.url, c.sessionNo, version);
         if (ok)
             c.out << "EMap-Version: " << version << "\n";
         return ok ? 1 : 0;
     }},
    {"emapget", {"name", "prefix"}, {"name"}, "downloads e-map NAME to PREFIX followed by NAME (default ./)",
     [](XaspToolContext& c) {
         // The prefix defaults to "./" when no prefix= argument is given.
         return c.client.GetEMapFile(c.url, c.sessionNo, c.TextOr("prefix", "./"), c.Text("name")) ? 1 : 0;
     }},
    {"emapset", {"file"}, {"file"}, "uploads the local FILE as an e-map named after its last path component",
     [](XaspToolContext& c) {
         // The client reads and refuses the file itself (a failed upload);
         // read here first, the reason can be told.
         try {
             // The content read here is discarded; only the checks in ReadWholeFile matter at this
             // point.
             ReadWholeFile(c.Text("file"));
         } catch (const XaspToolUsageError& error) {
             return c.Fail(error.message + "; nothing was sent");
         }
         // The same SetEMapFile call serves upload here and deletion in emapdelete, chosen by the
         // last argument: 1 here, 0 there with a bare name.
         return c.client.SetEMapFile(c.url, c.sessionNo, c.Text("file"), 1) ? 1 : 0;
     }},
    {"emapdelete", {"name"}, {"name"}, "deletes the server's e-map NAME",
     [](XaspToolContext& c) { return c.client.SetEMapFile(c.url, c.sessionNo, c.Text("name"), 0) ? 1 : 0; }},
    {"langpackversion", {}, {}, "the server's language-pack version",
     [](XaspToolContext& c) {
         std::string version;
         const bool ok = c.client.GetLangPackVersion(c.url, c.sessionNo, version);
         if (ok)
             c.out << "LangPack-Version: " << version << "\n";
         return ok ? 1 : 0;
     }},
    {"langpackget", {"name", "folder"}, {"name"}, "downloads language pack NAME into FOLDER (default .)",
     [](XaspToolContext& c) {
         return c.client.GetLangPackFile(c.url, c.sessionNo, c.TextOr("folder", "."), c.Text("name")) ? 1 : 0;
     }},
    {"profiles", {}, {}, "the server's stream profiles (body text)",
     [](XaspToolContext& c) {
         std::string body;
         return BodyOperation(c, c.client.GetProfiles(c.url, c.sessionNo, body), body);
     }},
    {"cameraprofiles", {"deviceid"}, {"deviceid"}, "the profiles of camera DEVICEID (body text)",
     [](XaspToolContext& c) {
         std::string body;
         const bool ok =
             c.client.GetCameraProfiles(c.url, c.sessionNo, 0, c.Number("deviceid", UINT64_MAX), body);
         return BodyOperation(c, ok, body);
     }},
    {"privacymask", {}, {}, "the privacy masks (body text, passwords hidden)",
     [](XaspToolContext& c) {
         std::string body;
         return BodyOperation(c, c.client.GetPrivacyMaskInfo(c.url, c.sessionNo, body), body);
     }},
    {"setprivacymask", {"file"}, {"file"}, "sends the mask text in FILE",
     [](XaspToolContext& c) {
         // A file without the device-count line is refused before sending; otherwise it goes to
         // the server unchanged.
         const std::string masks =
             ReadKeyedFile(c.Text("file"), "PrivacyMask_DeviceCount:", "the text privacymask prints");
         return c.client.SetPrivacyMaskInfo(c.url, c.sessionNo, masks) ? 1 : 0;
     }},
    {"snapshot", {"deviceid", "resolution", "file"}, {"deviceid", "file"},
     "writes a picture of camera DEVICEID to FILE (resolution default 0)",
     [](XaspToolContext& c) {
         // The snapshot goes to the server of the request before it, which
         // with --session is none: name this one.
         c.client.RememberUrl(c.url);
         std::vector<uint8_t> picture;
         uint32_t size = 0;
         // The max given to Number makes the casts lossless: DEVICEID fits uint32_t, and
         // RESOLUTION is at most INT32_MAX.
         const auto deviceId = static_cast<uint32_t>(c.Number("deviceid", UINT32_MAX));
         const auto resolution = static_cast<int>(c.NumberOr("resolution", 0, INT32_MAX));
         if (!c.client.GetSnapshot(deviceId, resolution, c.sessionNo, picture, size))
             return 0;
         // The size the server reports is printed before the emptiness check, so it appears even
         // when no file gets written.
         c.out << "Content-Length: " << size << "\n";
         // A reply without bytes creates nothing, as downloads do.
         if (picture.empty())
             return c.Fail("the server's GETSNAPSHOT reply holds no picture; " + c.Text("file") + " was not written");
         std::string reason;
         // The picture bytes are copied into a string only because WriteOutputFile takes one.
         if (!xatools::WriteOutputFile(c.Text("file"), std::string(picture.begin(), picture.end()), reason))
             return c.Fail("cannot write " + c.Text("file") + ": " + reason);
         return 1;
     }},
    {"ivssettings", {}, {}, "the analytics servers, devices, zones and events (passwords hidden)",
     [](XaspToolContext& c) {
         std::vector<XaspIVSServer> servers;
         const bool ok = c.client.QueryIVSSettings(c.url, c.sessionNo, servers);
         if (ok)
             PrintIVSServers(c.out, servers);
         return ok ? 1 : 0;
     }},
    {"ivstextsession", {}, {}, "asks the server to announce its analytics settings on the text session",
     [](XaspToolContext& c) { return c.client.QueryIVSSettingTextSession(c.url, c.sessionNo) ? 1 : 0; }},
    {"possettings", {"deleted"}, {}, "the POS and metadata sources (deleted=1: deleted ones too)",
     [](XaspToolContext& c) {
         std::vector<CPOSSourceSetting> sources;
         uint32_t nextPosId = 0;
         const bool ok =
             c.client.QueryPOSSettings(c.url, c.sessionNo, sources, c.NumberOr("deleted", 0, 1) == 1, nextPosId);
         if (ok) {
             // Next-PosID comes before the sources, which PrintPosSources follows with their own
             // Pos-Count line.
             c.out << "Next-PosID: " << nextPosId << "\n";
             PrintPosSources(c.out, sources);
         }
         return ok ? 1 : 0;
     }},
    {"setpossettings", {"file"}, {"file"}, "sends the sources in FILE (the form possettings prints)",
     [](XaspToolContext& c) {
         // Parse errors throw before any request, and the sources are sent only once the whole
         // file has parsed.
         const std::vector<CPOSSourceSetting> sources = ParsePosSources(ReadWholeFile(c.Text("file")));
         // The request carries its sources; there is no form for none.
         if (sources.empty())
             return c.Fail("SETPOSSETTING cannot send an empty list (Pos-Count: 0); nothing was sent");
         return c.client.SetPOSSettings(c.url, c.sessionNo, sources) ? 1 : 0;
     }},
    {"ptz", {"control", "version"}, {"control"},
     "sends the PTZ control word CONTROL (\"Home\", \"PresetGo 3\"; version=1: the XASP/1.0 form)",
     [](XaspToolContext& c) {
         const XaspSessionRecord session{c.sessionNo, 0, 0};
         // Version1 chooses the XASP/1.0 call, which takes the bare session number; the newer call
         // takes the session record built above.
         const bool ok = c.Version1() ? c.client.SendPTZCommandV1(c.url, c.Text("control"), c.sessionNo)
                                      : c.client.SendPTZCommand(c.url, c.Text("control"), session);
         return ok ? 1 : 0;
     }},
    {"joystick", {"x", "y", "z", "version"}, {"x", "y", "z"}, "moves the camera by joystick values X, Y and Z",
     [](XaspToolContext& c) {
         // Joystick axes use Signed, since negative values are valid movements, within the int
         // range.
         const auto x = static_cast<int>(c.Signed("x", INT32_MIN, INT32_MAX));
         const auto y = static_cast<int>(c.Signed("y", INT32_MIN, INT32_MAX));
         const auto z = static_cast<int>(c.Signed("z", INT32_MIN, INT32_MAX));
         const XaspSessionRecord session{c.sessionNo, 0, 0};
         const bool ok = c.Version1() ? c.client.SendJoystickPTZV1(c.url, c.sessionNo, x, y, z)
                                      : c.client.SendJoystickPTZ(c.url, session, x, y, z);
         return ok ? 1 : 0;
     }},
    {"ptzpresets", {"version"}, {}, "the presets, patrol and capabilities of PTZGETPRESET",
     [](XaspToolContext& c) {
         CPTZSettings settings;
         CPTZSettingsExt capabilities;
         const XaspSessionRecord session{c.sessionNo, 0, 0};
         const bool ok = c.Version1()
                           ? c.client.GetPatrolStatusV1(c.url, "", c.sessionNo, settings, capabilities)
                           : c.client.GetPatrolStatus(c.url, "", session, settings, capabilities);
         if (ok) {
             // Capabilities are printed before settings, here and in ptzinfo alike.
             PrintPTZCapabilities(c.out, capabilities);
             PrintPTZSettings(c.out, settings);
         }
         return ok ? 1 : 0;
     }},
    {"ptzinfo", {}, {}, "the presets, patrol, capabilities and user presets of PTZGETPTZINFO",
     [](XaspToolContext& c) {
         CPTZSettings settings;
         CPTZSettingsExt capabilities;
         const bool ok = c.client.GetPTZInfo(c.url, "", XaspSessionRecord{c.sessionNo, 0, 0}, settings, capabilities);
         if (ok) {
             PrintPTZCapabilities(c.out, capabilities);
             PrintPTZSettings(c.out, settings);
         }
         return ok ? 1 : 0;
     }},
    {"userpresets", {}, {}, "the user-defined presets",
     [](XaspToolContext& c) {
         CPTZSettings settings;
         const bool ok = c.client.GetUserDefinePresets(c.url, c.sessionNo, settings);
         if (ok)
             PrintPTZUserPresets(c.out, settings);
         return ok ? 1 : 0;
     }},
    {"setpatrol", {"cameraid", "file"}, {"cameraid", "file"},
     "sends the patrol setting in FILE (the Patrol... lines ptzinfo prints) for camera CAMERAID",
     [](XaspToolContext& c) {
         // The file is read and parsed before CAMERAID is checked, so a bad file is reported
         // first.
         const XaspPatrolSetting setting = ParsePatrolSettingText(
             ReadKeyedFile(c.Text("file"), "PatrolEnabled:", "the Patrol... lines ptzinfo prints"));
         const auto cameraId = static_cast<uint32_t>(c.Number("cameraid", UINT32_MAX));
         return c.client.SetPatrolSettings(c.url, c.sessionNo, cameraId, setting) ? 1 : 0;
     }},
    {"iodevices", {"version"}, {}, "the I/O devices (version=1: the XASP/1.0 lists; else the reply head)",
     [](XaspToolContext& c) {
         // Without version 1 the reply head goes through PrintBody even when the query fails, so
         // password lines are masked there as well.
         if (!c.Version1()) {
             std::string head;
             int codePage = 0;
             const bool ok = c.client.QueryIODevices(c.url, c.sessionNo, head, codePage);
             PrintBody(c.out, head);
             return ok ? 1 : 0;
         }
         int count = 0;
         std::string names, pins, pinNames, access, ids, modules;
         const bool ok =
             c.client.QueryIODevicesV1(c.url, c.sessionNo, count, names, pins, pinNames, access, ids, modules);
         // The count is printed whatever the outcome, before success is known.
         c.out << "Device-Count: " << count << "\n";
         // A failure after an HTTP 200 reply means the server answered but listed nothing. That
         // case gets its own message, apart from transport or status failures.
         if (!ok && c.client.LastRequest().hasStatus && c.client.LastRequest().status == 200)
             return c.Fail("the server lists no I/O device");
         if (ok)
             c.out << "Device-Name: " << names << "\nPin-Number: " << pins << "\nPin-Name: " << pinNames
                   << "\nPin-DO-Access: " << access << "\nDevice-ID: " << ids << "\nModule-ID: " << modules << "\n";
         return ok ? 1 : 0;
     }},
    {"inputstatus", {"device", "module"}, {"device"}, "the input status of I/O device DEVICE (module default 0)",
     [](XaspToolContext& c) {
         uint32_t status = 0;
         // MODULE defaults to 0 and may span the whole uint32_t range.
         const auto module = static_cast<uint32_t>(c.NumberOr("module", 0, UINT32_MAX));
         const bool ok = c.client.QueryInputStatus(c.url, c.sessionNo, c.Text("device"), status, module);
         if (ok)
             c.out << "Input-Status: " << status << "\n";
         return ok ? 1 : 0;
     }},
    {"pinstate", {"device", "module"}, {"device"}, "the pin states of I/O device DEVICE",
     [](XaspToolContext& c) {
         uint32_t input = 0, output = 0, inputEnable = 0, outputEnable = 0;
         const auto module = static_cast<uint32_t>(c.NumberOr("module", 0, UINT32_MAX));
         const bool ok = c.client.QueryPinState(c.url, c.sessionNo, c.Text("device"), input, output, inputEnable,
                                                outputEnable, module);
         if (ok)
             c.out << "Input-Status: " << input << "\nOutput-Status: " << output << "\nInput-Enable: "
                   << inputEnable << "\nOutput-Enable: " << outputEnable << "\n";
         return ok ? 1 : 0;
     }},
    {"forceoutput", {"device", "pin", "on", "module"}, {"device", "pin", "on"},
     "switches output PIN of DEVICE on (on=1) or off (on=0)",
     [](XaspToolContext& c) {
         const auto pin = static_cast<int>(c.Number("pin", INT32_MAX));
         const auto module = static_cast<uint32_t>(c.NumberOr("module", 0, UINT32_MAX));
         // on= accepts only 0 or 1 and is turned into a bool. A default-constructed DeviceUniqueId
         // is passed with it.
         return c.client.XASPForceOutput(c.url, c.sessionNo, c.Text("device"), pin, c.Number("on", 1) == 1, module,
                                         DeviceUniqueId())
                    ? 1
                    : 0;
     }},
    {"manualrecord", {"channel", "enable"}, {"channel", "enable"}, "starts (enable=1) or stops manual recording",
     [](XaspToolContext& c) {
         // enable= is limited to 0 or 1 and passed to the client as an int.
         return c.client.SetManualRecord(c.url, c.sessionNo, static_cast<int>(c.Number("channel", INT32_MAX)),
                                         static_cast<int>(c.Number("enable", 1)))
                    ? 1
                    : 0;
     }},
    {"metadatastate", {}, {}, "the state of each metadata source",
     [](XaspToolContext& c) {
         std::map<uint32_t, uint32_t> states;
         const bool ok = c.client.QueryMetadataState(c.url, c.sessionNo, states);
         if (ok) {
             c.out << "MetadataCount: " << states.size() << "\n";
             // std::map iterates in ascending device id, so the lines come out sorted by device.
             for (const auto& [device, state] : states)
                 c.out << "Metadata-DeviceID-" << device << "-Status: " << state << "\n";
         }
         return ok ? 1 : 0;
     }},
    {"cancelevent", {"eventid"}, {}, "cancels server event EVENTID, or all events without it",
     [](XaspToolContext& c) {
         // This is a presence check rather than NumberOr, because a missing EVENTID selects a
         // different request, not a default id.
         if (c.arguments.count("eventid") == 0)
             return c.client.CancelAllEvents(c.url, c.sessionNo) ? 1 : 0;
         const auto eventId = static_cast<uint32_t>(c.Number("eventid", UINT32_MAX));
         return c.client.CancelEvent(c.url, c.sessionNo, eventId) ? 1 : 0;
     }},
    {"supportfunctions", {}, {}, "the supported functions (the reply head, then the talk cameras)",
     [](XaspToolContext& c) {
         std::string head;
         const int result = c.client.QuerySupportFunctions(c.url, c.sessionNo, head);
         // The head is printed even on failure. Talk cameras are parsed from that same head only
         // when the query succeeded.
         PrintBody(c.out, head);
         if (result != kXaspQueryOk)
             return 0;
         std::vector<uint32_t> cameras;
         c.client.ParseTalkCameraList(head, cameras);
         // The talk cameras are numbered from 0 in list order.
         for (size_t i = 0; i < cameras.size(); ++i)
             c.out << "TalkCamera_" << i << ": " << cameras[i] << "\n";
         return 1;
     }},
    {"upgradeinfo", {}, {}, "the server's upgrade information",
     [](XaspToolContext& c) {
         std::string latest, company, type, clientVersion;
         const int result = c.client.QueryUpgradeInfo(c.url, c.sessionNo, latest, company, type, clientVersion);
         // This query reports an int result code rather than a bool; only kXaspQueryOk counts as
         // success.
         if (result == kXaspQueryOk)
             c.out << "LatestServerVersion: " << latest << "\nUpgradeServerCompanyName: " << company
                   << "\nServerTypeName: " << type << "\nClientVersion: " << clientVersion << "\n";
         return result == kXaspQueryOk ? 1 : 0;
     }},
    {"webport", {}, {}, "the server's web port",
     [](XaspToolContext& c) {
         int port = 0;
         const int result = c.client.QueryWebPort(c.url, c.sessionNo, port);
         if (result == kXaspQueryOk)
             c.out << "WebPort: " << port << "\n";
         return result == kXaspQueryOk ? 1 : 0;
     }},
    {"playbackport", {}, {}, "the server's playback port",
     [](XaspToolContext& c) {
         int port = 0;
         const bool ok = c.client.QueryPlaybackServerPort(c.url, c.sessionNo, port);
         if (ok)
             c.out << "RPBPort: " << port << "\n";
         return ok ? 1 : 0;
     }},
    {"servertime", {}, {}, "the server's clock (\"Invalid DateTime\" when it gives none)",
     [](XaspToolContext& c) {
         CFileDateTime time;
         const bool ok = c.client.QueryServerTime(c.url, c.sessionNo, time);
         if (ok)
             c.out << "ServerCurrentTime: " << time.Format("%Y/%m/%d;%H:%M:%S") << "\n";
         return ok ? 1 : 0;
     }},
    {"supportaudio", {"cameraid"}, {"cameraid"}, "whether camera CAMERAID has audio",
     [](XaspToolContext& c) {
         int support = 0;
         const auto camera = static_cast<int>(c.Number("cameraid", INT32_MAX));
         // The camera comes before the session number in this call's argument order.
         const bool ok = c.client.QuerySupportAudio(c.url, camera, c.sessionNo, support);
         if (ok)
             c.out << "SupportAudio: " << support << "\n";
         return ok ? 1 : 0;
     }},
    {"talk", {"deviceid", "enable", "file"}, {"deviceid"},
     "opens the talk channel of DEVICEID and sends the raw audio of FILE on it (enable=0: closes it)",
     [](XaspToolContext& c) {
         const auto device = static_cast<uint32_t>(c.Number("deviceid", UINT32_MAX));
         // enable= may be only 0 or 1 and defaults to 1.
         const bool enable = c.NumberOr("enable", 1, 1) == 1;
         // The audio file is read before any request, so a bad file fails before the talk channel
         // opens.
         const std::string audio = c.arguments.count("file") != 0 ? ReadWholeFile(c.Text("file")) : std::string();
         CNetHelper talk;
         int type = 0, channels = 0, bits = 0, rate = 0, request = 0;
         const int result = c.client.Talk(c.url, c.sessionNo, device, enable, talk, type, channels, bits, rate, request);
         // The result code is printed whether or not it signals success.
         c.out << "Talk-Result: " << result << "\n";
         if (result != kXaspQueryOk)
             return 0;
         if (enable)
             c.out << "Codec: " << type << "\nChannel: " << channels << "\nBitsPerSample: " << bits
                   << "\nSampleRate: " << rate << "\nSampleRequest: " << request << "\n";
         // Audio goes out only when opening the channel and a FILE was given; the bytes are sent
         // raw on the talk connection.
         if (enable && !audio.empty()) {
             try {
                 talk.SendStdString(audio);
             } catch (int code) {
                 return c.Fail("the talk connection failed while sending the audio (socket error "
                               + std::to_string(code) + ")");
             }
         }
         return 1;
     }},
    {"fisheyeparam", {"deviceid"}, {"deviceid"}, "the fisheye settings of camera DEVICEID",
     [](XaspToolContext& c) {
         std::string mount, display, operation, view;
         const auto device = static_cast<int>(c.Number("deviceid", INT32_MAX));
         const bool ok = c.client.GetFisheyeParam(c.url, c.sessionNo, device, mount, display, operation, view);
         if (ok)
             c.out << "MountType: " << mount << "\nDisplayMode: " << display << "\nOperationMode: " << operation
                   << "\nCurrentView: " << view << "\n";
         return ok ? 1 : 0;
     }},
    {"setfisheyeparam", {"deviceid", "mount", "display", "operation", "x1", "y1", "x2", "y2"},
     {"deviceid", "mount", "display", "operation"}, "sets the fisheye modes and view rectangle of DEVICEID",
     [](XaspToolContext& c) {
         const auto device = static_cast<int>(c.Number("deviceid", INT32_MAX));
         // A missing coordinate counts as 0; a present one must be a signed int.
         auto coordinate = [&c](const char* name) {
             return c.arguments.count(name) != 0 ? static_cast<int>(c.Signed(name, INT32_MIN, INT32_MAX)) : 0;
         };
         return c.client.SetFisheyeParam(c.url, c.sessionNo, device, c.Text("mount"), c.Text("display"),
                                         c.Text("operation"), coordinate("x1"), coordinate("y1"), coordinate("x2"),
                                         coordinate("y2"))
                    ? 1
                    : 0;
     }},
    {"isfisheye", {"deviceid"}, {"deviceid"}, "whether camera DEVICEID is a fisheye camera",
     [](XaspToolContext& c) {
         int flag = 0;
         const auto device = static_cast<int>(c.Number("deviceid", INT32_MAX));
         const bool ok = c.client.IsFisheyeCamera(c.url, c.sessionNo, device, flag);
         if (ok)
             c.out << "IsFishEyeCamera: " << flag << "\n";
         return ok ? 1 : 0;
     }},
};

} // namespace

// Returns a reference into the arguments map, valid while that entry lives. A missing name throws
// an error naming the name= form.
const std::string& XaspToolContext::Text(const std::string& name) const
{
    const auto found = arguments.find(name);
    if (found == arguments.end())
        throw XaspToolUsageError{"missing argument " + name + "="};
    return found->second;
}

// Unlike Text, this returns a copy, since the fallback can be a temporary.
std::string XaspToolContext::TextOr(const std::string& name, const std::string& fallback) const
{
    const auto found = arguments.find(name);
    return found == arguments.end() ? fallback : found->second;
}

uint64_t XaspToolContext::Number(const std::string& name, uint64_t max) const
{
    // A missing argument throws from Text before any parsing.
    const std::string& text = Text(name);
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    // The leading '-' test is needed because strtoull accepts a minus sign and negates the result,
    // so "-1" would otherwise parse as ULLONG_MAX. "12" yields 12, while "12a" stops at 'a' and is
    // refused.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE || number > max)
        throw XaspToolUsageError{name + "=" + text + " is not a number from 0 to " + std::to_string(max)};
    return number;
}

int64_t XaspToolContext::Signed(const std::string& name, int64_t min, int64_t max) const
{
    const std::string& text = Text(name);
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Signed allows a minus sign. For example, x=-5 is accepted, while "99999999999" exceeds
    // INT32_MAX and is refused with the allowed range named.
    if (text.empty() || *end != '\0' || errno == ERANGE || number < min || number > max)
        throw XaspToolUsageError{name + "=" + text + " is not a number from " + std::to_string(min) + " to "
                                 + std::to_string(max)};
    return number;
}

uint64_t XaspToolContext::NumberOr(const std::string& name, uint64_t fallback, uint64_t max) const
{
    // A missing argument returns the fallback without checking it against max. A present one gets
    // full validation, so deleted=2 is an error rather than falling back.
    return arguments.count(name) == 0 ? fallback : Number(name, max);
}

const std::vector<XaspToolOperation>& XaspToolOperations()
{
    // Returns the static table itself, so references into it stay valid for the life of the
    // program.
    return kOperations;
}

const XaspToolOperation* FindXaspToolOperation(const std::string& name)
{
    // A linear, case-sensitive search on exact names that returns the first match; an unknown name
    // gives nullptr, which callers must check.
    for (const XaspToolOperation& operation : kOperations)
        if (name == operation.name)
            return &operation;
    return nullptr;
}
