// The input/output, manual recording, metadata state and event requests of
// CXASPClient: QUERYIODEV (both versions), QUERYINPUT, QUERYPINSTATE,
// FORCEOUTPUT, SETMRECORD, QUERYMETADATASTATE and CANCELEVENT.
//
// Device names are header values: one holding CR or LF is refused unsent. The
// metadata state keys carry two digits, so a reply is read up to 100 entries.
#include <cstdio>
#include <string>

#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspRequestText.h"

namespace {

// "Metadata%02d-..." keys: entries 0 to 99.
constexpr int kMaxMetadataEntries = 100;

bool DeviceNameSendable(const char* method, const std::string& deviceName)
{
    if (IsXaspHeaderValue(deviceName))
        return true;
    LogStream(XaspLogger()) << method << " not sent: the device name holds a line break";
    return false;
}

// A request about one device of the server: the session, then the device
// name and, after the caller's headers, the module.
XaspCommand DeviceCommand(const char* method, std::string url, uint32_t sessionNo, std::string deviceName)
{
    XaspCommand command = CXASPClient::SessionCommand(method, std::move(url), kXaspVersion1, sessionNo);
    command.headers.emplace_back("Device-Name", std::move(deviceName));
    return command;
}

} // namespace

bool CXASPClient::QueryIODevicesV1(std::string url, uint32_t sessionNo, int& deviceCount, std::string& deviceNames,
                                   std::string& pinNumbers, std::string& pinNames, std::string& pinDOAccess,
                                   std::string& deviceIds, std::string& moduleIds)
{
    const XaspCommand command = SessionCommand("QUERYIODEV", std::move(url), kXaspVersion1, sessionNo);
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    // The count is handed back before it is judged, also when it is 0.
    GetXaspInt(reply.head, "Device-Count:", deviceCount);
    if (deviceCount < 1)
        return false;
    GetXaspLine(reply.head, "Device-Name:", deviceNames);
    GetXaspLine(reply.head, "Pin-Number:", pinNumbers);
    GetXaspLine(reply.head, "Pin-Name:", pinNames);
    GetXaspLine(reply.head, "Pin-DO-Access:", pinDOAccess);
    GetXaspLine(reply.head, "Device-ID:", deviceIds);
    GetXaspLine(reply.head, "Module-ID:", moduleIds);
    return true;
}

bool CXASPClient::QueryIODevices(std::string url, uint32_t sessionNo, std::string& replyHead, int& serverCodePage)
{
    const XaspCommand command = SessionCommand("QUERYIODEV", std::move(url), kXaspVersion2, sessionNo);
    XaspReply reply;
    if (Execute(command, reply) != XaspTransport::Replied)
        return false;
    // The caller reads the devices from the head itself, in the server's
    // code page; a refusal's head is handed over all the same.
    replyHead = reply.head;
    serverCodePage = m_serverCodePage;
    return reply.IsOk();
}

bool CXASPClient::QueryInputStatus(std::string url, uint32_t sessionNo, std::string deviceName,
                                   uint32_t& inputStatus, uint32_t moduleId)
{
    if (!DeviceNameSendable("QUERYINPUT", deviceName))
        return false;
    XaspCommand command = DeviceCommand("QUERYINPUT", std::move(url), sessionNo, std::move(deviceName));
    command.headers.emplace_back("Module-ID", std::to_string(moduleId));
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    GetXaspUInt(reply.head, "Input-Status:", inputStatus);
    return true;
}

bool CXASPClient::QueryPinState(std::string url, uint32_t sessionNo, std::string deviceName, uint32_t& inputStatus,
                                uint32_t& outputStatus, uint32_t& inputEnable, uint32_t& outputEnable,
                                uint32_t moduleId)
{
    if (!DeviceNameSendable("QUERYPINSTATE", deviceName))
        return false;
    XaspCommand command = DeviceCommand("QUERYPINSTATE", std::move(url), sessionNo, std::move(deviceName));
    command.headers.emplace_back("Module-ID", std::to_string(moduleId));
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    GetXaspUInt(reply.head, "Input-Status:", inputStatus);
    GetXaspUInt(reply.head, "Output-Status:", outputStatus);
    GetXaspUInt(reply.head, "Input-Enable:", inputEnable);
    GetXaspUInt(reply.head, "Output-Enable:", outputEnable);
    return true;
}

bool CXASPClient::XASPForceOutput(std::string url, uint32_t sessionNo, std::string deviceName, int outputPin,
                                  bool on, uint32_t moduleId, const DeviceUniqueId&)
{
    // The server names the output by device, pin and module; the device
    // identity is for the agent facade only.
    if (!DeviceNameSendable("FORCEOUTPUT", deviceName))
        return false;
    XaspCommand command = DeviceCommand("FORCEOUTPUT", std::move(url), sessionNo, std::move(deviceName));
    command.headers.insert(command.headers.end(), {{"Output-Pin", std::to_string(outputPin)},
                                                   {"Output-Status", on ? "1" : "0"},
                                                   {"Module-ID", std::to_string(moduleId)}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::SetManualRecord(std::string url, uint32_t sessionNo, int channel, int enable)
{
    XaspCommand command = SessionCommand("SETMRECORD", std::move(url), kXaspVersion1, sessionNo);
    command.headers.insert(command.headers.end(),
                           {{"Channel", std::to_string(channel)}, {"Enable", std::to_string(enable)}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::QueryMetadataState(std::string url, uint32_t sessionNo,
                                     std::map<uint32_t, uint32_t>& statusByDevice)
{
    XaspCommand command = SessionCommand("QUERYMETADATASTATE", std::move(url), kXaspVersion2, sessionNo);
    // Asked in XASP/2.0, answered in XASP/1.0 by the servers that know it.
    command.expectedToken = kXaspVersion1;
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    int count = 0;
    GetXaspInt(reply.head, "MetadataCount:", count);
    if (count > kMaxMetadataEntries) {
        LogStream(XaspLogger()) << "QUERYMETADATASTATE announces " << count << " entries; the first "
                                << kMaxMetadataEntries << " are read";
        count = kMaxMetadataEntries;
    }
    char key[40];
    for (int i = 0; i < count; ++i) {
        int deviceId = 0;
        int status = 0;
        std::snprintf(key, sizeof(key), "Metadata%02d-DeviceID:", i);
        GetXaspInt(reply.head, key, deviceId);
        std::snprintf(key, sizeof(key), "Metadata%02d-Status:", i);
        GetXaspInt(reply.head, key, status);
        statusByDevice[static_cast<uint32_t>(deviceId)] = static_cast<uint32_t>(status);
    }
    return true;
}

bool CXASPClient::CancelEvent(std::string url, uint32_t sessionNo, uint32_t eventId)
{
    XaspCommand command = SessionCommand("CANCELEVENT", std::move(url), kXaspVersion2, sessionNo);
    command.headers.insert(command.headers.end(), {{"EventID", std::to_string(eventId)}, {"CancelAll", "0"}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::CancelAllEvents(std::string url, uint32_t sessionNo)
{
    XaspCommand command = SessionCommand("CANCELEVENT", std::move(url), kXaspVersion2, sessionNo);
    // The id is sent as this text, not as a decimal number.
    command.headers.insert(command.headers.end(), {{"EventID", "0xFFFFFFFF"}, {"CancelAll", "1"}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}
