#pragma once
// One management server's session thread (or the local recordings folder's):
// it owns the server's device manager and does all of its work, login
// included, as queued requests run one after another on its own thread.
// Callers, the engine's callbacks and the address checks only push requests.
//
// Files: EventDispatcher.cpp (object, queue, run loop), EventDispatcherLogin.cpp
// (login, probing, post-login), EventDispatcherStatus.cpp (background login,
// session status, relogin, logout), EventDispatcherEvents.cpp (event sessions,
// server events, reactions, timed actions), EventDispatcherModification.cpp
// (modification events, failover log).
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/EngineEventSession.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/core/EventActionPairItem.h"
#include "agent/export/ExportController.h"
#include "agent/failover/EventFailoverHandler.h"
#include "agent/failover/IFailoverEventSink.h"
#include "agent/session/SessionEvent.h"

class CDeviceManager;
class CIPConfirmManager;
class CManagementServerAgent;
class COneXProtocolLibrary;
class CProtocolHandler;
class IEngineEventSession;
struct SIPConfirmResult;

// Milliseconds since 1970-01-01 UTC.
using DispatcherClock = std::function<qint64()>;

// The arguments of one LogIn.
struct SLoginInfo {
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
    SClientIdentity identity;
    int serverType = -1;  // -1: find out
    std::string sessionKey;
    bool changePassword = false;
    std::string newPassword;
    std::string extraLoginText;
    bool isMaster = false;
};

// What the engine reported at a login; handed to the post-login steps.
struct SPostLogInParam {
    int code = 0;  // 0x10001000: success
    int sessionId = 0;
    char sessionTextA[64] = {};
    char sessionTextB[64] = {};
    CProtocolHandler* handler = nullptr;  // the runner to continue, or null
};

// A confirmed server address.
struct SIPInfo {
    static constexpr int kModeLan = 1;  // re-creates the event session
    static constexpr int kModeWan = 2;  // creates it only where none exists

    std::string host;
    int port = 0;
    quint64 serverId = 0;
    int mode = 0;
    int serverType = -1;
};

Q_DECLARE_METATYPE(SLoginInfo)
Q_DECLARE_METATYPE(SPostLogInParam)
Q_DECLARE_METATYPE(SIPInfo)

class CEventDispatcher;

// What the engine gets with every session; owned by the dispatcher.
struct SSessionContext {
    CEventDispatcher* dispatcher = nullptr;
    IEngineEventSession* session = nullptr;
};

// Installed by the centre: failover detection suspended around server
// removals, and a failover event checked against the detector's periods
// (false: read the failover log again).
// The device list a local recordings source shows for its local device
// records (EventDispatcherLocal.cpp): per group (the high 32 bits of the
// device id) a device unit, in ascending order of the key, whose index
// counts the groups made before it; under it a camera per record in record
// order. A name is "group\ndevice"; without a line feed the whole text names
// both, an empty group or device name becomes the key or the channel number
// (the low 32 bits) in signed decimal.
struct SDeviceListItem;
struct SLocalDeviceRecord;
std::vector<SDeviceListItem> LocalSourceDeviceList(const std::vector<SLocalDeviceRecord>& records);

using DispatcherSuspendCallback = void (*)(bool begin, void* context);
using DispatcherFailoverLogCallback = bool (*)(quint64 recordingServerId, quint64 failoverServerId, int eventId,
                                               time64_t time, void* context);

class CEventDispatcher : public IEventDispatcher, public IFailoverEventSink {
    Q_OBJECT

public:
    // Request types.
    enum ERequestType : int {
        kRequestLogIn = 1,
        kRequestPostLogIn = 2,
        kRequestBgLogIn = 3,
        kRequestLogOut = 4,
        kRequestApplyConfirmedAddress = 5,
        kRequestStartIPConfirm = 6,
        kRequestHandleEvent = 7,
        kRequestSessionStatus = 8,
        kRequestReReadFailoverLog = 9,
        kRequestReLogIn = 10,
        kRequestReleaseOtherSessions = 11,
        kRequestModificationEvent = 13,
    };

    // Server types (serverType).
    static constexpr int kServerProbe = -1;
    static constexpr int kServerOneX = 0;
    static constexpr int kServerTwoX = 1;
    static constexpr int kServerJQD = 3;
    static constexpr int kServerXaProtocol = 4;
    static constexpr int kServerXaxp = 5;

    // Session kinds of event sessions.
    static constexpr int kSessionManagement = 1;
    static constexpr int kSessionRecording = 2;
    static constexpr int kSessionMetadata = 3;

    static constexpr int kRetryDelayMs = 15000;
    static constexpr int kProbeTimeoutSeconds = 15;
    // The run loop's nap while address checks are running.
    static constexpr int kConfirmPollMs = 100;

    // One queued request.
    struct SRequest {
        int type = 0;
        QVariant value;
        // A step runner to continue, or null; for type 8 the connect status.
        CProtocolHandler* handler = nullptr;
        qint64 dueTime = 0;  // ms since 1970 UTC
        bool reportedBack = false;  // its pushed-back line was printed
    };

    // The worker that ends timed actions (alarm states, alert sounds, video
    // pop-ups) when their time runs out.
    class CTimedActionWorker : public QThread {
    public:
        static constexpr int kTickMs = 100;

        CTimedActionWorker(CEventDispatcher* dispatcher, CDeviceManager* deviceManager);
        ~CTimedActionWorker() override;

        void Schedule(const CEventActionPairItem& item, const SEventInfo& event);
        void Clear();
        void StartManualAlertSound();
        void SetIdentity(const SClientIdentity& identity);
        void Stop();
        // Test hooks: the worker's clock and its tick.
        void SetClock(DispatcherClock clock);
        void SetTickMs(int ms);

        // Alert flags (under alertMutex); the dispatcher's manual alert
        // handling changes them too.
        QMutex alertMutex;
        bool manualAlertOn = false;
        bool timedAlertOn = false;
        int timedAlertRemaining = 0;

    protected:
        void run() override;

    private:
        struct SNewItem {
            CEventActionPairItem item;
            SEventInfo event;
        };
        struct SActiveItem {
            CEventActionPairItem item;
            SEventInfo event;
            int remaining = 0;
        };

        void EndItem(const SActiveItem& active);
        QDateTime Now() const;

        std::atomic<bool> stop{false};
        QMutex newMutex;
        QWaitCondition newCondition;
        std::list<SNewItem> newItems;
        QMutex activeMutex;
        std::list<SActiveItem> activeItems;
        CEventDispatcher* dispatcher;
        CDeviceManager* deviceManager;
        QMutex identityMutex;
        SClientIdentity identity;
        QDateTime lastTick;
        bool ticking = false;
        DispatcherClock clock;
        int tickMs = kTickMs;

        // ---- Timed actions: additions (TimedActionWorker.cpp) ----
    public:
        // The last manual alert sound ended: StopAlertSound() unless a timed
        // one still runs.
        void EndManualAlertSound();
        SClientIdentity Identity();
        // For tests: running timed items, and the passes the thread has
        // finished (a pass that began after a change of the clock has ended
        // once the count has grown by two).
        int ActiveCount();
        quint64 PassCount() const { return passes.load(); }
        // Whether the thread waits for new items with nothing running.
        bool IsIdle() const { return idle.load(); }

    private:
        // Counts seconds off the timed alert sound and the running items and
        // ends those whose time ran out.
        void CountDown(int seconds);
        void StartItem(const SNewItem& entry);

        std::atomic<quint64> passes{0};
        std::atomic<bool> idle{false};
        // The pause between passes, ended early by Stop.
        QMutex sleepMutex;
        QWaitCondition sleepCondition;
        // Guards clock and tickMs, which tests set while the thread runs.
        mutable QMutex settingsMutex;
        // ---- end of additions ----
    };

    // `manager` may be null (not owned). `protocolLibraryName` is for tests:
    // another library in place of the 1.x one (null: the 1.x library). The
    // engine is the one the process loads once.
    explicit CEventDispatcher(IPlaybackControllerManager* manager, const char* protocolLibraryName = nullptr);
    ~CEventDispatcher() override;
    CEventDispatcher(const CEventDispatcher&) = delete;
    CEventDispatcher& operator=(const CEventDispatcher&) = delete;

    // ---- IEventDispatcher ----
    void SetEventReactionEnabled(bool enabled) override;
    void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
               SClientIdentity identity, int serverType, const std::string& sessionKey,
               const std::string& extraLoginText, bool changePassword, const std::string& newPassword, bool isMaster,
               int notMaster) override;
    void BgLogIn() override;
    void LogOut(const std::string& address, int port) override;
    void LogOutAll() override;
    void SetBgLogInImmediate(bool immediate) override;
    void OpenLocalSource(const std::string& folder, int filterA, int filterB, const std::string& serverName) override;
    int GetLogInState() override;
    void GetMasterSessionValue(qint64* value, bool* isSet) override;
    IDeviceManager* GetDeviceManager() override;
    IPlaybackControllerManager* GetPlaybackControllerManager(int kind) override;
    IExportController* GetExportController(qulonglong serverId) override;
    IAudioEncoder* GetAudioEncoder() override;
    void GetMasterSessionFlag(bool* flag, qint64* value) override;
    void SetLogInInfo(const std::string& address, int port, const std::string& user, const std::string& password,
                      const std::string& extraLoginText, SClientIdentity identity, bool changePassword,
                      const std::string& newPassword, bool isMaster) override;
    void GetLogInInfo(std::string* address, int* port, std::string* user, std::string* password,
                      std::string* extraLoginText, SClientIdentity* identity) override;
    std::vector<SFailoverPeriod> GetFailoverPeriods(qulonglong serverId, time64_t start, time64_t end) override;
    void SetCacheFolder(int kind, const QString& root, const QString& sub) override;
    void SetCacheFolderName(const QString& name) override;
    void CloseEvents(const std::list<SEventInfo>& events) override;

    // Gives the calibrations of `folder`/FishEye.dat to the cameras they name
    // (EventDispatcherLocal.cpp); nothing when the file cannot be read.
    virtual void LoadFishEyeCalibration(const std::string& folder);

    // ---- IFailoverEventSink (detector thread) ----
    void OnFailoverEvent(QMap<quint64, quint64> servingNow) override;

    // ---- The queue ----
    void PushRequest(int type, QVariant value, CProtocolHandler* handler, int delayMs);
    // Pushes again after the retry delay unless the server is logged out.
    void RetryRequest(int type, QVariant value, CProtocolHandler* handler);
    void RemoveHandler(CProtocolHandler* handler);
    int PendingRequestCount();
    // Queues the address checks (request 6) to run after `delayMs`, but not
    // before the retry delay since their last failed read has passed; when
    // they are queued already, the queued request runs at the earlier of the
    // two times. Dispatcher thread only.
    void QueueIPConfirm(int delayMs);

    // ---- Accessors ----
    CDeviceManager* GetCDeviceManager() const { return deviceManager; }
    IExportController* GetExportController() const { return exportController; }
    // The same object, for the centre that installs its segment resolvers.
    CExportController* GetCExportController() const { return exportController; }
    CEventFailoverHandler* GetFailoverHandler() { return failoverHandler.get(); }
    CTimedActionWorker* GetTimedActionWorker() const { return timedActionWorker; }
    int GetServerType() const { return serverType; }
    void SetFailoverCallbacks(DispatcherSuspendCallback suspend, DispatcherFailoverLogCallback failoverLog,
                              void* context);

    // Test hooks: the queue's clock (wall clock when unset), the retry delay,
    // and a wake-up after the clock was moved.
    void SetClock(DispatcherClock clock);
    void SetRetryDelayMs(int ms);
    void Wake();
    qint64 NowMs() const;
    // True when no request is queued or running.
    bool IsQueueIdle();
    // True when the run loop sleeps and no queued request is due at the
    // queue's clock: what was due has run.
    bool IsQueueWaiting();

    // The two edition marker texts: 1, 3 or -1.
    static int ClassifyEditionText(const char* text);
    static const char* EditionMarkerA();
    static const char* EditionMarkerB();
    // A cache folder path component is safe when it has no "/", "\", ".."
    // or control character and is not empty.
    static bool IsSafePathComponent(const QString& text);

    // ---- Event sessions (EventDispatcherEvents.cpp) ----
    bool CreateEventSession(qulonglong serverId, int kind, const std::string& host, int port);
    bool ReleaseEventSession(IEngineEventSession* session);
    void ReleaseAllEventSessions();
    // Every session but the one of the own server key (all of them when the
    // own server has none).
    void ReleaseOtherEventSessions();
    IEngineEventSession* FindSession(const std::string& host, int port);
    // Engine callbacks (engine threads); `context` is an SSessionContext.
    static void OnSessionEvent(int year, int month, int day, int hour, int minute, int second, int msec,
                               int eventId, bool notify, int payloadKind, const void* payload, void* context);
    static void OnSessionStatus(int code, void* context);

protected:
    void run() override;

private:
    friend class CTimedActionWorker;

    // ---- Queue (EventDispatcher.cpp) ----
    void Execute(const SRequest& request);
    void DropQueuedRequests();
    void ResetSession();
    CManagementServerAgent* ManagementAgent() const;
    int ManagementLoginState() const;

    // ---- Login (EventDispatcherLogin.cpp) ----
    void DoLogIn(SLoginInfo info);
    void DoPostLogIn(SPostLogInParam param);
    int ProbeTwoXServer(const SLoginInfo& info);
    int ProbeOneXServer(const SLoginInfo& info);
    int ProbeXaProtocolServer(const SLoginInfo& info);
    int ProbeXaxpServer(const SLoginInfo& info);
    void SetUpCacheFolders(CManagementServerAgent* agent, const std::string& user);
    QString CacheFolder(int kind) const;
    void GiveSessionData(const SPostLogInParam& param);
    // The success handling of the own session's login (engine thread).
    void OnOwnSessionLoggedIn(SSessionContext* context, const SEventInfo& report);

    // ---- Status, background login, relogin, logout (EventDispatcherStatus.cpp) ----
    void DoBgLogIn(CProtocolHandler* runner);
    void DoLogOut();
    void OnEventSessionStatus(const SEventInfo& report, int connectStatus);
    void DoReLogIn(SPostLogInParam param);
    bool HasCurrentRoleChanged();
    void ApplyPendingPasswordChange();
    void StopRunners();
    void StopIPConfirm();
    void HandleSessionStatus(int code, SSessionContext* context);

    // ---- Events (EventDispatcherEvents.cpp) ----
    void HandleEvent(const SEventInfo& event);
    void HandleMovedEvent(const SEventInfo& event);
    void HandleVolumeEvent(const SEventInfo& event);
    void EventReactions(const SEventInfo& event);
    QList<SDeviceIDItem> BuildPopupDevices(const QList<SDeviceIDItem>& devices);
    // The targets of a pop-up for this client; false when it takes none.
    bool ChoosePopupTargets(const CEventActionPairItem& item, QList<uint>& targets);
    void StopActionsOfEvent(const SEventInfo& event, const QSet<quint32>& eventIds, int stopMode);
    void StopPopupByEvent(const CEventActionPairItem& item);
    void RemoveAlertEvents(quint64 serverId, quint64 sourceId, const QSet<quint32>& eventIds);
    void UpdateAlarmStates(quint64 serverId, quint64 sourceId, int eventKind, bool on);
    void StartIPConfirm();
    static void OnIPConfirmed(SIPConfirmResult result);
    void ApplyConfirmedAddress(const SIPInfo& info);
    void HandleEventCallback(int year, int month, int day, int hour, int minute, int second, int msec,
                             int eventId, bool notify, int payloadKind, const void* payload,
                             SSessionContext* context);

    // ---- Modification events (EventDispatcherModification.cpp) ----
    bool HandleModificationEvent(SEventInfo event, CProtocolHandler* runner);
    void ReReadFailoverLog(SEventInfo event, CProtocolHandler* runner);
    CProtocolHandler* CreateEventRunner(const SEventInfo& event);
    // Failover starts (true) or ends (false) for `agentId`; `recordingServerId`
    // is the server it serves. False: nothing to do.
    bool DecideFailoverChange(quint64 agentId, bool inFailover, quint64 targetServerId,
                              const QMap<quint64, quint64>& servingNow, bool* start,
                              quint64* recordingServerId) const;

    // ---- Members ----
    std::atomic<bool> stop{false};
    std::atomic<bool> reactionsEnabled{true};
    // Session data of the engine login.
    int sessionId = 0;
    char sessionTextA[64] = {};
    char sessionTextB[64] = {};
    // Login data.
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
    SClientIdentity identity;
    int serverType = kServerTwoX;
    bool changePassword = false;
    std::string newPassword;
    std::string extraLoginText;
    bool isMaster = false;
    // What the engine reported at login.
    bool sessionFlag = false;
    qint32 sessionInt = 0;
    bool sessionValueSet = false;
    qint64 sessionValue = 0;
    // The engine library (loaded once per process), or null.
    void* engineLibrary = nullptr;
    CDeviceManager* deviceManager = nullptr;
    CTimedActionWorker* timedActionWorker = nullptr;
    QMutex queueMutex;
    QWaitCondition queueCondition;
    std::list<SRequest> pending;
    std::list<SRequest> working;
    // The run loop sleeps on queueCondition (under queueMutex).
    bool loopWaiting = false;
    CIPConfirmManager* ipConfirmManager = nullptr;
    // After a failed online-server read, the queue time (ms) before which no
    // address check runs; 0 when the last read answered. Dispatcher thread.
    qint64 ipConfirmHeldUntil = 0;
    // Event sessions, under sessionMutex.
    QMutex sessionMutex;
    QHash<QString, IEngineEventSession*> sessionByKey;
    QHash<IEngineEventSession*, QString> keyBySession;
    QHash<IEngineEventSession*, SSessionContext*> contextBySession;
    QHash<IEngineEventSession*, qulonglong> serverIdBySession;
    // The session records handed to the engine (valid until the close).
    QHash<IEngineEventSession*, SConnectSessionInfo*> recordBySession;
    std::unique_ptr<CEventFailoverHandler> failoverHandler;
    IPlaybackControllerManager* playbackControllerManager = nullptr;
    // Made with the device manager; deleted before it.
    CExportController* exportController = nullptr;
    // Changed under queueMutex: LogOut stops the runners from its caller's
    // thread.
    QList<CProtocolHandler*> runningHandlers;
    QMap<int, QPair<QString, QString>> cacheFolders;
    QString cacheFolderName;
    DispatcherSuspendCallback suspendCallback = nullptr;
    DispatcherFailoverLogCallback failoverLogCallback = nullptr;
    void* callbackContext = nullptr;
    std::unique_ptr<COneXProtocolLibrary> protocolLibrary;
    std::list<SEventInfo> alertEvents;
    std::list<CEventActionPairItem> activeActions;
    // Test hooks.
    DispatcherClock clock;
    std::atomic<int> retryDelayMs{kRetryDelayMs};
    std::atomic<int> queuedOrRunning{0};

    // ---- Events: additions (EventDispatcherEvents.cpp) ----
public:
    // Bounds of what an engine event may carry: bytes of each text, entries
    // of each list; the rest is cut off.
    static constexpr size_t kMaxEventTextBytes = 4096;
    static constexpr int kMaxEventListEntries = 4096;
    // Tests: what makes the device manager of the dispatchers constructed
    // from now on (a plain CDeviceManager when empty).
    using DeviceManagerMaker = std::function<CDeviceManager*()>;
    static void SetDeviceManagerMaker(DeviceManagerMaker maker);
    static CDeviceManager* MakeDeviceManager();

private:
    // The engine's session record of an event session to (host, port).
    void FillSessionRecord(SConnectSessionInfo& record, qulonglong serverId, int kind, const std::string& host,
                           int hostPort);
    // Guards activeActions and alertEvents: CloseEvents comes on the
    // caller's thread, the reactions run on the dispatcher thread.
    QMutex actionMutex;
    // ---- end of additions ----
};
