// The server information requests of CXASPClient and the parsers of their
// replies: QUERYSUPPORTFUNCTIONS, QUERYUPGRADEINFO, QUERYWEBPORT,
// QUERYRPBSERVERPORT, QUERYSERVERTIME, QUERYSUPPORTAUDIO, TALK and the
// fisheye requests GETFISHEYEPARAM, SETFISHEYEPARAM and ISFISHEYECAMERA.
//
// The fisheye mode texts are header values: one holding CR or LF is refused
// unsent. A talk camera list is read up to kXaspMaxIndexedCount entries.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/NetHelper.h"
#include "decoder/AudioCodecTables.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspRequestText.h"

namespace {

// What ParseTalkCameraList appends for a camera whose key is missing.
constexpr uint32_t kMissingTalkCamera = 0xFFFFFFFFu;

// Every request in this file starts from this command, so each one carries the version-2 protocol
// text and the caller's session number in the order SessionCommand gives them.
XaspCommand Version2Command(const char* method, std::string url, uint32_t sessionNo)
{
    return CXASPClient::SessionCommand(method, std::move(url), kXaspVersion2, sessionNo);
}

// The three fisheye requests use this. It adds DeviceID after the session headers, and
// SetFisheyeParam appends its own values after that.
XaspCommand DeviceCommand(const char* method, std::string url, uint32_t sessionNo, int deviceId)
{
    XaspCommand command = Version2Command(method, std::move(url), sessionNo);
    command.headers.emplace_back("DeviceID", std::to_string(deviceId));
    return command;
}

} // namespace

// Returns QueryResult's code. The head is copied out whenever the server answered, even with a
// refusal. When the transport fails, replyHead keeps whatever the caller had in it.
int CXASPClient::QuerySupportFunctions(std::string url, uint32_t sessionNo, std::string& replyHead)
{
    XaspReply reply;
    const XaspTransport transport =
        Execute(Version2Command("QUERYSUPPORTFUNCTIONS", std::move(url), sessionNo), reply);
    // The caller reads the flags from the head (ParseFunctionFlag), which it
    // gets also with a refusal.
    if (transport == XaspTransport::Replied)
        replyHead = reply.head;
    return QueryResult(transport, reply);
}

// Looks up "<functionName>:" as an integer. Any nonzero value sets the flag, so 2 gives true and 0
// gives false. A missing key returns false and leaves the flag untouched.
bool CXASPClient::ParseFunctionFlag(const std::string& reply, std::string functionName, bool& flag)
{
    int value = 0;
    if (!GetXaspInt(reply, functionName + ":", value))
        return false;
    flag = value != 0;
    return true;
}

// Always returns true. The key index is plain decimal, such as "SupportTalkCameraID_0:". A missing
// ID still takes its place as kMissingTalkCamera, so positions line up with indexes. For example,
// a count of 3 with only IDs 0 and 2 present gives {id0, 0xFFFFFFFF, id2}.
bool CXASPClient::ParseTalkCameraList(const std::string& reply, std::vector<uint32_t>& cameraIds)
{
    cameraIds.clear();
    int count = 0;
    GetXaspCount(reply, "SupportTalkCameraCount:", count);
    for (int i = 0; i < count; ++i) {
        uint32_t id = kMissingTalkCamera;
        GetXaspUInt(reply, "SupportTalkCameraID_" + std::to_string(i) + ":", id);
        cameraIds.push_back(id);
    }
    return true;
}

// The four texts are written only for kXaspQueryOk. Each key is read on its own, so a missing one
// leaves only its output unchanged and does not fail the call.
int CXASPClient::QueryUpgradeInfo(std::string url, uint32_t sessionNo, std::string& latestServerVersion,
                                  std::string& upgradeServerCompany, std::string& serverTypeName,
                                  std::string& clientVersion)
{
    XaspReply reply;
    const int result = QueryResult(Execute(Version2Command("QUERYUPGRADEINFO", std::move(url), sessionNo), reply),
                                   reply);
    if (result != kXaspQueryOk)
        return result;
    GetXaspLine(reply.head, "LatestServerVersion:", latestServerVersion);
    GetXaspLine(reply.head, "UpgradeServerCompanyName:", upgradeServerCompany);
    GetXaspLine(reply.head, "ServerTypeName:", serverTypeName);
    GetXaspLine(reply.head, "ClientVersion:", clientVersion);
    return result;
}

// The port is touched only on kXaspQueryOk. A reply without "WebPort:" still returns kXaspQueryOk
// with the port as the caller set it.
int CXASPClient::QueryWebPort(std::string url, uint32_t sessionNo, int& port)
{
    XaspReply reply;
    const int result =
        QueryResult(Execute(Version2Command("QUERYWEBPORT", std::move(url), sessionNo), reply), reply);
    if (result == kXaspQueryOk)
        GetXaspInt(reply.head, "WebPort:", port);
    return result;
}

// Success depends only on ExecuteOk. A reply lacking "RPBPort:" still returns true and leaves the
// port unchanged.
bool CXASPClient::QueryPlaybackServerPort(std::string url, uint32_t sessionNo, int& port)
{
    XaspReply reply;
    if (!ExecuteOk(Version2Command("QUERYRPBSERVERPORT", std::move(url), sessionNo), reply))
        return false;
    GetXaspInt(reply.head, "RPBPort:", port);
    return true;
}

// The time text must hold six integers laid out as "%d/%d/%d;%d:%d:%d". If fewer than six parse,
// or SetDateTime rejects the values, the time is invalid. The call still returns true whenever the
// request itself succeeded.
bool CXASPClient::QueryServerTime(std::string url, uint32_t sessionNo, CFileDateTime& time)
{
    XaspReply reply;
    if (!ExecuteOk(Version2Command("QUERYSERVERTIME", std::move(url), sessionNo), reply))
        return false;
    std::string text;
    GetXaspLine(reply.head, "ServerCurrentTime:", text);
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // A clock the server cannot tell is an answer too: the time is marked
    // invalid and the request still succeeds.
    if (std::sscanf(text.c_str(), "%d/%d/%d;%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6
        || !time.SetDateTime(year, month, day, hour, minute, second))
        time = CFileDateTime(0, DateTimeStatus::Invalid);
    return true;
}

// Fails both when the request fails and when the reply lacks "SupportAudio:". In the second case
// `support` keeps the caller's value.
bool CXASPClient::QuerySupportAudio(std::string url, int cameraId, uint32_t sessionNo, int& support)
{
    XaspCommand command = Version2Command("QUERYSUPPORTAUDIO", std::move(url), sessionNo);
    // This request names the camera before the session.
    command.headers.insert(command.headers.begin(), {"CameraID", std::to_string(cameraId)});
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    return GetXaspInt(reply.head, "SupportAudio:", support);
}

// With enable false, the call only asks the server to stop talking: it returns the query code and
// the connection closes here. With enable true, the audio parameters are set and talkSocket
// receives the connection only after a known codec. A key missing from the reply leaves that
// output as the caller passed it.
int CXASPClient::Talk(std::string url, uint32_t sessionNo, uint32_t deviceId, bool enable, CSocketHelper& talkSocket,
                      int& audioType, int& channels, int& bitsPerSample, int& sampleRate, int& sampleRequest)
{
    XaspCommand command = Version2Command("TALK", std::move(url), sessionNo);
    command.headers.insert(command.headers.end(),
                           {{"DeviceID", std::to_string(deviceId)}, {"Enable", enable ? "1" : "0"}});
    XaspReply reply;
    CNetHelper connection;
    // Passing &connection makes Execute leave the request's connection open, so this same
    // connection can carry the talk audio afterwards.
    const int result = QueryResult(Execute(command, reply, &connection), reply);
    // `connection` closes the talk connection on every path that does not
    // hand it over.
    if (result != kXaspQueryOk || !enable)
        return result;
    std::string codec;
    GetXaspLine(reply.head, "Codec:", codec);
    // TalkAudioCodeFromName returns 0 for a name it does not know. That case leaves every output
    // untouched and lets `connection` close the socket.
    const int type = TalkAudioCodeFromName(codec);
    if (type == 0) {
        LogStream(XaspLogger()) << "TALK answered with the unknown codec \"" << codec << "\"";
        return kXaspTalkUnknownCodec;
    }
    audioType = type;
    GetXaspInt(reply.head, "Channel:", channels);
    GetXaspInt(reply.head, "BitsPerSample:", bitsPerSample);
    GetXaspInt(reply.head, "SampleRate:", sampleRate);
    GetXaspInt(reply.head, "SampleRequest:", sampleRequest);
    // Talk audio goes out in small packets that must not wait for more.
    const int on = 1;
    ::setsockopt(connection.Socket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // This is the only path that hands the connection over. After it, talkSocket owns the socket
    // with TCP_NODELAY already set.
    connection.HandOverTo(talkSocket);
    return kXaspQueryOk;
}

// Only "CurrentView:" decides the result. A missing mount, display or operation mode leaves that
// output as it was without failing the call.
bool CXASPClient::GetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string& mountType,
                                  std::string& displayMode, std::string& operationMode, std::string& currentView)
{
    XaspReply reply;
    if (!ExecuteOk(DeviceCommand("GETFISHEYEPARAM", std::move(url), sessionNo, deviceId), reply))
        return false;
    GetXaspWord(reply.head, "MountType:", mountType);
    GetXaspWord(reply.head, "DisplayMode:", displayMode);
    GetXaspWord(reply.head, "OperationMode:", operationMode);
    return GetXaspWord(reply.head, "CurrentView:", currentView);
}

// The mode texts are checked before any command is built, so a refusal sends nothing. The four
// coordinates go out as decimal text after the modes, and no field of the reply is read.
bool CXASPClient::SetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string mountType,
                                  std::string displayMode, std::string operationMode, int x1, int y1, int x2, int y2)
{
    if (!IsXaspHeaderValue(mountType) || !IsXaspHeaderValue(displayMode) || !IsXaspHeaderValue(operationMode)) {
        LogStream(XaspLogger()) << "SETFISHEYEPARAM not sent: a mode text holds a line break";
        return false;
    }
    XaspCommand command = DeviceCommand("SETFISHEYEPARAM", std::move(url), sessionNo, deviceId);
    command.headers.insert(command.headers.end(), {{"MountType", std::move(mountType)},
                                                   {"DisplayMode", std::move(displayMode)},
                                                   {"OperationMode", std::move(operationMode)},
                                                   {"x1", std::to_string(x1)},
                                                   {"y1", std::to_string(y1)},
                                                   {"x2", std::to_string(x2)},
                                                   {"y2", std::to_string(y2)}});
    XaspReply reply;
    return ExecuteOk(command, reply);
}

// Like QuerySupportAudio, this returns false both when the request fails and when the reply lacks
// "IsFishEyeCamera:".
bool CXASPClient::IsFisheyeCamera(std::string url, uint32_t sessionNo, int deviceId, int& flag)
{
    XaspReply reply;
    if (!ExecuteOk(DeviceCommand("ISFISHEYECAMERA", std::move(url), sessionNo, deviceId), reply))
        return false;
    return GetXaspInt(reply.head, "IsFishEyeCamera:", flag);
}
