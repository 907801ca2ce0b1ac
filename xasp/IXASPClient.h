#pragma once
// The station's client of one recording server: login, queries, PTZ, inputs
// and outputs, files, snapshots, talk, and the live sessions. CXASPClient
// speaks the XASP command protocol itself, one TCP connection per request;
// the agent facade serves the same operations through the agent library. The
// matrix server, the live view and the PTZ worker hold a client only through
// this interface, and each caller owns a client of its own (no lock inside).
//
// Conventions: `url` is "xasp://" and the server's host; the port comes from
// SetCommandPort. Texts passed by value are the callee's own copies. Results
// are true on success, or an int: 0 success, 601 user not valid, 606 no
// connection or no reply, otherwise the reply's status; the 0-3 queries
// answer 0 success, 1 socket error, 2 no connection, 3 status not 200. Out
// values are written only on success paths.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/FileDateTime.h"

class CSocketHelper;
class ILiveClient;
class IXaspTextSession;
class CPTZSettings;
class CPTZSettingsExt;
class CPOSSourceSetting;
class DeviceUniqueId;
struct XaspLoginRequest;
struct XaspLoginV1Lists;
struct XaspLoginReply;
struct XaspPatrolSetting;
struct XaspIVSServer;

// The session argument of the XASP/2.0 PTZ operations: the caller's record
// whose first word is the user session number (all that CXASPClient reads);
// the agent facade also reads the server and device identifiers behind it.
struct XaspSessionRecord {
    uint32_t userSessionNo = 0;
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
};

// Results shared by the operations that answer an int.
inline constexpr int kXaspResultOk = 0;
inline constexpr int kXaspUserNotValid = 601;
inline constexpr int kXaspNoConnection = 606;
// QuerySupportFunctions, QueryUpgradeInfo, QueryWebPort and Talk.
inline constexpr int kXaspQueryOk = 0;
inline constexpr int kXaspQuerySocketError = 1;
inline constexpr int kXaspQueryNoConnection = 2;
inline constexpr int kXaspQueryStatusNot200 = 3;
inline constexpr int kXaspTalkUnknownCodec = 4;

class IXASPClient {
public:
    virtual ~IXASPClient() = default;

    // Settings and live sessions.
    virtual void SetCommandPort(int port) = 0;
    // 0 connects blocking.
    virtual void SetConnectTimeout(int milliseconds) = 0;
    virtual void SetClientGUID(std::string guid) = 0;
    // The URL of the last request.
    virtual std::string GetServerUrl() = 0;
    // A new live session object, owned by the caller until CloseLiveStream.
    virtual ILiveClient* OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId) = 0;
    // Deletes *client when it is not null and sets it to null.
    virtual void CloseLiveStream(ILiveClient** client) = 0;
    // From another thread: a request waiting for its reply (a login to a
    // server that never answers) fails at once, and every later request
    // fails without a connection. For a client taken out of service.
    virtual void CancelRequests() = 0;

    // Server query and login.
    virtual bool QueryServer(std::string url, int& cameraCount, std::string& channelNumbers,
                             std::string& cameraNames) = 0;
    virtual int GetLoginHandshakingKey(std::string url, std::string user, std::string password,
                                       std::string dualPassword, uint32_t& key) = 0;
    virtual int Login(std::string url, std::string user, std::string password, std::string& dualPassword,
                      uint32_t& sessionNo, IXaspTextSession* textSession, XaspLoginRequest& request,
                      XaspLoginV1Lists& v1Lists, XaspLoginReply& reply, bool withDualPassword) = 0;
    virtual bool Logout(std::string url, uint32_t sessionNo, IXaspTextSession* textSession) = 0;

    // XASP/1.0 PTZ.
    virtual bool SendPTZCommandV1(std::string url, std::string control, uint32_t sessionNo) = 0;
    virtual bool SendJoystickPTZV1(std::string url, uint32_t sessionNo, int x, int y, int z) = 0;
    virtual bool GetPatrolStatusV1(std::string url, std::string presetCommand, uint32_t sessionNo,
                                   CPTZSettings& settings, CPTZSettingsExt& capabilities) = 0;

    // E-map files.
    virtual bool GetEMapVersion(std::string url, uint32_t sessionNo, int& version) = 0;
    virtual bool GetEMapFile(std::string url, uint32_t sessionNo, std::string localPathPrefix,
                             std::string fileName) = 0;
    // mode 1 uploads the local file, any other value deletes the server file.
    virtual bool SetEMapFile(std::string url, uint32_t sessionNo, std::string file, int mode) = 0;

    // Inputs, outputs and recording.
    virtual bool QueryIODevicesV1(std::string url, uint32_t sessionNo, int& deviceCount, std::string& deviceNames,
                                  std::string& pinNumbers, std::string& pinNames, std::string& pinDOAccess,
                                  std::string& deviceIds, std::string& moduleIds) = 0;
    virtual bool QueryInputStatus(std::string url, uint32_t sessionNo, std::string deviceName,
                                  uint32_t& inputStatus, uint32_t moduleId) = 0;
    virtual bool XASPForceOutput(std::string url, uint32_t sessionNo, std::string deviceName, int outputPin,
                                 bool on, uint32_t moduleId, const DeviceUniqueId& device) = 0;
    virtual bool QueryPinState(std::string url, uint32_t sessionNo, std::string deviceName, uint32_t& inputStatus,
                               uint32_t& outputStatus, uint32_t& inputEnable, uint32_t& outputEnable,
                               uint32_t moduleId) = 0;
    virtual bool SetManualRecord(std::string url, uint32_t sessionNo, int channel, int enable) = 0;

    // Profiles and privacy masks.
    virtual bool GetProfiles(std::string url, uint32_t sessionNo, std::string& body) = 0;
    virtual bool GetCameraProfiles(std::string url, uint32_t sessionNo, uint64_t serverId, uint64_t deviceId,
                                   std::string& body) = 0;
    virtual bool GetPrivacyMaskInfo(std::string url, uint32_t sessionNo, std::string& body) = 0;
    virtual bool SetPrivacyMaskInfo(std::string url, uint32_t sessionNo, const std::string& body) = 0;

    // XASP/2.0 PTZ.
    virtual bool SendPTZCommand(std::string url, std::string control, const XaspSessionRecord& session) = 0;
    virtual bool SendJoystickPTZ(std::string url, const XaspSessionRecord& session, int x, int y, int z) = 0;
    virtual bool GetPatrolStatus(std::string url, std::string presetCommand, const XaspSessionRecord& session,
                                 CPTZSettings& settings, CPTZSettingsExt& capabilities) = 0;
    virtual bool GetUserDefinePresets(std::string url, uint32_t sessionNo, CPTZSettings& settings) = 0;

    // XASP/2.0 devices, POS, metadata and analytics.
    virtual bool QueryIODevices(std::string url, uint32_t sessionNo, std::string& replyHead,
                                int& serverCodePage) = 0;
    virtual bool QueryPOSSettings(std::string url, uint32_t sessionNo, std::vector<CPOSSourceSetting>& sources,
                                  bool wantDeleted, uint32_t& nextPosId) = 0;
    virtual bool SetPOSSettings(std::string url, uint32_t sessionNo,
                                const std::vector<CPOSSourceSetting>& sources) = 0;
    virtual bool QueryMetadataState(std::string url, uint32_t sessionNo,
                                    std::map<uint32_t, uint32_t>& statusByDevice) = 0;
    virtual bool QueryIVSSettings(std::string url, uint32_t sessionNo, std::vector<XaspIVSServer>& servers) = 0;
    virtual bool QueryIVSSettingTextSession(std::string url, uint32_t sessionNo) = 0;

    // Uses the URL of the previous request. The picture replaces the bytes
    // the caller's buffer held.
    virtual bool GetSnapshot(uint32_t deviceId, int resolution, uint32_t sessionNo, std::vector<uint8_t>& picture,
                             uint32_t& size) = 0;
    virtual bool SetPatrolSettings(std::string url, uint32_t sessionNo, uint32_t cameraId,
                                   const XaspPatrolSetting& setting) = 0;

    // Server information, time, audio, talk and fisheye.
    virtual bool QueryPlaybackServerPort(std::string url, uint32_t sessionNo, int& port) = 0;
    virtual bool QueryServerTime(std::string url, uint32_t sessionNo, CFileDateTime& time) = 0;
    virtual bool QuerySupportAudio(std::string url, int cameraId, uint32_t sessionNo, int& support) = 0;
    // 0 to 4; on 0 the talk connection belongs to talkSocket.
    virtual int Talk(std::string url, uint32_t sessionNo, uint32_t deviceId, bool enable, CSocketHelper& talkSocket,
                     int& audioType, int& channels, int& bitsPerSample, int& sampleRate, int& sampleRequest) = 0;
    virtual bool GetPTZInfo(std::string url, std::string presetCommand, const XaspSessionRecord& session,
                            CPTZSettings& settings, CPTZSettingsExt& capabilities) = 0;
    // True when the text was converted from the server's code page.
    virtual bool ConvertServerText(int codePage, std::string& text) = 0;
    // True after a login whose reply came in XASP/2.0.
    virtual bool IsVersion2Server() = 0;
    virtual int QuerySupportFunctions(std::string url, uint32_t sessionNo, std::string& replyHead) = 0;
    virtual bool ParseTalkCameraList(const std::string& reply, std::vector<uint32_t>& cameraIds) = 0;
    // True when the function's key was found.
    virtual bool ParseFunctionFlag(const std::string& reply, std::string functionName, bool& flag) = 0;
    virtual int QueryUpgradeInfo(std::string url, uint32_t sessionNo, std::string& latestServerVersion,
                                 std::string& upgradeServerCompany, std::string& serverTypeName,
                                 std::string& clientVersion) = 0;
    virtual int QueryWebPort(std::string url, uint32_t sessionNo, int& port) = 0;
    // No request in any implementation: false.
    virtual bool ReservedQuery50(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual bool GetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string& mountType,
                                 std::string& displayMode, std::string& operationMode,
                                 std::string& currentView) = 0;
    virtual bool SetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string mountType,
                                 std::string displayMode, std::string operationMode, int x1, int y1, int x2,
                                 int y2) = 0;
    virtual bool IsFisheyeCamera(std::string url, uint32_t sessionNo, int deviceId, int& flag) = 0;

    // Language packs and events.
    virtual bool GetLangPackVersion(std::string url, uint32_t sessionNo, std::string& version) = 0;
    virtual bool GetLangPackFile(std::string url, uint32_t sessionNo, std::string localFolder,
                                 std::string fileName) = 0;
    virtual bool CancelEvent(std::string url, uint32_t sessionNo, uint32_t eventId) = 0;
    virtual bool CancelAllEvents(std::string url, uint32_t sessionNo) = 0;
    // Does nothing in any implementation.
    virtual void ReservedOp58(uint32_t value) = 0;
};
