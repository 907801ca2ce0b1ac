#pragma once
// The agent facade: one server reached through the agent library, presented
// to the station as a server client (IXASPClient). The facade keeps one event
// dispatcher of the library (through CClientLogic), logs it in to the server
// and answers the client operations from the dispatcher's device manager:
// camera lists at login, camera profiles and live streams (as live stream
// adapters). The facade cache makes the facades and owns them.
//
// Threads: the dispatcher's signals reach the facade's slots directly on the
// thread that emits them; the dispatcher object itself lives on a signal
// thread of the facade's own, whose event loop carries the dispatcher's
// relayed signals, so a login waits on any thread, one without an event loop
// included. Login and logout waits are bounded (LoginWaitMs), and RESET and
// the station's stop end them at once (CancelLoginWaits, StopLogins).
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/api/DeviceUnitTypes.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/IServerAgent.h"
#include "agent/api/ServerAgentTypes.h"
#include "agent/session/SessionEvent.h"
#include "station/bridge/FacadeRecords.h"
#include "station/bridge/MetadataInfo.h"
#include "station/bridge/PosTransactionInfo.h"
#include "station/bridge/XAPPClientComm.h"
#include "station/bridge/XaAgentBinding.h"
#include "xasp/IXASPClient.h"

class IDeviceManager;
class IPlaybackControllerManager;
class IXaAgentCore;
class ICameraAgent;
class IPTZAgent;
class CQueryMetadataListener;
class IMetadataServerAgent;
struct MetadataQueryRecord;
class CPOSSourceSetting;

// Receiver of the facade's event records; the station installs none.
class IClientEventSink {
public:
    virtual ~IClientEventSink() = default;
    virtual void EventOn(const FacadeEventRecord& record, int first, int second) = 0;
    virtual void EventOff(const FacadeEventRecord& record) = 0;
    virtual void IOStateChanged(const DeviceUniqueId& device, bool state) = 0;
    virtual void Reserved3() {}
    virtual void ServerStatus(const std::string& key, bool connected, const std::string& keyAgain, int port,
                              int reserved) = 0;
};

// How an agent event becomes a station event record: reported or not, its
// code and whether it starts (on) or ends an event.
struct AgentEventCode {
    bool reported = false;
    int code = 0;
    bool on = true;
};
// `sourceKind`: the kind of the event's source device (10: a digital input).
AgentEventCode MapAgentEventCode(const SEventInfo& event, int sourceKind);

// The facade's agent objects: the event dispatcher, made on first request and
// released through the library's core with the facade.
class CClientLogic {
public:
    // Initialises the library's core with the log folder when the core exists
    // and the folder is printable ASCII.
    explicit CClientLogic(const std::string& logFolder);
    // The same on a given core (null: no library); tests hand in their own.
    CClientLogic(IXaAgentCore* core, const std::string& logFolder);
    ~CClientLogic();
    CClientLogic(const CClientLogic&) = delete;
    CClientLogic& operator=(const CClientLogic&) = delete;

    // Null when the library is unavailable.
    IEventDispatcher* GetEventDispatcher();

private:
    XaAgentBinding::CLibraryUse m_use;
    IXaAgentCore* const m_core;
    IEventDispatcher* m_dispatcher = nullptr;
};

// The facade's own login interface: the login information that the
// dispatcher keeps, and the connection state. Each Set writes the
// dispatcher's login information only when the value changes.
class IClient {
public:
    virtual ~IClient() = default;
    virtual void SetServerPort(int port) = 0;
    virtual void SetServerAddress(const std::string& address) = 0;
    virtual void SetUserName(const std::string& user) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetEventSink(IClientEventSink* sink) = 0;
    // 1 logged out, 2 logging in, 3 logged in, 0 logging out, 4 no dispatcher.
    virtual int GetConnectionStatus() = 0;
    virtual int GetServerPort() = 0;
    virtual std::string GetServerAddress() = 0;
    virtual int QueryServerPort() = 0;
    virtual std::string QueryServerAddress() = 0;
    virtual std::string GetUserName() = 0;
    virtual std::string GetPassword() = 0;
    virtual bool ReservedQuery13() = 0;
    // Connects the dispatcher's signals (once), starts the login and waits
    // for its answer.
    virtual void ConnectAgentSignals() = 0;
    virtual void ReservedOp15() = 0;
};

class CXaAgentFacde : public QObject, public IXASPClient, public IClient, public XAPPClientComm {
    Q_OBJECT

public:
    // Default bound of the login and logout waits.
    static constexpr int kDefaultLoginWaitMs = 30000;
    static constexpr int kDefaultConnectTimeoutMs = 2000;

    CXaAgentFacde();
    // On a given core (null: no library); tests hand in their own.
    explicit CXaAgentFacde(IXaAgentCore* core);
    ~CXaAgentFacde() override;
    CXaAgentFacde(const CXaAgentFacde&) = delete;
    CXaAgentFacde& operator=(const CXaAgentFacde&) = delete;

    // Bound of each login and logout wait; a login not answered within it
    // fails (606).
    void SetLoginWaitMs(int milliseconds) { m_loginWaitMs = milliseconds; }
    int LoginWaitMs() const { return m_loginWaitMs; }

    // Every live stream adapter receives them. A login with a text session
    // (a server slot's) sets ForwardPOSTransaction with that session.
    void SetPOSTransactionCallback(PosTransactionCallback callback, void* context);

    // True when the server is logged in; logs in when it is not.
    bool CheckConnection();
    // True when the dispatcher reports logged out afterwards.
    bool Logout();
    // Ends every login and logout wait of this facade at once: such a login
    // answers 606 while the agent goes on with it; when it succeeds after
    // all, the facade stays logged in and serves its next login at once.
    // Waits begun later are not touched (RESET empties the wall, the next
    // SHOW logs in again).
    void CancelLoginWaits();
    // The station is ending: CancelLoginWaits, every later login fails at
    // once, and a logout waits at most kStoppedLogoutWaitMs for its answer
    // (none at all for a login that never finished).
    void StopLogins();
    static constexpr int kStoppedLogoutWaitMs = 1000;
    // Removes the facade's metadata query listener from the agents and
    // releases it.
    void ReleaseAgentObjects();

    // The dispatcher, null without the library (tests and tools look at it).
    IEventDispatcher* Dispatcher() { return m_logic.GetEventDispatcher(); }

    // The profile list text of one camera.
    static std::string FormatProfileList(ICameraAgent& camera);

    // --- PTZ, outputs, events, point-of-sale and metadata queries ---------
    // Bound of each patrol status and patrol settings wait (an agent that
    // never answers makes the reading fail); default 10 s.
    static constexpr int kDefaultPatrolWaitMs = 10000;
    static constexpr int kConnectWaitMs = 5000;
    static constexpr int64_t kPatrolCacheMs = 15000;
    void SetPatrolWaitMs(int milliseconds) { m_patrolWaitMs = milliseconds; }
    // The 64-bit millisecond tick of the preset cache (tests inject one).
    void SetTickSource(std::function<uint64_t()> tick) { m_tick = std::move(tick); }
    // Presets as the PTZ agent answered them, and the patrol groups.
    struct PatrolCacheEntry {
        uint64_t readAt = 0;
        SPresetList presets;
        QList<SPatrolItem> groups;
    };
    IPTZAgent* FindPTZAgent(uint64_t serverId, uint64_t deviceId);
    // False when the agent did not answer within the patrol wait.
    bool GetPatrolSettings(uint64_t serverId, uint64_t deviceId, IPTZAgent& ptz, uint64_t now,
                           SPresetList& presets, QList<SPatrolItem>& groups);
    void WaitUntilConnected(uint64_t serverId);
    // The camera identity the event source maps to, or an empty identity.
    DeviceUniqueId LookupSourceName(uint64_t serverId, uint64_t deviceId);
    // Metadata sources of the management server; the caller owns the records.
    void CollectPOSInfo(std::vector<CMetadataInfo*>& out);
    static int MetadataSourceType(const std::string& name);
    // 0 on success (the metadata query listener is made), 606 otherwise.
    int LoginXAPP(const std::string& url, const std::string& user, const std::string& password, int& out,
                  XAPPLoginRecord& login, XAPPServerRecord& server);
    bool FindPOSSource(const std::string& url, std::vector<CPOSSourceSetting>& out, const DeviceUniqueId& camera);
    // 1 when the query ended successfully, -1 otherwise. One query at a time
    // per facade; bad requests answer -1 at once.
    int XAPPPosRecord2(int unused1, int unused2, const std::string& filter, int unused3,
                       const std::vector<DeviceUniqueId>& sources, const CFileDateTime& start,
                       const CFileDateTime& end, std::vector<MetadataQueryRecord>& out, int& overflow);
    // Bound of the metadata query wait; default 60 s.
    void SetMetadataWaitMs(int milliseconds) { m_metadataWaitMs = milliseconds; }

    // IXASPClient
    void SetCommandPort(int port) override { m_commandPort = port; }
    void SetConnectTimeout(int milliseconds) override { m_connectTimeoutMs = milliseconds; }
    void SetClientGUID(std::string) override {}
    std::string GetServerUrl() override { return {}; }
    ILiveClient* OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId) override;
    void CloseLiveStream(ILiveClient** client) override;
    void CancelRequests() override {}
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
    bool IsVersion2Server() override { return true; }
    int QuerySupportFunctions(std::string url, uint32_t sessionNo, std::string& replyHead) override;
    bool ParseTalkCameraList(const std::string& reply, std::vector<uint32_t>& cameraIds) override;
    bool ParseFunctionFlag(const std::string& reply, std::string functionName, bool& flag) override;
    int QueryUpgradeInfo(std::string url, uint32_t sessionNo, std::string& latestServerVersion,
                         std::string& upgradeServerCompany, std::string& serverTypeName,
                         std::string& clientVersion) override;
    int QueryWebPort(std::string url, uint32_t sessionNo, int& port) override;
    bool ReservedQuery50(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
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
    void ReservedOp58(uint32_t value) override { m_spareFlag = static_cast<uint8_t>(value); }

    // Playback through the client-communication map (IXAPPClient). Each
    // key's client is a playback stream adapter over a playback controller
    // of the library; stream kinds 0 and 1 each have a playback slot, which
    // tells whether the last start of that kind found pictures.
    // Unregisters, detaches and stops every client, deletes them and forgets
    // the keys.
    void CloseAllClients();
    void CloseClients() override { CloseAllClients(); }
    bool ListCameras(std::vector<std::string>& names, std::vector<uint32_t>& ids) override;
    int SendPlaybackCommand(const XAPPClientKey& key, const CFileDateTime& start, const CFileDateTime& end,
                            std::vector<PlaybackClipEntry>& clips, XaspStreamFormat& format) override;
    bool LogoutXAPP() override;
    bool HasPlaybackSlot(int streamKind, int& hasSlot) override;
    bool GetPlaybackCapability(int& capability) override
    {
        capability = 7;
        return true;
    }
    // Asks the device manager for the device's recording logs, day by day
    // from the start date to the end date (the answers fill the library's
    // log cache and reach the clients as log observers).
    void PrefetchRecordingLogs(uint64_t serverId, uint64_t deviceId, const CFileDateTime& start,
                               const CFileDateTime& end);

    // IClient
    void SetServerPort(int port) override;
    void SetServerAddress(const std::string& address) override;
    void SetUserName(const std::string& user) override;
    void SetPassword(const std::string& password) override;
    void SetEventSink(IClientEventSink* sink) override { m_eventSink = sink; }
    int GetConnectionStatus() override;
    int GetServerPort() override;
    std::string GetServerAddress() override;
    int QueryServerPort() override { return GetServerPort(); }
    std::string QueryServerAddress() override { return GetServerAddress(); }
    std::string GetUserName() override;
    std::string GetPassword() override;
    bool ReservedQuery13() override { return false; }
    void ConnectAgentSignals() override;
    void ReservedOp15() override {}

public slots:
    void OnLoggedIn(std::string address, int port);
    void OnLoggedOut(std::string address, int port);
    void OnErrorOccurred(std::string address, int port, int code);
    // Event records for the event sink; without one (the station installs
    // none) they only wake the login wait.
    void OnEventReceived(SEventInfo event);
    void OnChangeServerConnection(qulonglong serverId, IServerAgent::EConnectStatus status);
    void OnStartManualRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void OnIOStateChanged(qulonglong serverId, qulonglong deviceId, bool state);
    void OnGotPatrolSettings(int result, qulonglong serverId, qulonglong deviceId, SPatrolSettings settings);
    void OnGotPatrolStatus(int result, qulonglong serverId, qulonglong deviceId, SPatrolStatus status);
    void OnConnectionStatusChanged(qulonglong serverId);

private:
    struct LogInInfo {
        std::string address;
        int port = 0;
        std::string user;
        std::string password;
        std::string extra;
        SClientIdentity identity;
    };
    bool ReadLogInInfo(LogInInfo& info);
    void WriteLogInInfo(const LogInInfo& info);
    // Writes the login information back only when `field` changes.
    template <typename Value>
    void UpdateLogInInfo(Value LogInInfo::*field, const Value& value);
    IDeviceManager* DeviceManager();
    // Takes the server address from `url` and the account, and checks the
    // connection (logged out when it fails, unless its wait was cancelled).
    bool ConnectAs(const std::string& url, const std::string& user, const std::string& password);
    // Whether CancelLoginWaits or StopLogins came since `epoch` (the value of
    // m_loginEpoch when the login or logout began).
    bool CancelledSince(uint64_t epoch) const { return m_loginsStopped || m_loginEpoch != epoch; }
    // CheckConnection and ConnectAgentSignals of a login that began at
    // `epoch`: their wait ends when it is cancelled.
    bool CheckConnectionSince(uint64_t epoch);
    void LogInAndWait(uint64_t epoch);
    // Calls `visit` with every camera of the recording servers, by server.
    void ForEachCamera(const std::function<void(uint64_t serverId, ICameraAgent& camera)>& visit);
    void FillCameraLists(XaspLoginReply& reply);
    // XAPPClientComm: the playback stream adapter of a key.
    IRPBClient* CreateClient(const XAPPClientKey& key) override { return OpenPlayback(key); }
    IRPBClient* OpenPlayback(const XAPPClientKey& key);
    // Minutes east of UTC of the facade's server, as 100-ns ticks.
    int64_t ServerTimeBias(IDeviceManager& manager);
    void RequestServerLists();

    CClientLogic m_logic;
    QThread m_signalThread;
    IClientEventSink* m_eventSink = nullptr;
    std::atomic<PosTransactionCallback> m_posCallback{nullptr};
    std::atomic<void*> m_posContext{nullptr};

    // Login and logout waits: each ends when its answer came (predicate) or
    // after LoginWaitMs.
    QMutex m_loginMutex;
    QWaitCondition m_loginWait;
    bool m_loginAnswered = false;
    QMutex m_logoutMutex;
    QWaitCondition m_logoutWait;
    bool m_logoutAnswered = false;
    // The thread inside each wait's LogIn or LogOutAll (holding its mutex).
    std::atomic<std::thread::id> m_loginWaiter{};
    std::atomic<std::thread::id> m_logoutWaiter{};
    // Marks a wait answered (when `answered` is given) and wakes it, from any
    // thread.
    static void AnswerWait(const std::atomic<std::thread::id>& waiter, QMutex& mutex, bool* answered,
                           QWaitCondition& wait);
    std::atomic<int> m_loginWaitMs{kDefaultLoginWaitMs};
    // Raised by every CancelLoginWaits; set for good by StopLogins.
    std::atomic<uint64_t> m_loginEpoch{0};
    std::atomic<bool> m_loginsStopped{false};

    // Playback slots of stream kinds 0 and 1; the playback controller
    // manager, taken at the first client with a camera.
    int m_playbackSlots[2] = {0, 0};
    IPlaybackControllerManager* m_playbackManager = nullptr;
    static constexpr bool kRemotePlayback = true;

    std::atomic<int> m_commandPort{0};
    std::atomic<int> m_connectTimeoutMs{kDefaultConnectTimeoutMs};
    std::atomic<uint8_t> m_spareFlag{0};

    // --- PTZ, outputs, events, point-of-sale and metadata queries ---------
    void BuildSourceNameTable();
    void WakeLoginWaiter();
    std::string KeyText();
    // The address key of the management server owning `serverId`, empty
    // when none does.
    std::string OwnerKeyOf(IDeviceManager& manager, uint64_t serverId);
    std::atomic<int> m_patrolWaitMs{kDefaultPatrolWaitMs};
    std::function<uint64_t()> m_tick;
    QMutex m_patrolCacheLock;
    std::map<std::pair<uint64_t, uint64_t>, PatrolCacheEntry> m_patrolCache;
    // One outstanding patrol request of each kind; answers are taken only
    // for the awaited result, server and device.
    QMutex m_patrolStatusMutex;
    QWaitCondition m_patrolStatusWait;
    std::pair<uint64_t, uint64_t> m_patrolStatusFor{};
    bool m_patrolStatusAnswered = false;
    std::atomic<std::thread::id> m_patrolStatusWaiter{};
    SPatrolStatus m_patrolStatus;
    QMutex m_patrolSettingsMutex;
    QWaitCondition m_patrolSettingsWait;
    std::pair<uint64_t, uint64_t> m_patrolSettingsFor{};
    bool m_patrolSettingsAnswered = false;
    std::atomic<std::thread::id> m_patrolSettingsWaiter{};
    QList<SPatrolItem> m_patrolGroups;
    QMutex m_connectSerial;
    QMutex m_connectMutex;
    QWaitCondition m_connectWait;
    uint64_t m_awaitedServer = 0;
    QMutex m_sourceNameLock;
    bool m_sourceNamesBuilt = false;
    std::map<std::pair<uint64_t, uint64_t>, DeviceUniqueId> m_sourceNames;
    QMutex m_queryMutex;
    std::unique_ptr<CQueryMetadataListener> m_queryListener;
    std::set<IMetadataServerAgent*> m_listenedServers;
    std::atomic<int> m_metadataWaitMs{60000};
};
