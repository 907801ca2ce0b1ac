#pragma once
// The direct XASP implementation of IXASPClient. Every command is one request
// on a TCP connection of its own: connect, send the head (and body), read the
// reply head (and body), close. The client keeps no connection between
// requests; its state is the request counter, the settings, the last URL and
// host, and what the last login learnt of the server.
//
// One thread at a time: the counter and the last URL are plain members. Each
// caller (matrix server slot, PTZ worker) owns a client of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "xasp/IXASPClient.h"
#include "xasp/RequestCancel.h"
#include "xasp/XASPLiveClient.h"
#include "xasp/XaspReply.h"

class CSocketHelper;

// Which reply-head wait a method uses.
enum class XaspReplyWait {
    Standard, // 30000 ms per byte
    Login,    // 60000 ms: GETLOGINHANDSHAKINGKEY, USERLOGIN
    Logout,   // 5000 ms: USERLOGOUT
    Snapshot, // 5000 ms: GETSNAPSHOT
};

// What a request was doing when its socket failed, for the log line: a read
// whose wait ran out is reported as a time-out of that wait.
struct XaspRequestStep {
    const char* what = "sending the request";
    bool reading = false;
    int waitMs = 0;
};

// Per-byte waits of the reply head and per-read wait of a body; tests shorten
// them.
struct XaspReplyWaits {
    int headMs = 30000;
    int loginHeadMs = 60000;
    // A session's end: nothing waits on the reply but the close of a server
    // that may have stopped answering.
    int logoutHeadMs = 5000;
    int snapshotHeadMs = 5000;
    int bodyMs = 5000;
};

// One command as the request procedure sends it: the request line, "CSeq",
// the method's header lines in their order, the empty line, then the body.
struct XaspCommand {
    std::string method;
    std::string url;
    std::string version = kXaspVersion1;
    // The token the status is read after; empty means `version`.
    std::string expectedToken;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    XaspReplyWait wait = XaspReplyWait::Standard;
    // Read "Content-Length:" bytes behind a 200 reply head.
    bool readBody = true;
    // Send head and body in one send (SETPRIVACYMASKINFO).
    bool bodyWithHead = false;
};

struct XaspReply {
    int cseq = -1;
    std::string head;
    bool hasStatus = false;
    int status = 0;
    std::string body;

    bool IsOk() const { return hasStatus && status == 200; }
};

// How far a request got.
enum class XaspTransport {
    NoConnection, // nothing sent, no sequence number taken
    SocketError,  // sent, then a send, receive or time-out failure, or a reply that cannot be read
    Replied,      // a reply head arrived; see XaspReply::hasStatus and status
};

// What the last request of a client got, for a tool that explains a failed
// operation: the method, how far it came, and the status line of its reply.
struct XaspRequestOutcome {
    std::string method; // empty: no request was sent since it was forgotten
    XaspTransport transport = XaspTransport::NoConnection;
    bool hasStatus = false;
    int status = 0;
    // The reply's first line as it came ("XASP/2.0 404 Not Found").
    std::string statusLine;
};

// Waits between the parts of a SETPOSSETTING; tests replace it.
using XaspPause = std::function<void(int milliseconds)>;

class CXASPClient : public IXASPClient {
public:
    // SETPOSSETTING waits this long before each part: the server reads the
    // parts one by one and expects them apart.
    static constexpr int kPosPartPauseMs = 100;
    // SETPATROLSETTING sends its body this long after the head, for the same
    // reader.
    static constexpr int kPatrolBodyPauseMs = 100;
    // The largest PTZGETPRESET body read.
    static constexpr int64_t kMaxPresetBodyBytes = 1024 * 1024;

    static constexpr int kDefaultCommandPort = 5150;
    static constexpr int kDefaultConnectTimeoutMs = 3000;

    CXASPClient() = default;
    ~CXASPClient() override = default;
    CXASPClient(const CXASPClient&) = delete;
    CXASPClient& operator=(const CXASPClient&) = delete;

    // The request procedure, whole: sends `command` and reads the reply head
    // and, behind a 200 reply, its body. With `keepSocket` given, a request
    // that got a reply hands its open connection over instead of closing it.
    XaspTransport Execute(const XaspCommand& command, XaspReply& reply, CSocketHelper* keepSocket = nullptr);
    // Execute that got a reply, and the reply is "200".
    bool ExecuteOk(const XaspCommand& command, XaspReply& reply, CSocketHelper* keepSocket = nullptr);

    // The request procedure in steps, for methods that need more than Execute.
    // The url becomes the last URL and its host the host, as every request
    // does before it connects (GETSNAPSHOT takes them from the request
    // before it).
    void RememberUrl(const std::string& url);
    // Remembers the url as the last URL and its host, and connects to the
    // host at the command port (with the connect time-out unless it is 0).
    // False leaves the counter untouched.
    bool ConnectForRequest(const std::string& url, CSocketHelper& socket);
    // The CSeq of a request that is about to be sent; the counter moves on.
    int TakeCSeq() { return m_requestCounter++; }
    // A request that reads only the reply head: the method, url, version and
    // the "User-Session-No" header (further headers are appended by the
    // caller in their wire order).
    static XaspCommand SessionCommand(const char* method, std::string url, const char* version,
                                      uint32_t sessionNo);
    // The 0-3 result of the queries that answer one: 0 status 200, 1 socket
    // error, 2 no connection, 3 another status (or none).
    static int QueryResult(XaspTransport transport, const XaspReply& reply);
    // Request line, "CSeq: n", the header lines and the empty line.
    static std::string ComposeRequestHead(const std::string& method, const std::string& url,
                                          const std::string& version, int cseq,
                                          const std::vector<std::pair<std::string, std::string>>& headers);
    // Reads a reply head (capped at kXaspMaxReplyHeadBytes); throws the
    // socket's int codes.
    void ReadReplyHead(CSocketHelper& socket, XaspReplyWait wait, std::string& head) const;
    // Reads the "Content-Length:" body of a head (none when the key is
    // missing). False when the length is negative or above the cap; throws
    // the socket's int codes.
    bool ReadReplyBody(CSocketHelper& socket, std::string_view head, std::string& body,
                       int64_t cap = kXaspMaxReplyBodyBytes) const;
    // The steps of a request as its failure log names them.
    XaspRequestStep HeadStep(XaspReplyWait wait) const { return {"reading the reply head", true, HeadWaitMs(wait)}; }
    XaspRequestStep BodyStep(const char* what = "reading the reply body") const { return {what, true, m_waits.bodyMs}; }
    // Logs a socket failure of a request: "METHOD to host:port timed out while
    // reading ...: nothing arrived for N ms" when a read's wait ran out, else
    // "... failed with socket error N while ...".
    void LogSocketFailure(const std::string& method, int code, const XaspRequestStep& step) const;

    // The outcome of the last request sent (or tried) through Execute,
    // SendPausedParts or GetSnapshot; ForgetLastRequest empties it.
    const XaspRequestOutcome& LastRequest() const { return m_lastRequest; }
    void ForgetLastRequest() { m_lastRequest = XaspRequestOutcome{}; }

    void SetReplyWaits(const XaspReplyWaits& waits) { m_waits = waits; }
    void SetPartPause(XaspPause pause) { m_partPause = std::move(pause); }
    // Given to every live session OpenLiveStream makes.
    void SetLiveClientSettings(const XaspLiveClientSettings& settings) { m_liveSettings = settings; }
    const XaspReplyWaits& ReplyWaits() const { return m_waits; }
    int RequestCounter() const { return m_requestCounter; }
    const std::string& Host() const { return m_host; }
    int CommandPort() const { return m_commandPort; }
    int ConnectTimeout() const { return m_connectTimeoutMs; }
    const std::string& ClientGUID() const { return m_clientGuid; }
    int ServerCodePage() const { return m_serverCodePage; }
    void SetServerCodePage(int codePage) { m_serverCodePage = codePage; }
    // Set by a login answered in XASP/2.0; never cleared.
    void SetVersion2Server() { m_version2 = true; }

    // IXASPClient
    void SetCommandPort(int port) override { m_commandPort = port; }
    void SetConnectTimeout(int milliseconds) override { m_connectTimeoutMs = milliseconds; }
    void SetClientGUID(std::string guid) override { m_clientGuid = std::move(guid); }
    std::string GetServerUrl() override { return m_lastUrl; }
    ILiveClient* OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId) override;
    void CloseLiveStream(ILiveClient** client) override;
    void CancelRequests() override { m_cancel.Cancel(); }

    bool QueryServer(std::string url, int& cameraCount, std::string& channelNumbers,
                     std::string& cameraNames) override;
    int GetLoginHandshakingKey(std::string url, std::string user, std::string password, std::string dualPassword,
                               uint32_t& key) override;
    int Login(std::string url, std::string user, std::string password, std::string& dualPassword,
              uint32_t& sessionNo, IXaspTextSession* textSession, XaspLoginRequest& request,
              XaspLoginV1Lists& v1Lists, XaspLoginReply& reply, bool withDualPassword) override;
    bool Logout(std::string url, uint32_t sessionNo, IXaspTextSession* textSession) override;
    bool SendPTZCommandV1(std::string url, std::string control, uint32_t sessionNo) override;
    bool SendJoystickPTZV1(std::string url, uint32_t sessionNo, int x, int y, int z) override;
    bool GetPatrolStatusV1(std::string url, std::string presetCommand, uint32_t sessionNo, CPTZSettings& settings,
                           CPTZSettingsExt& capabilities) override;
    bool GetEMapVersion(std::string url, uint32_t sessionNo, int& version) override;
    bool GetEMapFile(std::string url, uint32_t sessionNo, std::string localPathPrefix,
                     std::string fileName) override;
    bool SetEMapFile(std::string url, uint32_t sessionNo, std::string file, int mode) override;
    bool QueryIODevicesV1(std::string url, uint32_t sessionNo, int& deviceCount, std::string& deviceNames,
                          std::string& pinNumbers, std::string& pinNames, std::string& pinDOAccess,
                          std::string& deviceIds, std::string& moduleIds) override;
    bool QueryInputStatus(std::string url, uint32_t sessionNo, std::string deviceName, uint32_t& inputStatus,
                          uint32_t moduleId) override;
    bool XASPForceOutput(std::string url, uint32_t sessionNo, std::string deviceName, int outputPin, bool on,
                         uint32_t moduleId, const DeviceUniqueId& device) override;
    bool QueryPinState(std::string url, uint32_t sessionNo, std::string deviceName, uint32_t& inputStatus,
                       uint32_t& outputStatus, uint32_t& inputEnable, uint32_t& outputEnable,
                       uint32_t moduleId) override;
    bool SetManualRecord(std::string url, uint32_t sessionNo, int channel, int enable) override;
    bool GetProfiles(std::string url, uint32_t sessionNo, std::string& body) override;
    bool GetCameraProfiles(std::string url, uint32_t sessionNo, uint64_t serverId, uint64_t deviceId,
                           std::string& body) override;
    bool GetPrivacyMaskInfo(std::string url, uint32_t sessionNo, std::string& body) override;
    bool SetPrivacyMaskInfo(std::string url, uint32_t sessionNo, const std::string& body) override;
    bool SendPTZCommand(std::string url, std::string control, const XaspSessionRecord& session) override;
    bool SendJoystickPTZ(std::string url, const XaspSessionRecord& session, int x, int y, int z) override;
    bool GetPatrolStatus(std::string url, std::string presetCommand, const XaspSessionRecord& session,
                         CPTZSettings& settings, CPTZSettingsExt& capabilities) override;
    bool GetUserDefinePresets(std::string url, uint32_t sessionNo, CPTZSettings& settings) override;
    bool QueryIODevices(std::string url, uint32_t sessionNo, std::string& replyHead, int& serverCodePage) override;
    bool QueryPOSSettings(std::string url, uint32_t sessionNo, std::vector<CPOSSourceSetting>& sources,
                          bool wantDeleted, uint32_t& nextPosId) override;
    bool SetPOSSettings(std::string url, uint32_t sessionNo, const std::vector<CPOSSourceSetting>& sources) override;
    bool QueryMetadataState(std::string url, uint32_t sessionNo,
                            std::map<uint32_t, uint32_t>& statusByDevice) override;
    bool QueryIVSSettings(std::string url, uint32_t sessionNo, std::vector<XaspIVSServer>& servers) override;
    bool QueryIVSSettingTextSession(std::string url, uint32_t sessionNo) override;
    bool GetSnapshot(uint32_t deviceId, int resolution, uint32_t sessionNo, std::vector<uint8_t>& picture,
                     uint32_t& size) override;
    bool SetPatrolSettings(std::string url, uint32_t sessionNo, uint32_t cameraId,
                           const XaspPatrolSetting& setting) override;
    bool QueryPlaybackServerPort(std::string url, uint32_t sessionNo, int& port) override;
    bool QueryServerTime(std::string url, uint32_t sessionNo, CFileDateTime& time) override;
    bool QuerySupportAudio(std::string url, int cameraId, uint32_t sessionNo, int& support) override;
    int Talk(std::string url, uint32_t sessionNo, uint32_t deviceId, bool enable, CSocketHelper& talkSocket,
             int& audioType, int& channels, int& bitsPerSample, int& sampleRate, int& sampleRequest) override;
    bool GetPTZInfo(std::string url, std::string presetCommand, const XaspSessionRecord& session,
                    CPTZSettings& settings, CPTZSettingsExt& capabilities) override;
    bool ConvertServerText(int codePage, std::string& text) override;
    bool IsVersion2Server() override { return m_version2; }
    int QuerySupportFunctions(std::string url, uint32_t sessionNo, std::string& replyHead) override;
    bool ParseTalkCameraList(const std::string& reply, std::vector<uint32_t>& cameraIds) override;
    bool ParseFunctionFlag(const std::string& reply, std::string functionName, bool& flag) override;
    int QueryUpgradeInfo(std::string url, uint32_t sessionNo, std::string& latestServerVersion,
                         std::string& upgradeServerCompany, std::string& serverTypeName,
                         std::string& clientVersion) override;
    int QueryWebPort(std::string url, uint32_t sessionNo, int& port) override;
    bool ReservedQuery50(uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool GetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string& mountType,
                         std::string& displayMode, std::string& operationMode, std::string& currentView) override;
    bool SetFisheyeParam(std::string url, uint32_t sessionNo, int deviceId, std::string mountType,
                         std::string displayMode, std::string operationMode, int x1, int y1, int x2,
                         int y2) override;
    bool IsFisheyeCamera(std::string url, uint32_t sessionNo, int deviceId, int& flag) override;
    bool GetLangPackVersion(std::string url, uint32_t sessionNo, std::string& version) override;
    bool GetLangPackFile(std::string url, uint32_t sessionNo, std::string localFolder,
                         std::string fileName) override;
    bool CancelEvent(std::string url, uint32_t sessionNo, uint32_t eventId) override;
    bool CancelAllEvents(std::string url, uint32_t sessionNo) override;
    void ReservedOp58(uint32_t) override {}

private:
    int HeadWaitMs(XaspReplyWait wait) const;
    // Connects to the last host without taking a url (GETSNAPSHOT).
    bool ConnectToLastHost(CSocketHelper& socket);

    // EMAPGETFILE and LANGPACKGETFILE (XASPClientFiles.cpp): the request,
    // then the body written to `localPath`.
    bool DownloadFile(const std::string& method, std::string url, uint32_t sessionNo, const char* nameKey,
                      const std::string& fileName, const std::string& localPath);
    // GETPROFILES, GETCAMERAPROFILES and GETPRIVACYMASKINFO
    // (XASPClientProfiles.cpp).
    bool GetBodyText(XaspCommand command, std::string& body);
    // QUERYPOSSETTING's sources behind the reply head (XASPClientSettings.cpp);
    // throws the socket's int codes.
    bool ReadPosSources(CSocketHelper& socket, const std::string& head, std::vector<CPOSSourceSetting>& sources);

    // The PTZ requests (XASPClientPTZ.cpp).
    bool SendPTZControl(const char* version, std::string url, std::string control, uint32_t sessionNo);
    bool SendJoystick(const char* version, std::string url, uint32_t sessionNo, int x, int y, int z);
    bool GetPresets(const char* version, std::string url, uint32_t sessionNo, CPTZSettings& settings,
                    CPTZSettingsExt& capabilities);
    // The PTZ information keys of a PTZGETPTZINFO reply head.
    void ParsePTZInfoBody(const std::string& head, CPTZSettings& settings);
    // Waits between the parts of a multi-part request (the part pause hook
    // when set).
    void Pause(int milliseconds) const;
    // SETPOSSETTING and SETPATROLSETTING: the request line, "CSeq", the
    // caller's head lines (ending with the empty line), then each part after
    // a pause; true on status 200 after "XASP/2.0".
    bool SendPausedParts(const char* method, const std::string& url, const std::string& headLines,
                         const std::vector<std::string>& parts, int pauseMs);

    // USERLOGIN's reply (XASPClientLogin.cpp). ReadLoginValues answers 0 or
    // 601 by "User-Valid:" after storing every value.
    int ReadLoginValues(const std::string& head, bool version2, uint32_t& sessionNo, XaspLoginRequest& request,
                        XaspLoginV1Lists& v1Lists, XaspLoginReply& reply);
    void ReadVersion1Cameras(const std::string& head, XaspLoginV1Lists& lists);
    void ReadVersion2Cameras(const std::string& head, XaspLoginReply& reply);
    void ReadCameraLens(const std::string& head, int index, XaspLoginReply& reply);
    // The version-2 time-zone record behind the head; false when it cannot
    // be read.
    bool ReadTimeZoneRecord(CSocketHelper& socket, const std::string& head, XaspLoginRequest& request);
    void HandOverToTextSession(CSocketHelper& socket, IXaspTextSession& session, uint32_t metadataExtension,
                               const XaspLoginRequest& request);
    // Keeps what a request got as the last request's outcome; `head` is the
    // reply head when one arrived.
    XaspTransport NoteOutcome(const std::string& method, XaspTransport transport, const std::string& head = {});

    int m_requestCounter = 0;
    std::string m_host;
    std::string m_lastUrl;
    int m_commandPort = kDefaultCommandPort;
    int m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    // Set by the login.
    int m_serverCodePage = 0;
    bool m_version2 = false;
    RequestCancel m_cancel;
    std::string m_clientGuid;
    XaspReplyWaits m_waits;
    XaspLiveClientSettings m_liveSettings;
    XaspPause m_partPause;
    XaspRequestOutcome m_lastRequest;
};
