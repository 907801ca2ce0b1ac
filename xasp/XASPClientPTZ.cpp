// The PTZ requests of CXASPClient: PTZCONTROL, JOYSTICKPTZCONTROL and
// PTZGETPRESET in both protocol versions, GETUSERDEFINEPRESET, PTZGETPTZINFO
// and SETPATROLSETTING. Their results fill the panel's CPTZSettings and
// CPTZSettingsExt.
//
// A server's counts never index past the records (see PTZSettings.h), and a
// control word is one header line: one holding CR or LF is refused unsent.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/NetHelper.h"
#include "common/OwnedBuffer.h"
#include "xasp/PTZSettings.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspRequestText.h"

namespace {

// Builds an indexed key of the reply head: Key("PresetSet", 3) gives "PresetSet_3:". The preset,
// patrol and user-preset readers below all use it.
std::string Key(const std::string& name, int index)
{
    return name + "_" + std::to_string(index) + ":";
}

// A count of the reply, 0 when missing, cut at what the record holds.
int ClampedCount(std::string_view head, const char* key, int capacity)
{
    int count = 0;
    GetXaspCount(head, key, count, capacity);
    return count;
}

// Dwell, speed and group bytes travel as text; the byte is the sum of the
// text's character codes (one digit "5" gives 53), as the panel expects.
void ReadCharacterSum(std::string_view head, const std::string& key, uint8_t& target)
{
    std::string value;
    // A missing key leaves the target byte as it was. The sum wraps at 256 through the cast: "12"
    // gives 49 + 50 = 99.
    if (!GetXaspLine(head, key, value))
        return;
    unsigned sum = 0;
    for (const char c : value)
        sum += static_cast<unsigned char>(c);
    target = static_cast<uint8_t>(sum);
}

// Only the exact word "true" counts. "True", "1" or a missing key all give false.
bool IsTrueWord(std::string_view head, const std::string& key)
{
    std::string word;
    return GetXaspWord(head, key, word) && word == "true";
}

// "enable" and "disable", compared exactly; anything else leaves the flag.
void ReadEnableWord(std::string_view head, const char* key, int& flag)
{
    std::string value;
    if (!GetXaspLine(head, key, value))
        return;
    if (value == "enable")
        flag = 1;
    else if (value == "disable")
        flag = 0;
}

// The capability keys of PTZGETPRESET and PTZGETPTZINFO, spelled as the
// servers send them.
void ReadCapabilities(std::string_view head, CPTZSettingsExt& capabilities)
{
    ReadEnableWord(head, "Camera-ContinusPatrol:", capabilities.ContinuousPatrol);
    ReadEnableWord(head, "Preset-ClearAllSuooprt:", capabilities.ClearAllPresetsSupport);
    // Starts from the current value, so a reply without the key leaves PTZCapability unchanged; it
    // is written back only when the read succeeds.
    auto capability = static_cast<uint32_t>(capabilities.PTZCapability);
    if (GetXaspUIntKeep(head, "PTZCapability:", capability))
        capabilities.PTZCapability = static_cast<int>(capability);
}

// One head-style line: Line("bEnable", "1") gives "bEnable: 1\r\n".
std::string Line(const std::string& key, const std::string& value)
{
    return key + ": " + value + "\r\n";
}

std::string PatrolBody(const XaspPatrolSetting& setting)
{
    // MaxPatrolGroup and MaxPatrolPoint send the record's capacities, not any count taken from the
    // setting, so they match the loops below.
    std::string body = Line("bEnable", std::to_string(setting.enable))
                     + Line("ActiveGroupIndex", std::to_string(setting.activeGroupIndex))
                     + Line("EventTriggerGroupIndex", std::to_string(setting.eventTriggerGroupIndex))
                     + Line("MaxPatrolGroup", std::to_string(CPTZSettings::kPatrolGroupCount))
                     + Line("MaxPatrolPoint", std::to_string(CPTZSettings::kPatrolPointCount));
    char prefix[16];
    char point[8];
    for (int g = 0; g < CPTZSettings::kPatrolGroupCount; ++g) {
        const XaspPatrolGroup& group = setting.groups[static_cast<size_t>(g)];
        // Zero-padded group prefix: g = 7 gives "Group007", and point p = 12 then gives the key
        // "Group007_PstPt012".
        std::snprintf(prefix, sizeof(prefix), "Group%03d", g);
        const std::string groupName = prefix;
        // Every group goes with all its points, whatever its point count.
        for (int p = 0; p < CPTZSettings::kPatrolPointCount; ++p) {
            std::snprintf(point, sizeof(point), "%03d", p);
            body += Line(groupName + "_PstPt" + point, std::to_string(group.points[static_cast<size_t>(p)]));
        }
        // The per-group fields follow that group's point lines. The name goes unquoted into a
        // head-style line, which is why SetPatrolSettings checks names for line breaks first.
        body += Line(groupName + "_PointCount", std::to_string(group.pointCount))
              + Line(groupName + "_Period", std::to_string(group.period))
              + Line(groupName + "_PreTime", std::to_string(group.preTime))
              + Line(groupName + "_NextPoint", std::to_string(group.nextPoint))
              + Line(groupName + "_Name", group.name);
    }
    // The extra CRLF ends the body with a blank line, and it is counted in the Content-Length sent
    // with it.
    return body + "\r\n";
}

} // namespace

bool CXASPClient::SendPTZControl(const char* version, std::string url, std::string control, uint32_t sessionNo)
{
    if (!IsXaspHeaderValue(control)) {
        LogStream(XaspLogger()) << "PTZCONTROL not sent: the control word holds a line break";
        return false;
    }
    // The check above runs before the command is built, so a refused control word leaves no
    // request on the wire.
    XaspCommand command = SessionCommand("PTZCONTROL", std::move(url), version, sessionNo);
    command.headers.emplace_back("Control", std::move(control));
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::SendJoystick(const char* version, std::string url, uint32_t sessionNo, int x, int y, int z)
{
    // Axis values go out as plain decimal text with no range check here: x = -5 is sent as "-5".
    XaspCommand command = SessionCommand("JOYSTICKPTZCONTROL", std::move(url), version, sessionNo);
    command.headers.insert(command.headers.end(),
                           {{"x", std::to_string(x)}, {"y", std::to_string(y)}, {"z", std::to_string(z)}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::GetPresets(const char* version, std::string url, uint32_t sessionNo, CPTZSettings& settings,
                             CPTZSettingsExt& capabilities)
{
    XaspCommand command = SessionCommand("PTZGETPRESET", std::move(url), version, sessionNo);
    // A socket owned here is handed to ExecuteOk so that the preset body can be read from the same
    // connection after the head.
    CNetHelper socket;
    XaspReply reply;
    if (!ExecuteOk(command, reply, &socket))
        return false;
    std::string body;
    try {
        // The body read is capped at kMaxPresetBodyBytes. A false result fails the request, and
        // socket errors arrive as thrown int codes.
        if (!ReadReplyBody(socket, reply.head, body, kMaxPresetBodyBytes))
            return false;
    } catch (int code) {
        LogSocketFailure("PTZGETPRESET", code, BodyStep());
        return false;
    }
    // No body, or an empty one, is a failed reply.
    if (body.empty()) {
        LogStream(XaspLogger()) << "PTZGETPRESET to " << m_host << ":" << m_commandPort
                                << ": the reply carries no preset body";
        return false;
    }
    OwnedBuffer buffer;
    // The body is copied into an OwnedBuffer for CPTZSettings::Parse. The capabilities come from
    // the reply head only after the presets have been parsed.
    buffer.Assign(body.data(), static_cast<uint32_t>(body.size()));
    settings.Parse(buffer);
    ReadCapabilities(reply.head, capabilities);
    return true;
}

// Version 1 wrappers take a bare session number; the version 2 ones below take it from the session
// record's userSessionNo.
bool CXASPClient::SendPTZCommandV1(std::string url, std::string control, uint32_t sessionNo)
{
    return SendPTZControl(kXaspVersion1, std::move(url), std::move(control), sessionNo);
}

bool CXASPClient::SendPTZCommand(std::string url, std::string control, const XaspSessionRecord& session)
{
    return SendPTZControl(kXaspVersion2, std::move(url), std::move(control), session.userSessionNo);
}

bool CXASPClient::SendJoystickPTZV1(std::string url, uint32_t sessionNo, int x, int y, int z)
{
    return SendJoystick(kXaspVersion1, std::move(url), sessionNo, x, y, z);
}

bool CXASPClient::SendJoystickPTZ(std::string url, const XaspSessionRecord& session, int x, int y, int z)
{
    return SendJoystick(kXaspVersion2, std::move(url), session.userSessionNo, x, y, z);
}

bool CXASPClient::GetPatrolStatusV1(std::string url, std::string, uint32_t sessionNo, CPTZSettings& settings,
                                    CPTZSettingsExt& capabilities)
{
    // Patrol status comes from the PTZGETPRESET reply: the presets and patrols travel in its body.
    return GetPresets(kXaspVersion1, std::move(url), sessionNo, settings, capabilities);
}

bool CXASPClient::GetPatrolStatus(std::string url, std::string, const XaspSessionRecord& session,
                                  CPTZSettings& settings, CPTZSettingsExt& capabilities)
{
    return GetPresets(kXaspVersion2, std::move(url), session.userSessionNo, settings, capabilities);
}

bool CXASPClient::GetPTZInfo(std::string url, std::string, const XaspSessionRecord& session, CPTZSettings& settings,
                             CPTZSettingsExt& capabilities)
{
    // Always a version 2 request. Every value this request reads sits in the reply head, which is
    // why ParsePTZInfoBody is given the head.
    XaspCommand command = SessionCommand("PTZGETPTZINFO", std::move(url), kXaspVersion2, session.userSessionNo);
    // The servers answer at most this many presets; the panel asks for all.
    command.headers.emplace_back("DefaultPresetNumber", "256");
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    ReadCapabilities(reply.head, capabilities);
    ParsePTZInfoBody(reply.head, settings);
    return true;
}

void CXASPClient::ParsePTZInfoBody(const std::string& head, CPTZSettings& settings)
{
    settings.MaxPresetNumber = ClampedCount(head, "MaxPresetNumber:", CPTZSettings::kPresetCount);
    // Only the first MaxPresetNumber entries are touched; entries above it keep whatever an
    // earlier reply left.
    for (int i = 0; i < settings.MaxPresetNumber; ++i) {
        const auto at = static_cast<size_t>(i);
        // PresetSet is rewritten for every index read, so a missing key clears the flag to 0.
        settings.PresetSet[at] = IsTrueWord(head, Key("PresetSet", i)) ? 1 : 0;
        // Only a name read here is converted: a kept name is already ours.
        if (GetXaspLine(head, Key("PresetName", i), settings.PresetName[at]))
            ConvertServerText(m_serverCodePage, settings.PresetName[at]);
        ReadCharacterSum(head, Key("PresetDwells", i), settings.PresetDwells[at]);
        ReadCharacterSum(head, Key("PresetSpeeds", i), settings.PresetSpeeds[at]);
    }
    GetXaspInt(head, "SetPresetByIndex:", settings.SetPresetByIndex);
    XaspPatrolSetting& patrol = settings.PatrolSetting;
    GetXaspInt(head, "PatrolEnabled:", patrol.enable);
    GetXaspInt(head, "PatrolActiveGroupIndex:", patrol.activeGroupIndex);
    GetXaspInt(head, "PatrolEventTriggerGroupIndex:", patrol.eventTriggerGroupIndex);

    const int groups = ClampedCount(head, "MaxPatrolGroupNum:", CPTZSettings::kPatrolGroupCount);
    const int points = ClampedCount(head, "MaxPatrolPointNum:", CPTZSettings::kPatrolPointCount);
    // Points are read up to the server's point count for every group up to its group count. The
    // group's own PatrolPointCount is read separately and does not limit this loop.
    for (int g = 0; g < groups; ++g) {
        XaspPatrolGroup& group = patrol.groups[static_cast<size_t>(g)];
        for (int p = 0; p < points; ++p)
            GetXaspInt(head, "PatrolPresetPoint_" + std::to_string(g) + "_" + std::to_string(p) + ":",
                       group.points[static_cast<size_t>(p)]);
        GetXaspInt(head, Key("PatrolPointCount", g), group.pointCount);
        GetXaspInt(head, Key("PatrolPeriod", g), group.period);
        GetXaspInt(head, Key("PatrolPreTime", g), group.preTime);
        GetXaspInt(head, Key("PatrolNextPoint", g), group.nextPoint);
        std::string name;
        // The name is rebuilt from a fresh string each time, so a missing PatrolName key still
        // replaces the group's earlier name.
        GetXaspWord(head, Key("PatrolName", g), name);
        group.name = ShortPTZName(std::move(name));
    }

    // Set to 0 before the read, unlike the other fields here, which start from whatever value they
    // already hold.
    settings.CameraType = 0;
    GetXaspInt(head, "CameraType:", settings.CameraType);
    GetXaspInt(head, "IsLiLinPTZ:", settings.IsLiLinPTZ);
    ReadCharacterSum(head, "LiLinGroups:", settings.LiLinGroups);
    GetXaspInt(head, "SupportHome:", settings.SupportHome);
    GetXaspInt(head, "SupportMouseMove:", settings.SupportMouseMove);
    GetXaspInt(head, "PTZEnable:", settings.PTZEnable);
    // HasLockInfo becomes true only when both LockPTZ and HasLockPTZPrivilege were read. Nothing
    // here clears it, so a true left by an earlier reply stays.
    const bool lock = GetXaspInt(head, "LockPTZ:", settings.LockPTZ);
    if (GetXaspInt(head, "HasLockPTZPrivilege:", settings.HasLockPTZPrivilege) && lock)
        settings.HasLockInfo = true;

    // Fills the same UserPresets array as GetUserDefinePresets, but from the "UserPresetName_i:"
    // style keys of this reply.
    const int users = ClampedCount(head, "MaxUserDefinePresetNum:", CPTZSettings::kUserPresetCount);
    for (int i = 0; i < users; ++i) {
        PTZUserPreset& preset = settings.UserPresets[static_cast<size_t>(i)];
        std::string name;
        GetXaspWord(head, Key("UserPresetName", i), name);
        preset.name = ShortPTZName(std::move(name));
        GetXaspInt(head, Key("UserPresetNumber", i), preset.number);
        preset.set = IsTrueWord(head, Key("UserPresetSet", i));
    }
}

bool CXASPClient::GetUserDefinePresets(std::string url, uint32_t sessionNo, CPTZSettings& settings)
{
    // Always version 2, with no extra headers beyond those of the session command.
    XaspCommand command = SessionCommand("GETUSERDEFINEPRESET", std::move(url), kXaspVersion2, sessionNo);
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    const int count = ClampedCount(reply.head, "UDPCount:", CPTZSettings::kUserPresetCount);
    char prefix[16];
    for (int i = 0; i < count; ++i) {
        // Four-digit prefix: i = 3 gives "UDP0003_", so the keys read are "UDP0003_IsPresetSet:"
        // and the like.
        std::snprintf(prefix, sizeof(prefix), "UDP%04d_", i);
        const std::string key = prefix;
        PTZUserPreset& preset = settings.UserPresets[static_cast<size_t>(i)];
        int set = 0;
        GetXaspInt(reply.head, key + "IsPresetSet:", set);
        // Only the value 1 marks a preset as set; 2 or a missing key give false.
        preset.set = set == 1;
        // Reset first so a missing PresetNumber gives 0 rather than an earlier preset's number.
        preset.number = 0;
        GetXaspInt(reply.head, key + "PresetNumber:", preset.number);
        std::string name;
        GetXaspWord(reply.head, key + "PresetName:", name);
        preset.name = ShortPTZName(std::move(name));
    }
    return true;
}

bool CXASPClient::SetPatrolSettings(std::string url, uint32_t sessionNo, uint32_t cameraId,
                                    const XaspPatrolSetting& setting)
{
    // Every group is checked, including those past any point or group count, because PatrolBody
    // writes every group's name.
    for (const XaspPatrolGroup& group : setting.groups)
        if (!IsXaspHeaderValue(group.name)) {
            LogStream(XaspLogger()) << "SETPATROLSETTING not sent: a group name holds a line break";
            return false;
        }
    const std::string body = PatrolBody(setting);
    // "Content-Length:" without a blank, and the body apart from the head:
    // the server's reader of this request expects both.
    return SendPausedParts("SETPATROLSETTING", url,
                           "User-Session-No: " + std::to_string(sessionNo) + "\r\nCamera-ID: "
                               + std::to_string(cameraId) + "\r\nContent-Length:" + std::to_string(body.size())
                               + "\r\n\r\n",
                           {body}, kPatrolBodyPauseMs);
}
