// The analytics (IVS) and point-of-sale (POS) settings requests of
// CXASPClient: QUERYIVSSETTING, QUERYIVSSETTINGTEXTSESSION, QUERYPOSSETTING
// and SETPOSSETTING.
//
// The POS transfers are multi-part: the head's "Content-Length:" is the
// length of the first part, and every part ends with the "Content-Length:"
// of the part after it (0 for the last). A server's counts index four-digit
// keys and are read up to kXaspMaxIndexedCount; the parts of one transfer
// together stay within the body cap. The "IVSServerPassword" values are never
// logged.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "common/NetHelper.h"
#include "xasp/POSSourceSetting.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspIVSServer.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspRequestText.h"

namespace {

// A source part without "MetaSourceID:" belongs to a point-of-sale source.
constexpr uint32_t kDefaultMetaSourceId = 140000;

// "Name_%04d_%04d...:" with one four-digit index per level.
std::string IndexedKey(const char* name, std::initializer_list<int> indexes)
{
    // For example, IndexedKey("IVSZoneID", {1, 0, 2}) gives "IVSZoneID_0001_0000_0002:". The
    // trailing colon matches how the other keys of this file are written.
    return XaspIndexedKey(name, indexes) + ":";
}

// "uint keep" into one of the record's int flags.
void ReadFlag(std::string_view text, const char* key, int& flag)
{
    // The flag seeds the value, so the uint "keep" reader can leave it alone, and it is written
    // back only when the reader reports success. The casts round-trip, so a flag of -1 passes
    // through as 0xFFFFFFFF and comes back as -1.
    auto value = static_cast<uint32_t>(flag);
    if (GetXaspUIntKeep(text, key, value))
        flag = static_cast<int>(value);
}

// Unlike ReadFlag, this writes back whatever GetXaspUInt left in `value`. A number above INT_MAX
// wraps to a negative int, so 4294967295 becomes -1.
void ReadUIntAsInt(std::string_view text, const char* key, int& target)
{
    auto value = static_cast<uint32_t>(target);
    GetXaspUInt(text, key, value);
    target = static_cast<int>(value);
}

// All four indexes go into each key, so two servers' zones never share a key within the single
// body text.
void ReadZoneEvent(std::string_view text, int s, int d, int z, int e, XaspIVSZoneEvent& event)
{
    GetXaspUInt(text, IndexedKey("IVSZoneEventID", {s, d, z, e}), event.eventId);
    GetXaspLine(text, IndexedKey("IVSZoneEventRuleName", {s, d, z, e}), event.ruleName);
    GetXaspInt(text, IndexedKey("IVSZoneEventRuleType", {s, d, z, e}), event.ruleType);
    // Spelled with one r on the wire, unlike the device's tamper event.
    GetXaspUInt64(text, IndexedKey("IVSZoneEventOccurTime", {s, d, z, e}), event.occurrenceTime);
}

// Events are appended to zone.events without clearing it. Correct results rely on the caller
// handing in a freshly made zone, as ReadDevice does.
void ReadZone(std::string_view text, int s, int d, int z, XaspIVSZone& zone)
{
    GetXaspUInt(text, IndexedKey("IVSZoneID", {s, d, z}), zone.zoneId);
    GetXaspLine(text, IndexedKey("IVSZoneName", {s, d, z}), zone.name);
    int events = 0;
    GetXaspCount(text, IndexedKey("IVSZoneEventCount", {s, d, z}), events);
    for (int e = 0; e < events; ++e) {
        zone.events.emplace_back();
        ReadZoneEvent(text, s, d, z, e, zone.events.back());
    }
}

// Zones are appended to device.zones. The tamper "enable" flag uses the keep form, so it keeps its
// default when the key is absent, while the other fields use their readers' plain forms.
void ReadDevice(std::string_view text, int s, int d, CIVSServerEntry& device)
{
    GetXaspLine(text, IndexedKey("IVSDeviceName", {s, d}), device.name);
    GetXaspUInt64(text, IndexedKey("IVSDeviceID", {s, d}), device.deviceId);
    GetXaspUInt64(text, IndexedKey("IVSDeviceAssociatedCameraID", {s, d}), device.associatedCameraId);
    GetXaspUInt(text, IndexedKey("IVSDeviceEngineID", {s, d}), device.engineId);
    GetXaspUInt(text, IndexedKey("IVSDeviceLogMinTimer", {s, d}), device.logMinimumTimer);
    GetXaspUInt(text, IndexedKey("IVSDeviceResetHourTimer", {s, d}), device.resetHourTimer);
    GetXaspUIntKeep(text, IndexedKey("IVSDeviceEnableTamperEvent", {s, d}), device.tamperEventEnabled);
    GetXaspUInt(text, IndexedKey("IVSDeviceTamperEventID", {s, d}), device.tamperEventId);
    GetXaspLine(text, IndexedKey("IVSDeviceTamperEventRuleName", {s, d}), device.tamperEventRuleName);
    GetXaspInt(text, IndexedKey("IVSDeviceTamperEventRuleType", {s, d}), device.tamperEventRuleType);
    GetXaspUInt64(text, IndexedKey("IVSDeviceTamperEventOccurrTime", {s, d}), device.tamperEventOccurrenceTime);
    int zones = 0;
    GetXaspCount(text, IndexedKey("IVSDeviceZoneCount", {s, d}), zones);
    for (int z = 0; z < zones; ++z) {
        device.zones.emplace_back();
        ReadZone(text, s, d, z, device.zones.back());
    }
}

// Walks the levels server → device → zone → event, all from the one body text, with each count
// bounded by GetXaspCount. Servers are appended, so QueryIVSSettings clears the vector first.
void ReadIVSServers(std::string_view text, std::vector<XaspIVSServer>& servers)
{
    int count = 0;
    GetXaspCount(text, "IVSServerCount:", count);
    for (int s = 0; s < count; ++s) {
        servers.emplace_back();
        XaspIVSServer& server = servers.back();
        GetXaspLine(text, IndexedKey("IVSServerName", {s}), server.name);
        GetXaspLine(text, IndexedKey("IVSServerIP", {s}), server.ipAddress);
        GetXaspUInt(text, IndexedKey("IVSServerPort", {s}), server.port);
        GetXaspLine(text, IndexedKey("IVSServerPassword", {s}), server.password);
        int devices = 0;
        GetXaspCount(text, IndexedKey("IVSServerDeviceCount", {s}), devices);
        for (int d = 0; d < devices; ++d) {
            server.devices.emplace_back();
            ReadDevice(text, s, d, server.devices.back());
        }
    }
}

// Reads one source part, not the whole transfer. MetaSourceID falls back to kDefaultMetaSourceId
// only when its key is missing. The other fields keep what Reset gave them when their keys are
// absent.
void ReadPosSource(std::string_view part, CPOSSourceSetting& source)
{
    GetXaspUInt(part, "PosId:", source.PosId);
    GetXaspWord(part, "Status:", source.Status);
    GetXaspLine(part, "Name:", source.Name);
    GetXaspWord(part, "IP:", source.IP);
    GetXaspUInt(part, "Port:", source.Port);
    ReadFlag(part, "bActive:", source.bActive);
    ReadFlag(part, "bShowOSD:", source.bShowOSD);
    ReadUIntAsInt(part, "DisplayTimeout:", source.DisplayTimeout);
    ReadFlag(part, "bDisplayTimeout:", source.bDisplayTimeout);
    ReadFlag(part, "bRecord:", source.bRecord);
    ReadUIntAsInt(part, "ScrollDelayTime:", source.ScrollDelayTime);
    GetXaspWord(part, "TagFilterName:", source.TagFilterName);
    GetXaspLine(part, "SerialBoxType:", source.SerialBoxType);
    GetXaspWord(part, "Baudrate:", source.Baudrate);
    GetXaspWord(part, "DataBits:", source.DataBits);
    GetXaspWord(part, "Parity:", source.Parity);
    GetXaspWord(part, "StopBits:", source.StopBits);
    GetXaspWord(part, "DataSourceType:", source.DataSourceType);
    GetXaspWord(part, "FlowControl:", source.FlowControl);
    GetXaspWord(part, "FIFOStatus:", source.FIFOStatus);
    if (!GetXaspUInt(part, "MetaSourceID:", source.MetaSourceID))
        source.MetaSourceID = kDefaultMetaSourceId;
    GetXaspUInt(part, "MetaChannelID:", source.MetaChannelID);
    GetXaspWord(part, "SourceName:", source.SourceName);
    GetXaspWord(part, "MetaSourceType:", source.MetaSourceType);
}

// Each association arrives as its own part, read after its source part. The four edges are
// unsigned values, and bUseDefault keeps its current value when absent.
void ReadAssociation(std::string_view part, POSCameraAssociation& association)
{
    GetXaspUInt(part, "CameraId:", association.CameraId);
    ReadFlag(part, "bUseDefault:", association.bUseDefault);
    GetXaspUInt(part, "Top:", association.Top);
    GetXaspUInt(part, "Bottom:", association.Bottom);
    GetXaspUInt(part, "Left:", association.Left);
    GetXaspUInt(part, "Right:", association.Right);
}

// The length of the next part: "Content-Length:", 0 when missing or not a
// number; false for a negative or over-long one.
bool NextPartLength(std::string_view text, int& length)
{
    // The length is cleared first, so a part with no "Content-Length:" yields 0. ReadPosSources
    // then reads no further part.
    length = 0;
    if (GetXaspContentLength(text, length) == XaspBodyLength::Invalid) {
        LogStream(XaspLogger()) << "POS part length out of range (0 to " << kXaspMaxReplyBodyBytes
                                << " bytes); transfer dropped";
        return false;
    }
    return true;
}

// The key and value are joined by ": ", for example Field("Port", 80) gives "Port: 80\r\n". The
// SETPOSSETTING head itself is built without the blank.
std::string Field(const char* key, const std::string& value)
{
    return std::string(key) + ": " + value + "\r\n";
}

std::string Field(const char* key, int64_t value)
{
    return Field(key, std::to_string(value));
}

// The part has no blank line yet: SetPOSSettings appends the "Content-Length:" of the next part
// and the closing blank line. "Association-Count" tells the reader how many association parts
// follow this one.
std::string SourcePart(const CPOSSourceSetting& source)
{
    return Field("PosId", source.PosId) + Field("Status", source.Status) + Field("Name", source.Name)
         + Field("IP", source.IP) + Field("Port", source.Port) + Field("bActive", source.bActive)
         + Field("bShowOSD", source.bShowOSD) + Field("DisplayTimeout", source.DisplayTimeout)
         + Field("bDisplayTimeout", source.bDisplayTimeout) + Field("bRecord", source.bRecord)
         + Field("ScrollDelayTime", source.ScrollDelayTime) + Field("TagFilterName", source.TagFilterName)
         + Field("SerialBoxType", source.SerialBoxType) + Field("Baudrate", source.Baudrate)
         + Field("DataBits", source.DataBits) + Field("Parity", source.Parity) + Field("StopBits", source.StopBits)
         + Field("DataSourceType", source.DataSourceType) + Field("FlowControl", source.FlowControl)
         + Field("FIFOStatus", source.FIFOStatus)
         + Field("Association-Count", static_cast<int64_t>(source.cameras.size()));
}

// Each association becomes its own part in the chain, placed right after its source's part.
std::string AssociationPart(const POSCameraAssociation& association)
{
    return Field("CameraId", association.CameraId) + Field("bUseDefault", association.bUseDefault)
         + Field("Top", association.Top) + Field("Bottom", association.Bottom) + Field("Left", association.Left)
         + Field("Right", association.Right);
}

// True when no text of the source can break a part's lines.
bool HasOneLineTexts(const CPOSSourceSetting& source)
{
    // These are exactly the string fields SourcePart writes. The numeric fields are formatted by
    // std::to_string and cannot hold a line break.
    for (const std::string* text :
         {&source.Status, &source.Name, &source.IP, &source.TagFilterName, &source.SerialBoxType, &source.Baudrate,
          &source.DataBits, &source.Parity, &source.StopBits, &source.DataSourceType, &source.FlowControl,
          &source.FIFOStatus})
        if (!IsXaspHeaderValue(*text))
            return false;
    return true;
}

} // namespace

// readBody is false and nothing of the reply is read, so the result is only whether the server
// accepted the request.
bool CXASPClient::QueryIVSSettingTextSession(std::string url, uint32_t sessionNo)
{
    XaspCommand command;
    command.method = "QUERYIVSSETTINGTEXTSESSION";
    command.url = std::move(url);
    command.version = kXaspVersion2;
    command.readBody = false;
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}};
    XaspReply reply;
    return ExecuteOk(command, reply);
}

// The whole analytics tree arrives as one body. `servers` is cleared only when a body came, so a
// failed request leaves the caller's list as it was.
bool CXASPClient::QueryIVSSettings(std::string url, uint32_t sessionNo, std::vector<XaspIVSServer>& servers)
{
    XaspCommand command;
    command.method = "QUERYIVSSETTING";
    command.url = std::move(url);
    command.version = kXaspVersion2;
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}};
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    // A server without analytics settings sends no body; the caller keeps
    // what it had.
    if (reply.body.empty())
        return true;
    servers.clear();
    ReadIVSServers(reply.body, servers);
    return true;
}

// readBody is false and &socket keeps the connection, because ReadPosSources reads the parts
// straight off the socket after the head. `step` tracks how far the exchange got, so a thrown
// socket code is logged against the stage that failed.
bool CXASPClient::QueryPOSSettings(std::string url, uint32_t sessionNo, std::vector<CPOSSourceSetting>& sources,
                                   bool wantDeleted, uint32_t& nextPosId)
{
    XaspCommand command;
    command.method = "QUERYPOSSETTING";
    command.url = std::move(url);
    command.version = kXaspVersion2;
    command.readBody = false;
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}, {"Want-DeletedPos", wantDeleted ? "1" : "0"}};
    CNetHelper socket;
    XaspReply reply;
    if (!ExecuteOk(command, reply, &socket))
        return false;
    // "Next-PosID:" comes from the head, before any part. It is stored even when the parts that
    // follow are dropped.
    GetXaspUInt(reply.head, "Next-PosID:", nextPosId);
    XaspRequestStep step = BodyStep("reading the point-of-sale sources");
    try {
        if (!ReadPosSources(socket, reply.head, sources))
            return false;
        step = XaspRequestStep{"sending the acknowledgement"};
        // The server waits for this acknowledgement on the same connection.
        // It carries the counter as it stands: the request's CSeq plus one,
        // which the next request uses again.
        socket.SendText(std::string(kXaspVersion2) + " 200 OK\r\nCSeq: " + std::to_string(m_requestCounter)
                        + "\r\n\r\n");
    } catch (int code) {
        LogSocketFailure("QUERYPOSSETTING", code, step);
        return false;
    }
    return true;
}

// This follows the length chain. The head gives "Pos-Count:" and the first source length. Each
// source part gives the length of its first association part, or of the next source when the count
// is 0. Each association part gives the next length. For example, with Pos-Count 2, a head length
// of 300, and a source announcing 1 association of 80 bytes: it reads 300 bytes, then 80 bytes,
// and that part's length belongs to the second source.
bool CXASPClient::ReadPosSources(CSocketHelper& socket, const std::string& head,
                                 std::vector<CPOSSourceSetting>& sources)
{
    sources.clear();
    int count = 0;
    GetXaspCount(head, "Pos-Count:", count);
    int length = 0;
    if (!NextPartLength(head, length))
        return false;
    int64_t received = 0;
    // The lambda reads the current `length` by reference. It adds that length to the running total
    // before allocating, so a transfer over the cap is refused before its memory is taken.
    auto readPart = [&](std::string& part) {
        received += length;
        if (received > kXaspMaxReplyBodyBytes) {
            LogStream(XaspLogger()) << "QUERYPOSSETTING: the parts exceed " << kXaspMaxReplyBodyBytes
                                    << " bytes; transfer dropped";
            return false;
        }
        part.assign(static_cast<size_t>(length), '\0');
        socket.RecvExact(part.data(), length, ReplyWaits().bodyMs);
        return true;
    };
    for (int i = 0; i < count; ++i) {
        // Without a length nothing is read, for this source or any later one.
        if (length <= 0)
            continue;
        std::string part;
        if (!readPart(part))
            return false;
        CPOSSourceSetting source;
        source.Reset();
        ReadPosSource(part, source);
        int associations = 0;
        // Without "Association-Count:" the next source part is as long as
        // this one.
        if (GetXaspCount(part, "Association-Count:", associations)) {
            if (!NextPartLength(part, length))
                return false;
            // A source whose "Association-Count:" is 0 skips this loop. The length it announced
            // then serves as the next source's length.
            for (int j = 0; j < associations; ++j) {
                if (length <= 0)
                    continue;
                std::string associationPart;
                if (!readPart(associationPart))
                    return false;
                POSCameraAssociation association;
                ReadAssociation(associationPart, association);
                source.cameras.push_back(association);
                // The last association part announces the length of the next source, not of
                // another association.
                if (!NextPartLength(associationPart, length))
                    return false;
            }
        }
        sources.push_back(std::move(source));
    }
    return true;
}

// An empty list returns false and sends nothing. A single source with a line-broken text stops the
// whole transfer before any byte goes out.
bool CXASPClient::SetPOSSettings(std::string url, uint32_t sessionNo, const std::vector<CPOSSourceSetting>& sources)
{
    if (sources.empty())
        return false;
    std::vector<std::string> parts;
    for (const CPOSSourceSetting& source : sources) {
        if (!HasOneLineTexts(source)) {
            LogStream(XaspLogger()) << "SETPOSSETTING not sent: a text of POS source " << source.PosId
                                    << " holds a line break";
            return false;
        }
        parts.push_back(SourcePart(source));
        for (const POSCameraAssociation& association : source.cameras)
            parts.push_back(AssociationPart(association));
    }
    // Each part announces the length of the next, so the chain is closed
    // from its end; a part's length includes its own announcement.
    int64_t total = 0;
    // This walks from the last part to the first. Take parts of 100, 60 and 90 bytes. The last
    // gets "Content-Length: 0" plus two CRLFs (21 bytes) and becomes 111. The middle then gets
    // "Content-Length: 111" (23 bytes) and becomes 83. The first gets "Content-Length: 83" (22
    // bytes) and becomes 122, which the head announces.
    for (size_t i = parts.size(); i-- > 0;) {
        const size_t next = i + 1 < parts.size() ? parts[i + 1].size() : 0;
        parts[i] += "Content-Length: " + std::to_string(next) + "\r\n\r\n";
        total += static_cast<int64_t>(parts[i].size());
    }
    // This is the same cap ReadPosSources applies to a received transfer, so no request goes out
    // that this client's own reader would drop.
    if (total > kXaspMaxReplyBodyBytes) {
        LogStream(XaspLogger()) << "SETPOSSETTING not sent: " << total << " bytes is more than a server reads";
        return false;
    }

    // "Content-Length:" without a blank: the server's reader of this head
    // expects it so.
    return SendPausedParts("SETPOSSETTING", url,
                           "User-Session-No: " + std::to_string(sessionNo) + "\r\nPos-Count: "
                               + std::to_string(sources.size()) + "\r\nContent-Length:"
                               + std::to_string(parts.front().size()) + "\r\n\r\n",
                           parts, kPosPartPauseMs);
}
