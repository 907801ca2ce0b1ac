/*
 * Keeps one session per server, keyed by the address string from MakeHttpAddress, and re-emits
 * every session's signals as the centre's own, so the host listens to a single object. The first
 * session to log in, or the local source when none exists, becomes the master: its login
 * information is stored here, and the device manager and session values it reports stand for the
 * whole centre. Failover and stream-switch detection are shared by all sessions; sessions and the
 * playback controller manager reach them through static callbacks that carry the centre as their
 * void* context. Sessions are deleted only in RemoveAllDispatchers, and where locks nest they are
 * taken as mapMutex, then addressMutex, then bgLogInMutex.
 */
#include "agent/session/EventDispatcherCentre.h"

#include <QMetaType>
#include <QMutexLocker>

#include <map>
#include <set>
#include <utility>

#include "agent/core/HttpAddress.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"

namespace {

// Turns the context pointer that callbacks hand back into the centre; a null context gives null,
// and every callback below checks for it before use.
CEventDispatcherCentre* CentreOf(void* context)
{
    return static_cast<CEventDispatcherCentre*>(context);
}

} // namespace

CEventDispatcherCentre::CEventDispatcherCentre()
    : CEventDispatcherCentre(Options{})
{
}

// Each hook in the options is moved into its member; the rest of the centre reaches the detectors,
// the session factory and the controller factory only through these members.
CEventDispatcherCentre::CEventDispatcherCentre(Options options)
    : makeDispatcher(std::move(options.makeDispatcher))
    , failoverDetector(std::move(options.failoverPacer))
    , switchStreamDetector(std::move(options.switchPacer))
    , playbackControllerMaker(std::move(options.makePlaybackController))
{
    // Queued signal connections can only carry argument types known to the meta-type system, and
    // OnLoggedIn and OnUpdateLogInPassword take std::string by value.
    qRegisterMetaType<std::string>("std::string");
    // With no factory given, sessions are plain CEventDispatcher objects.
    if (!makeDispatcher)
        makeDispatcher = [](IPlaybackControllerManager* manager) { return new CEventDispatcher(manager); };
}

CEventDispatcherCentre::~CEventDispatcherCentre()
{
    // The default controller is taken off the switch detector before the playback manager that
    // owns it is destroyed, so the detector keeps no pointer to a freed controller.
    if (playbackManager != nullptr) {
        if (CPlaybackController* controller = playbackManager->DefaultController())
            switchStreamDetector.RemoveHandler(controller);
        playbackManager.reset();
    }
    // Sessions go last, after the playback manager; RemoveAllDispatchers also detaches each
    // session's handler and observer before deleting it.
    RemoveAllDispatchers();
}

// ---- Sessions ----

CEventDispatcher* CEventDispatcherCentre::AddDispatcherLocked(const std::string& address, int port,
                                                             IPlaybackControllerManager* manager)
{
    // The caller must hold mapMutex, as LogIn and OpenLocalSource do. The session is wired to the
    // shared detectors before it is stored, so it is never reachable unwired.
    CEventDispatcher* dispatcher = makeDispatcher(manager);
    InstallCallbacks(dispatcher);
    if (CDeviceManager* deviceManager = dispatcher->GetCDeviceManager()) {
        // addressMutex is taken inside mapMutex here, the same order RemoveAllDispatchers uses.
        QMutexLocker addressLock(&addressMutex);
        addressSources.append(deviceManager);
    }
    const QString key = MakeHttpAddress(address, port);
    // An earlier session under the key (only the local source's can be
    // replaced so) is not lost: it stays until RemoveAllDispatchers.
    if (CEventDispatcher* earlier = dispatchers.value(key); earlier && earlier != dispatcher)
        retired.append(earlier);
    // A second call with the same key replaces the mapped session; the earlier one is kept in
    // retired so it can still be deleted.
    dispatchers[key] = dispatcher;
    return dispatcher;
}

// Every callback registered here gets this centre as its context, so the static functions below
// know which centre's detectors to use.
void CEventDispatcherCentre::InstallCallbacks(CEventDispatcher* dispatcher)
{
    if (CDeviceManager* deviceManager = dispatcher->GetCDeviceManager()) {
        deviceManager->SetFailoverResolver(&CEventDispatcherCentre::FailoverResolver, this);
        deviceManager->SetLogQueryCallbacks(&CEventDispatcherCentre::FailoverServerListCallback,
                                            &CEventDispatcherCentre::FailoverPeriodCallback, this);
        // The recording logs the session's device manager receives feed the
        // stream switch detector.
        deviceManager->AddDeviceManagerObserver(&switchStreamDetector);
    }
    if (CEventFailoverHandler* handler = dispatcher->GetFailoverHandler())
        failoverDetector.AddHandler(handler);
    // Suspend begin and end reach suspendCounter, and failover log entries reach
    // failoverDetector.ParseFailoverLog.
    dispatcher->SetFailoverCallbacks(&CEventDispatcherCentre::SuspendCallback,
                                     &CEventDispatcherCentre::FailoverLogCallback, this);
}

// Each signal is connected to the centre's signal of the same name, which forwards the emission.
// LogIn calls this only for a session it has just created, so each session's signals are forwarded
// once.
void CEventDispatcherCentre::ConnectSignals(CEventDispatcher* dispatcher)
{
    connect(dispatcher, &IEventDispatcher::LoggedIn, this, &IEventDispatcher::LoggedIn);
    connect(dispatcher, &IEventDispatcher::BgLoggedIn, this, &IEventDispatcher::BgLoggedIn);
    connect(dispatcher, &IEventDispatcher::LoggedOut, this, &IEventDispatcher::LoggedOut);
    connect(dispatcher, &IEventDispatcher::ReLoggedIn, this, &IEventDispatcher::ReLoggedIn);
    connect(dispatcher, &IEventDispatcher::ErrorOccurred, this, &IEventDispatcher::ErrorOccurred);
    connect(dispatcher, &IEventDispatcher::EventNotified, this, &IEventDispatcher::EventNotified);
    connect(dispatcher, &IEventDispatcher::ManualCloseEventNotified, this, &IEventDispatcher::ManualCloseEventNotified);
    connect(dispatcher, &IEventDispatcher::VolumeAbnormalEventNotified, this,
            &IEventDispatcher::VolumeAbnormalEventNotified);
    connect(dispatcher, &IEventDispatcher::LicenseEventNotified, this, &IEventDispatcher::LicenseEventNotified);
    connect(dispatcher, &IEventDispatcher::ServerAddressBookChanged, this, &IEventDispatcher::ServerAddressBookChanged);
    connect(dispatcher, &IEventDispatcher::ServerSettingUpdate, this, &IEventDispatcher::ServerSettingUpdate);
    connect(dispatcher, &IEventDispatcher::ServerConnectionChanged, this, &IEventDispatcher::ServerConnectionChanged);
    connect(dispatcher, &IEventDispatcher::ChangeServerConnection, this, &IEventDispatcher::ChangeServerConnection);
    connect(dispatcher, &IEventDispatcher::StartAlertSound, this, &IEventDispatcher::StartAlertSound);
    connect(dispatcher, &IEventDispatcher::StopAlertSound, this, &IEventDispatcher::StopAlertSound);
    connect(dispatcher, &IEventDispatcher::StartVideoPopup, this, &IEventDispatcher::StartVideoPopup);
    connect(dispatcher, &IEventDispatcher::StopVideoPopupByTimer, this, &IEventDispatcher::StopVideoPopupByTimer);
    connect(dispatcher, &IEventDispatcher::StopVideoPopupByEvent, this, &IEventDispatcher::StopVideoPopupByEvent);
    // Besides being forwarded, a login triggers the session's background login through OnLoggedIn.
    connect(dispatcher, &IEventDispatcher::LoggedIn, this, &CEventDispatcherCentre::OnLoggedIn);
}

void CEventDispatcherCentre::LogIn(const std::string& address, int port, const std::string& user,
                                   const std::string& password, SClientIdentity identity, int serverType,
                                   const std::string& sessionKey, const std::string& extraLoginText,
                                   bool changePassword, const std::string& newPassword, bool /*isMaster*/,
                                   int notMaster)
{
    const QString key = MakeHttpAddress(address, port);
    CEventDispatcher* dispatcher = nullptr;
    bool becomesMaster = false;
    bool passMaster = false;
    {
        // Found or made within one hold, so two logins of one server make
        // one session.
        QMutexLocker lock(&mapMutex);
        // An existing session for the address is reused, so a repeated login goes to the same
        // session instead of making a new one.
        dispatcher = dispatchers.value(key);
        if (!dispatcher) {
            dispatcher = AddDispatcherLocked(address, port, nullptr);
            ConnectSignals(dispatcher);
        }
        // Worked before master is assigned below. First login with notMaster 0 gives passMaster
        // true and the session becomes master; a later login gives passMaster false. A first login
        // with notMaster 1 still becomes master but passes false.
        passMaster = notMaster == 0 && master == nullptr;
        if (!master) {
            master = dispatcher;
            becomesMaster = true;
        }
    }
    QString name;
    QPair<QString, QString> folder0;
    QPair<QString, QString> folder1;
    {
        // The cache settings are copied under cacheMutex and applied after it is released, so no
        // session call runs while that lock is held. A kind that was never set gives a pair of
        // empty strings.
        QMutexLocker lock(&cacheMutex);
        name = cacheFolderName;
        folder0 = cacheFolders.value(0);
        folder1 = cacheFolders.value(1);
    }
    dispatcher->SetCacheFolderName(name);
    dispatcher->SetCacheFolder(0, folder0.first, folder0.second);
    dispatcher->SetCacheFolder(1, folder1.first, folder1.second);
    // The master's connections and login information are in place before
    // its login starts, so no answer of the session is missed.
    if (becomesMaster) {
        // These two connections are made once, for the master only, so only the master's password
        // updates reach the stored login information.
        connect(dispatcher, &IEventDispatcher::CompareUserMatrixPriorityFinished, this,
                &IEventDispatcher::CompareUserMatrixPriorityFinished);
        connect(dispatcher, &IEventDispatcher::UpdateLogInPassword, this, &CEventDispatcherCentre::OnUpdateLogInPassword);
        SetLogInInfo(address, port, user, password, extraLoginText, identity, false, std::string(), false);
    }
    // The isMaster argument is not used; the session gets the passMaster worked above and 0 in its
    // last position.
    dispatcher->LogIn(address, port, user, password, identity, serverType, sessionKey, extraLoginText, changePassword,
                      newPassword, passMaster, 0);
}

void CEventDispatcherCentre::OnLoggedIn(std::string address, int port)
{
    // mapMutex is held while bgLogInMutex is taken, the order RemoveAllDispatchers also uses. A
    // session that is no longer in the map gets no background login.
    QMutexLocker mapLock(&mapMutex);
    CEventDispatcher* dispatcher = dispatchers.value(MakeHttpAddress(address, port));
    if (!dispatcher)
        return;
    QMutexLocker bgLock(&bgLogInMutex);
    // In immediate mode the background login starts right away; otherwise the session waits in
    // pendingBgLogIns until BgLogIn runs.
    if (bgLogInImmediate)
        dispatcher->BgLogIn();
    else
        pendingBgLogIns.append(dispatcher);
}

void CEventDispatcherCentre::BgLogIn()
{
    QMutexLocker lock(&bgLogInMutex);
    // In immediate mode nothing is run or cleared: any session queued before immediate mode was
    // turned on stays queued until it is turned off and BgLogIn is called again.
    if (bgLogInImmediate)
        return;
    for (CEventDispatcher* dispatcher : pendingBgLogIns)
        dispatcher->BgLogIn();
    // Emptied after the loop, so each queued session gets one background login per queuing.
    pendingBgLogIns.clear();
}

void CEventDispatcherCentre::SetBgLogInImmediate(bool immediate)
{
    QMutexLocker lock(&bgLogInMutex);
    bgLogInImmediate = immediate;
}

void CEventDispatcherCentre::LogOut(const std::string& address, int port)
{
    QMutexLocker lock(&mapMutex);
    // The session stays in the map after logout; it is deleted only by RemoveAllDispatchers.
    CEventDispatcher* dispatcher = dispatchers.value(MakeHttpAddress(address, port));
    if (!dispatcher)
        return;
    // Its failover handler is taken off the shared detector first, so the detector stops using it
    // before the session logs out. mapMutex is held for the whole call.
    if (CEventFailoverHandler* handler = dispatcher->GetFailoverHandler())
        failoverDetector.RemoveHandler(handler);
    dispatcher->LogOut(address, port);
}

void CEventDispatcherCentre::LogOutAll()
{
    QList<QString> keys;
    {
        QMutexLocker lock(&mapMutex);
        // The keys are copied and the lock released, because LogOut takes mapMutex itself for each
        // one.
        keys = dispatchers.keys();
    }
    for (const QString& key : keys) {
        std::string host;
        int port = 0;
        // A key that does not parse back into host and port is skipped, and that session is not
        // logged out.
        if (ParseHttpAddress(key, host, port))
            LogOut(host, port);
    }
}

void CEventDispatcherCentre::SetEventReactionEnabled(bool enabled)
{
    QMutexLocker lock(&mapMutex);
    for (CEventDispatcher* dispatcher : std::as_const(dispatchers))
        dispatcher->SetEventReactionEnabled(enabled);
}

void CEventDispatcherCentre::OpenLocalSource(const std::string& folder, int filterA, int filterB,
                                             const std::string& serverName)
{
    CEventDispatcher* local = nullptr;
    {
        QMutexLocker lock(&mapMutex);
        if (!master)
            master = AddDispatcherLocked("0.0.0.0", 0, GetPlaybackControllerManager(1));
        local = master;
    }
    // Called after mapMutex is released, so the local source opens without the map lock held.
    local->OpenLocalSource(folder, filterA, filterB, serverName);
}

int CEventDispatcherCentre::GetLogInState()
{
    std::set<int> states;
    {
        QMutexLocker lock(&mapMutex);
        for (CEventDispatcher* dispatcher : std::as_const(dispatchers))
            states.insert(dispatcher->GetLogInState());
    }
    // States are checked in priority order: any logged-in session makes the centre logged in, then
    // logging in, then logging out. For example, states {logging out, logged in} give kLoggedIn.
    // No sessions at all give kLoggedOut.
    for (const int state : {kLoggedIn, kLoggingIn, kLoggingOut})
        if (states.count(state))
            return state;
    return kLoggedOut;
}

void CEventDispatcherCentre::GetMasterSessionValue(qint64* value, bool* isSet)
{
    QMutexLocker lock(&mapMutex);
    if (master) {
        master->GetMasterSessionValue(value, isSet);
        return;
    }
    // Without a master, non-null outputs get 0 and false; null pointers are skipped.
    if (value)
        *value = 0;
    if (isSet)
        *isSet = false;
}

void CEventDispatcherCentre::GetMasterSessionFlag(bool* flag, qint64* value)
{
    QMutexLocker lock(&mapMutex);
    if (master) {
        master->GetMasterSessionFlag(flag, value);
        return;
    }
    // As above: false and 0 without a master, and each null output pointer is skipped.
    if (flag)
        *flag = false;
    if (value)
        *value = 0;
}

IDeviceManager* CEventDispatcherCentre::GetDeviceManager()
{
    // Until the centre merges its sessions' device managers, it hands out the
    // master session's, which is every device of a single-server host.
    QMutexLocker lock(&mapMutex);
    return master != nullptr ? master->GetDeviceManager() : nullptr;
}

IPlaybackControllerManager* CEventDispatcherCentre::GetPlaybackControllerManager(int kind)
{
    // The manager is built on the first call only, so the kind of that call decides it and later
    // kinds are ignored.
    QMutexLocker lock(&playbackMutex);
    if (playbackManager == nullptr) {
        playbackManager = std::make_unique<CPlaybackControllerManager>(
            kind, &CEventDispatcherCentre::RegisterFailoverHandler, &CEventDispatcherCentre::ResolveServerAddress,
            &CEventDispatcherCentre::FailoverResolver, this, playbackControllerMaker);
        // The default controller is added to the switch detector once, when the manager is made;
        // the destructor removes it.
        if (CPlaybackController* controller = playbackManager->DefaultController())
            switchStreamDetector.AddHandler(controller);
    }
    return playbackManager.get();
}

void CEventDispatcherCentre::RegisterFailoverHandler(IFailoverHandler* handler, bool add, void* context)
{
    // Called by the playback controller manager with the centre as its context; a null context or
    // handler does nothing.
    auto* centre = static_cast<CEventDispatcherCentre*>(context);
    if (centre == nullptr || handler == nullptr)
        return;
    if (add)
        centre->failoverDetector.AddHandler(handler);
    else
        centre->failoverDetector.RemoveHandler(handler);
}

void CEventDispatcherCentre::ResolveServerAddress(quint64 serverId, std::string& host, int& port, void* context)
{
    auto* centre = static_cast<CEventDispatcherCentre*>(context);
    if (centre == nullptr)
        return;
    // Not the map mutex: the detectors call this while they hold their
    // handler lock, which LogOut takes under the map mutex.
    QMutexLocker lock(&centre->addressMutex);
    // The device managers are tried in the order their sessions were added; the first one whose
    // agent for the server is an IAgent supplies host and port. If none does, host and port are
    // left as the caller passed them.
    for (CDeviceManager* deviceManager : std::as_const(centre->addressSources)) {
        IRecordingServerAgent* server = deviceManager->GetRecordingServerAgent(serverId);
        if (auto* agent = dynamic_cast<IAgent*>(server)) {
            host = agent->GetHostAddress();
            port = agent->GetPort();
            return;
        }
    }
}

IAudioEncoder* CEventDispatcherCentre::GetAudioEncoder()
{
    // No audio encoder is provided; callers always get null.
    return nullptr;
}

// Takes no lock, so the caller must hold mapMutex, as CloseEvents does. An empty key means no
// session knows the server.
QString CEventDispatcherCentre::KeyOfManagementServer(quint64 serverId)
{
    // The device managers are asked in key order; the first that knows the
    // management server, else the first that owns the server, names it.
    for (auto it = dispatchers.cbegin(); it != dispatchers.cend(); ++it) {
        CDeviceManager* deviceManager = it.value()->GetCDeviceManager();
        if (deviceManager && deviceManager->GetManagementServerAgentById(serverId))
            return it.key();
    }
    for (auto it = dispatchers.cbegin(); it != dispatchers.cend(); ++it) {
        CDeviceManager* deviceManager = it.value()->GetCDeviceManager();
        if (deviceManager && deviceManager->GetOwningManagementServerAgent(serverId))
            return it.key();
    }
    return {};
}

IExportController* CEventDispatcherCentre::GetExportController(qulonglong serverId)
{
    QMutexLocker lock(&mapMutex);
    // Only a session that knows the management server itself is matched; the owning-server
    // fallback used by KeyOfManagementServer is not tried here.
    for (auto it = dispatchers.cbegin(); it != dispatchers.cend(); ++it) {
        CDeviceManager* deviceManager = it.value()->GetCDeviceManager();
        if (deviceManager && deviceManager->GetManagementServerAgentById(serverId))
            return it.value()->GetExportController();
    }
    return nullptr;
}

void CEventDispatcherCentre::CloseEvents(const std::list<SEventInfo>& events)
{
    // Events are grouped per session key, and std::map keeps the groups in key order. Events of
    // two servers held by the same session go to that session in one call; events whose server no
    // session knows are dropped.
    std::map<QString, std::list<SEventInfo>> groups;
    std::map<QString, CEventDispatcher*> owners;
    {
        QMutexLocker lock(&mapMutex);
        for (const SEventInfo& event : events) {
            const QString key = KeyOfManagementServer(event.serverId);
            if (key.isEmpty())
                continue;
            groups[key].push_back(event);
            owners[key] = dispatchers.value(key);
        }
    }
    // Ending a session's actions emits its signals, which the host may
    // answer with calls into the centre: no lock is held here.
    for (const auto& [key, group] : groups)
        owners[key]->CloseEvents(group);
}

// ---- Login information and cache folders ----

void CEventDispatcherCentre::SetLogInInfo(const std::string& address, int port, const std::string& user,
                                          const std::string& password, const std::string& extraLoginText,
                                          SClientIdentity identity, bool /*changePassword*/,
                                          const std::string& /*newPassword*/, bool /*isMaster*/)
{
    // Only address, port, user, password, extra text and identity are kept; the password-change
    // arguments and isMaster are ignored. LogIn calls this only for the session that becomes
    // master.
    QMutexLocker lock(&infoMutex);
    masterLogInInfo = {address, port, user, password, extraLoginText, identity};
}

void CEventDispatcherCentre::GetLogInInfo(std::string* address, int* port, std::string* user, std::string* password,
                                          std::string* extraLoginText, SClientIdentity* identity)
{
    QMutexLocker lock(&infoMutex);
    // Each non-null pointer gets the stored value; null pointers are skipped.
    if (address)
        *address = masterLogInInfo.address;
    if (port)
        *port = masterLogInInfo.port;
    if (user)
        *user = masterLogInInfo.user;
    if (password)
        *password = masterLogInInfo.password;
    if (extraLoginText)
        *extraLoginText = masterLogInInfo.extraLoginText;
    if (identity)
        *identity = masterLogInInfo.identity;
}

void CEventDispatcherCentre::OnUpdateLogInPassword(std::string password)
{
    // Keeps the stored master password the same as the one the master session reports after it
    // changes it.
    QMutexLocker lock(&infoMutex);
    masterLogInInfo.password = std::move(password);
}

void CEventDispatcherCentre::SetCacheFolder(int kind, const QString& root, const QString& sub)
{
    QMutexLocker lock(&cacheMutex);
    // LogIn reads only kinds 0 and 1. Settings take effect at a session's next LogIn; sessions
    // already logged in are not updated here.
    cacheFolders[kind] = {root, sub};
}

void CEventDispatcherCentre::SetCacheFolderName(const QString& name)
{
    QMutexLocker lock(&cacheMutex);
    cacheFolderName = name;
}

std::vector<SFailoverPeriod> CEventDispatcherCentre::GetFailoverPeriods(qulonglong serverId, time64_t start,
                                                                        time64_t end)
{
    // Answered from the failover periods gathered by all sessions' logs through the shared
    // detector.
    return failoverDetector.GetFailoverPeriods(serverId, start, end);
}

// ---- Removal ----

void CEventDispatcherCentre::RemoveAllDispatchers()
{
    // Both mapped and retired sessions are collected, and all shared state is cleared under the
    // locks, so no other call can find a session once deletion begins.
    QList<CEventDispatcher*> taken;
    {
        QMutexLocker lock(&mapMutex);
        taken = dispatchers.values();
        taken.append(retired);
        dispatchers.clear();
        retired.clear();
        QMutexLocker addressLock(&addressMutex);
        addressSources.clear();
        master = nullptr;
        // Emptied before the sessions go, so a BgLogIn on another thread
        // never reaches a deleted one.
        QMutexLocker bgLock(&bgLogInMutex);
        pendingBgLogIns.clear();
    }
    // Each session's handler and observer are taken off the shared detectors before it is deleted,
    // so neither detector keeps a pointer into a freed session. This runs after all locks are
    // released.
    for (CEventDispatcher* dispatcher : taken) {
        if (CEventFailoverHandler* handler = dispatcher->GetFailoverHandler())
            failoverDetector.RemoveHandler(handler);
        if (CDeviceManager* deviceManager = dispatcher->GetCDeviceManager())
            deviceManager->RemoveDeviceManagerObserver(&switchStreamDetector);
        delete dispatcher;
    }
}

CEventDispatcher* CEventDispatcherCentre::FindDispatcher(const QString& key)
{
    QMutexLocker lock(&mapMutex);
    return dispatchers.value(key);
}

CEventDispatcher* CEventDispatcherCentre::Master()
{
    QMutexLocker lock(&mapMutex);
    // The returned pointer stays valid after the lock is released, until RemoveAllDispatchers
    // deletes the sessions.
    return master;
}

int CEventDispatcherCentre::DispatcherCount()
{
    QMutexLocker lock(&mapMutex);
    return static_cast<int>(dispatchers.size());
}

// ---- Callbacks ----

void CEventDispatcherCentre::SuspendCallback(bool begin, void* context)
{
    // A session reports begin and end of a suspension; both are passed as-is to
    // suspendCounter.Change.
    if (CEventDispatcherCentre* centre = CentreOf(context))
        centre->suspendCounter.Change(begin);
}

bool CEventDispatcherCentre::FailoverLogCallback(quint64 recordingServerId, quint64 failoverServerId, int eventId,
                                                 time64_t time, void* context)
{
    CEventDispatcherCentre* centre = CentreOf(context);
    // A null context gives false; otherwise the detector's own answer is returned.
    return centre && centre->failoverDetector.ParseFailoverLog(recordingServerId, failoverServerId, eventId, time);
}

void CEventDispatcherCentre::FailoverServerListCallback(const XavoVorunManagementService::FailoverLogList& list,
                                                        void* context)
{
    if (CEventDispatcherCentre* centre = CentreOf(context))
        centre->failoverDetector.SetFailoverServers(list.item);
}

void CEventDispatcherCentre::FailoverPeriodCallback(quint64 serverId, quint64 deviceId, const QDate& day,
                                                    const QList<SRecordingLogEntry>& logs, void* context)
{
    if (CEventDispatcherCentre* centre = CentreOf(context))
        centre->failoverDetector.AddFailoverPeriod(serverId, deviceId, day, logs);
}

void CEventDispatcherCentre::FailoverResolver(std::vector<SFailoverSegment>& pieces, quint64 recordingServerId,
                                              quint64 deviceId, quint64 start, quint64 end, void* context)
{
    // Cleared first, so a null context returns no segments instead of leaving the caller's old
    // contents. The quint64 bounds are converted to time64_t for the detector.
    pieces.clear();
    if (CEventDispatcherCentre* centre = CentreOf(context))
        pieces = ResolveFailover(centre->failoverDetector, recordingServerId, deviceId, static_cast<time64_t>(start),
                                 static_cast<time64_t>(end));
}

void CEventDispatcherCentre::SwitchStreamResolver(std::vector<SFailoverPeriod>& pieces, quint64 serverId,
                                                  quint64 deviceId, time64_t start, time64_t end, void* context)
{
    // Same pattern as FailoverResolver, but answered from the switch-stream detector, which is fed
    // by the sessions' device managers and the default playback controller.
    pieces.clear();
    if (CEventDispatcherCentre* centre = CentreOf(context))
        pieces = ResolveSwitchStream(centre->switchStreamDetector, serverId, deviceId, start, end);
}
