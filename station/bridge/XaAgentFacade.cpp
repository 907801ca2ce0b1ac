/*
 * Adapts the agent library's event dispatcher to the station's client interface. Login settings
 * are stored in the dispatcher, and logging in and out is made synchronous by waiting on Qt
 * conditions that dispatcher signals answer. After a login the facade requests server lists and
 * reports its cameras in the login reply. The dispatcher lives on its own signal thread, and the
 * slots are connected directly, so they run on the emitting thread. Login and logout waits also
 * end when CancelLoginWaits changes the epoch they started with.
 */
#include "station/bridge/XaAgentFacade.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QString>

#include <algorithm>
#include <thread>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/api/IXaAgentCore.h"
#include "common/GridText.h"
#include "common/HeaderReaders.h"
#include "common/Logger.h"
#include "common/SocketHelper.h"
#include "common/SysUtils.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/TextSessionClient.h"
#include "station/command/IServerClientFactory.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace {

constexpr uint32_t kUtf8CodePage = 65001;
// Remote-info requests of a fresh login: per server the device list and the
// event-action items, then the camera associations and custom events.
constexpr int kRemoteDeviceList = 2;
constexpr int kRemoteEventActions = 19;
constexpr int kRemoteCameraAssociations = 5;
constexpr int kRemoteCustomEvents = 21;
constexpr int kRemoteMetadataPluginInfo = 27;
// Slices of the logout wait, which also ends when the dispatcher reports
// logged out without a signal.
constexpr int kLogoutSliceMs = 100;

Logger* FacadeLogger()
{
    // Looked up once; the function-local static is initialized safely on the first call from any
    // thread.
    static Logger* logger = LoggerMgr::Instance().GetLogger("XAAGENT_FACADE_LOGGER");
    return logger;
}

// Waits on `wait` (its mutex held) until `done` or the deadline.
template <typename Done>
bool WaitFor(QWaitCondition& wait, QMutex& mutex, int milliseconds, Done done)
{
    // One deadline covers the whole wait, so repeated wakeups do not extend it; done is checked
    // first, so a condition already true returns true even with 0 ms.
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Releases the mutex while waiting and retakes it before done is checked again.
        wait.wait(&mutex, deadline);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// CClientLogic

CClientLogic::CClientLogic(const std::string& logFolder) : CClientLogic(XaAgentBinding::GetCore(), logFolder) {}

// The core is null when the library or its export is missing; each member checks it before calling
// in.
CClientLogic::CClientLogic(IXaAgentCore* core, const std::string& logFolder) : m_core(core)
{
    // The library's logger cannot take other folders.
    if (m_core != nullptr && XaAgentBinding::IsPrintableAscii(logFolder))
        m_core->Initialize(logFolder);
}

CClientLogic::~CClientLogic()
{
    if (m_core != nullptr)
        m_core->ReleaseEventDispatcher(m_dispatcher);
}

IEventDispatcher* CClientLogic::GetEventDispatcher()
{
    // Created on first request and cached; with a null core this always yields null, and a
    // creation that leaves it null is tried again on the next call.
    if (m_dispatcher == nullptr && m_core != nullptr)
        m_core->CreateEventDispatcher(&m_dispatcher);
    return m_dispatcher;
}

// ---------------------------------------------------------------------------
// Set-up and teardown

CXaAgentFacde::CXaAgentFacde() : CXaAgentFacde(XaAgentBinding::GetCore()) {}

CXaAgentFacde::CXaAgentFacde(IXaAgentCore* core)
    : m_logic(core, SysUtils::CombinePath(SysUtils::GetAppDirectory(), "log\\"))
{
    m_signalThread.setObjectName("XaAgentSignals");
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    // Without a dispatcher the signal thread is never started, and the facade's dispatcher calls
    // return early.
    if (dispatcher == nullptr)
        return;
    // The dispatcher relays its sessions' signals through its own thread's
    // event loop: give it one that never blocks in a login wait.
    m_signalThread.start();
    dispatcher->moveToThread(&m_signalThread);
    const std::string root = SysUtils::CombinePath(SysUtils::GetAppDirectory(), "XaAgent\\");
    dispatcher->SetCacheFolder(0, QString::fromStdString(root), QStringLiteral("Emap/"));
    dispatcher->SetCacheFolder(1, QString::fromStdString(root), QStringLiteral("Cache/"));
}

CXaAgentFacde::~CXaAgentFacde()
{
    // Agent objects and clients go first, then the logout, while the signal thread still runs and
    // can relay the logout signals.
    ReleaseAgentObjects();
    CloseAllClients();
    Logout();
    // No relayed signal runs once the thread has ended; the dispatcher is
    // then released with the client logic.
    m_signalThread.quit();
    m_signalThread.wait();
    // Drops the direct connections made by LogInAndWait, so the dispatcher, released later with
    // m_logic, cannot call slots on this object.
    if (IEventDispatcher* dispatcher = m_logic.GetEventDispatcher())
        QObject::disconnect(dispatcher, nullptr, this, nullptr);
}

void CXaAgentFacde::SetPOSTransactionCallback(PosTransactionCallback callback, void* context)
{
    m_posCallback = callback;
    m_posContext = context;
}

IDeviceManager* CXaAgentFacde::DeviceManager()
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    return dispatcher != nullptr ? dispatcher->GetDeviceManager() : nullptr;
}

// ---------------------------------------------------------------------------
// IClient: login information and state

bool CXaAgentFacde::ReadLogInInfo(LogInInfo& info)
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    if (dispatcher == nullptr)
        return false;
    // Each field is written through its pointer; the caller's other fields stay as they were.
    dispatcher->GetLogInInfo(&info.address, &info.port, &info.user, &info.password, &info.extra, &info.identity);
    return true;
}

void CXaAgentFacde::WriteLogInInfo(const LogInInfo& info)
{
    if (IEventDispatcher* dispatcher = m_logic.GetEventDispatcher())
        dispatcher->SetLogInInfo(info.address, info.port, info.user, info.password, info.extra, info.identity,
                                 false, std::string(), false);
}

template <typename Value>
void CXaAgentFacde::UpdateLogInInfo(Value LogInInfo::*field, const Value& value)
{
    LogInInfo info;
    // Writes back only on a change, so an equal value costs no dispatcher write; with no
    // dispatcher nothing happens.
    if (ReadLogInInfo(info) && info.*field != value) {
        info.*field = value;
        WriteLogInInfo(info);
    }
}

void CXaAgentFacde::SetServerPort(int port)
{
    UpdateLogInInfo(&LogInInfo::port, port);
}

void CXaAgentFacde::SetServerAddress(const std::string& address)
{
    UpdateLogInInfo(&LogInInfo::address, address);
}

void CXaAgentFacde::SetUserName(const std::string& user)
{
    UpdateLogInInfo(&LogInInfo::user, user);
}

void CXaAgentFacde::SetPassword(const std::string& password)
{
    UpdateLogInInfo(&LogInInfo::password, password);
}

int CXaAgentFacde::GetConnectionStatus()
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    if (dispatcher == nullptr)
        return 4;
    // Station codes: logged out 1, logging in 2, logged in 3, logging out 0; 4 when there is no
    // dispatcher or the state is unknown.
    switch (dispatcher->GetLogInState()) {
    case IEventDispatcher::kLoggedOut:
        return 1;
    case IEventDispatcher::kLoggingIn:
        return 2;
    case IEventDispatcher::kLoggedIn:
        return 3;
    case IEventDispatcher::kLoggingOut:
        return 0;
    default:
        return 4;
    }
}

int CXaAgentFacde::GetServerPort()
{
    LogInInfo info;
    // 0 when there is no dispatcher to read from.
    return ReadLogInInfo(info) ? info.port : 0;
}

std::string CXaAgentFacde::GetServerAddress()
{
    LogInInfo info;
    return ReadLogInInfo(info) ? info.address : std::string();
}

std::string CXaAgentFacde::GetUserName()
{
    LogInInfo info;
    return ReadLogInInfo(info) ? info.user : std::string();
}

std::string CXaAgentFacde::GetPassword()
{
    LogInInfo info;
    return ReadLogInInfo(info) ? info.password : std::string();
}

// ---------------------------------------------------------------------------
// Login and logout

void CXaAgentFacde::ConnectAgentSignals()
{
    // Uses the current epoch, so a later CancelLoginWaits ends this wait.
    LogInAndWait(m_loginEpoch);
}

void CXaAgentFacde::LogInAndWait(uint64_t epoch)
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    if (dispatcher == nullptr)
        return;  // nothing would ever answer the wait
    // Held across LogIn: the answer flag is reset and later set under this mutex, so an answer
    // arriving between LogIn and the wait is not lost.
    QMutexLocker lock(&m_loginMutex);
    // Lets AnswerWait on this thread skip locking the non-recursive mutex it already holds during
    // LogIn.
    m_loginWaiter = std::this_thread::get_id();
    // Made once: repeated logins hear each signal once.
    const auto type = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    connect(dispatcher, &IEventDispatcher::LoggedIn, this, &CXaAgentFacde::OnLoggedIn, type);
    connect(dispatcher, &IEventDispatcher::LoggedOut, this, &CXaAgentFacde::OnLoggedOut, type);
    connect(dispatcher, &IEventDispatcher::ErrorOccurred, this, &CXaAgentFacde::OnErrorOccurred, type);
    connect(dispatcher, &IEventDispatcher::EventNotified, this, &CXaAgentFacde::OnEventReceived, type);
    connect(dispatcher, &IEventDispatcher::ChangeServerConnection, this, &CXaAgentFacde::OnChangeServerConnection,
            type);
    // The device manager's signals are connected only when there is a manager.
    if (IDeviceManager* manager = dispatcher->GetDeviceManager()) {
        connect(manager, &IDeviceManager::StartManualRecording, this, &CXaAgentFacde::OnStartManualRecording, type);
        connect(manager, &IDeviceManager::IOStateUpdated, this, &CXaAgentFacde::OnIOStateChanged, type);
    }
    LogInInfo info;
    // The dispatcher is known to exist here, so the read succeeds.
    ReadLogInInfo(info);
    SClientIdentity identity;
    identity.clientKind = SClientIdentity::kStation;
    identity.clientId = 0;
    // Reset before LogIn, so an answer to an earlier login does not end this wait.
    m_loginAnswered = false;
    LogStream(FacadeLogger()) << "login to " << info.address << ":" << info.port << " as " << info.user;
    dispatcher->LogIn(info.address, info.port, info.user, info.password, identity, -1, std::string(),
                      std::string(), false, std::string(), false, 0);
    // An error signal also counts as an answer, so a finished wait does not mean success; callers
    // check the login state afterwards.
    if (!WaitFor(m_loginWait, m_loginMutex, m_loginWaitMs,
                 [this, epoch] { return m_loginAnswered || CancelledSince(epoch); }))
        LogStream(FacadeLogger()) << "login to " << info.address << ":" << info.port << " not answered within "
                                  << m_loginWaitMs << " ms";
    else if (!m_loginAnswered)
        LogStream(FacadeLogger()) << "login to " << info.address << ":" << info.port
                                  << " no longer awaited (reset or stop); the agent may still finish it";
    // Cleared so later signals on this thread lock the mutex normally.
    m_loginWaiter = std::thread::id();
}

void CXaAgentFacde::RequestServerLists()
{
    IDeviceManager* manager = DeviceManager();
    IRemoteInfoGetter* getter = manager != nullptr ? manager->GetRemoteInfoGetter() : nullptr;
    if (getter == nullptr)
        return;
    std::vector<quint64> serverIds;
    // Recording servers that are not IAgent give no id and are skipped.
    for (IRecordingServerAgent* server : manager->GetRecordingServerAgents())
        if (auto* agent = dynamic_cast<IAgent*>(server))
            serverIds.push_back(agent->GetOriginalServerId());
    const QList<IMetadataServerAgent*> metadataServers = manager->GetMetadataServerAgents();
    for (IMetadataServerAgent* server : metadataServers)
        serverIds.push_back(server->GetOriginalServerId());
    for (IIVSServerAgent* server : manager->GetIVSServerAgents())
        serverIds.push_back(server->GetOriginalServerId());
    // A metadata server's device list keeps only the units of plug-ins the
    // server is known to support; without their list first, the units (and
    // so the point-of-sale sources) would appear only once the background
    // login has read it, some time after the login returned.
    if (!metadataServers.isEmpty())
        getter->GetRemoteInfo(kRemoteMetadataPluginInfo);
    // Two requests per server: for three servers, six requests, followed by the two lists for the
    // whole system.
    for (const quint64 id : serverIds) {
        getter->RequestRemoteInfo({kRemoteDeviceList, {}, id});
        getter->RequestRemoteInfo({kRemoteEventActions, {}, id});
    }
    getter->GetRemoteInfo(kRemoteCameraAssociations);
    getter->GetRemoteInfo(kRemoteCustomEvents);
}

bool CXaAgentFacde::CheckConnection()
{
    return CheckConnectionSince(m_loginEpoch);
}

bool CXaAgentFacde::CheckConnectionSince(uint64_t epoch)
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    if (dispatcher == nullptr)
        return false;
    // Already logged in: true at once, without a probe or a new login.
    if (dispatcher->GetLogInState() == IEventDispatcher::kLoggedIn)
        return true;
    if (CancelledSince(epoch))
        return false;
    LogInInfo info;
    ReadLogInInfo(info);
    CSocketHelper probe;
    // A TCP probe first, so an unreachable host fails quickly instead of holding a login wait for
    // m_loginWaitMs; a timeout of 0 uses the plain connect.
    const int timeout = m_connectTimeoutMs;
    const bool reachable = timeout == 0 ? probe.Connect(info.address, info.port)
                                        : probe.ConnectWithTimeout(info.address, info.port,
                                                                   static_cast<uint32_t>(timeout));
    if (!reachable) {
        LogStream(FacadeLogger()) << info.address << ":" << info.port << " not reachable";
        return false;
    }
    // The probe only tests reachability and is closed before the agent connects.
    probe.Close();
    dispatcher->SetBgLogInImmediate(true);
    LogInAndWait(epoch);
    // The lists are read only from a server that let the facade in.
    if (dispatcher->GetLogInState() == IEventDispatcher::kLoggedIn)
        RequestServerLists();
    // The result comes from the dispatcher's state, not from the wait's answer flag.
    return dispatcher->GetLogInState() == IEventDispatcher::kLoggedIn;
}

bool CXaAgentFacde::Logout()
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    // Nothing to wait for: true without calling LogOutAll.
    if (dispatcher == nullptr || dispatcher->GetLogInState() == IEventDispatcher::kLoggedOut)
        return true;
    // Taken before the lock; a cancel changes m_loginEpoch and ends the loop below.
    const uint64_t epoch = m_loginEpoch;
    QMutexLocker lock(&m_logoutMutex);
    m_logoutWaiter = std::this_thread::get_id();
    m_logoutAnswered = false;
    // A login still on its way holds the dispatcher until its server answers;
    // an ending station does not wait for that.
    const bool finishedLogin = dispatcher->GetLogInState() == IEventDispatcher::kLoggedIn;
    dispatcher->LogOutAll();
    // Unstopped: m_loginWaitMs. Stopped after a finished login: the smaller of m_loginWaitMs and
    // kStoppedLogoutWaitMs. Stopped during a login: 0, so the loop does not wait.
    int bound = m_loginWaitMs;
    if (m_loginsStopped)
        bound = finishedLogin ? std::min(bound, kStoppedLogoutWaitMs) : 0;
    const QDeadlineTimer deadline(bound);
    // Each check guards a way out: answer, logged-out state, deadline or cancel.
    while (!m_logoutAnswered && dispatcher->GetLogInState() != IEventDispatcher::kLoggedOut
           && !deadline.hasExpired() && m_loginEpoch == epoch)
        m_logoutWait.wait(&m_logoutMutex, QDeadlineTimer(std::min<qint64>(kLogoutSliceMs, deadline.remainingTime())));
    m_logoutWaiter = std::thread::id();
    // Logout is judged by the dispatcher's state, so an answer that left it logged in yields
    // false.
    return dispatcher->GetLogInState() == IEventDispatcher::kLoggedOut;
}

void CXaAgentFacde::CancelLoginWaits()
{
    // Incremented before the wakeups, so each woken waiter sees its epoch has changed.
    ++m_loginEpoch;
    // No answer flag is passed, so a cancelled waiter can tell the cancel from a real answer.
    AnswerWait(m_loginWaiter, m_loginMutex, nullptr, m_loginWait);
    AnswerWait(m_logoutWaiter, m_logoutMutex, nullptr, m_logoutWait);
}

void CXaAgentFacde::StopLogins()
{
    // Set before the cancel, so logouts from now on use the short bound.
    m_loginsStopped = true;
    CancelLoginWaits();
}

int CXaAgentFacde::Login(std::string url, std::string user, std::string password, std::string&, uint32_t&,
                         IXaspTextSession* textSession, XaspLoginRequest& request, XaspLoginV1Lists&,
                         XaspLoginReply& reply, bool)
{
    // The server slot logs its facade in with its text session: the POS text
    // of the facade's streams shows through it, as a direct server's does.
    // ForwardPOSTransaction takes the session as the text session client
    // itself, not as the interface the login is given.
    if (auto* session = dynamic_cast<CTextSessionClient*>(textSession))
        SetPOSTransactionCallback(&ForwardPOSTransaction, session);
    // On failure the request and reply are left untouched.
    if (!ConnectAs(url, user, password))
        return kXaspNoConnection;
    request.serverType = kAgentServerType;
    request.serverCodePage = kUtf8CodePage;
    FillCameraLists(reply);
    return kXaspResultOk;
}

bool CXaAgentFacde::ConnectAs(const std::string& url, const std::string& user, const std::string& password)
{
    std::string host;
    // Only the host comes from the URL; the port is always m_commandPort.
    GetUrlHost(url, host);
    SetServerPort(m_commandPort);
    SetServerAddress(host);
    SetUserName(user);
    SetPassword(password);
    // Taken before the check, so a cancel during it is noticed below.
    const uint64_t epoch = m_loginEpoch;
    if (CheckConnectionSince(epoch))
        return true;
    // A login no longer awaited goes on in the agent; logging it out would
    // wait for the same silent server.
    if (!CancelledSince(epoch))
        Logout();
    return false;
}

void CXaAgentFacde::ForEachCamera(const std::function<void(uint64_t serverId, ICameraAgent& camera)>& visit)
{
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return;
    for (IRecordingServerAgent* server : manager->GetRecordingServerAgents()) {
        auto* serverAgent = dynamic_cast<IAgent*>(server);
        // Servers that are not IAgent have no id here and are skipped, as are devices that are not
        // cameras.
        if (serverAgent == nullptr)
            continue;
        const quint64 serverId = serverAgent->GetOriginalServerId();
        for (IDeviceAgent* device : manager->GetDeviceAgentsOfServer(serverId))
            if (auto* camera = dynamic_cast<ICameraAgent*>(device))
                visit(serverId, *camera);
    }
}

void CXaAgentFacde::FillCameraLists(XaspLoginReply& reply)
{
    // Built once and reused for every camera id.
    const std::string key = KeyText();
    // Each camera appends one entry to every list, so the lists stay the same length and aligned
    // by index.
    ForEachCamera([&](uint64_t serverId, ICameraAgent& camera) {
        DeviceUniqueId id;
        id.Set(key, serverId, camera.GetDeviceId());
        reply.cameraIds.push_back(id);
        reply.cameraTypes.push_back(0);
        reply.names.push_back(camera.GetDisplayName().toStdString());
        reply.models.push_back(camera.GetInfoText1());
        reply.talkFlags.push_back(false);
        // The camera's PTZ heads.
        reply.ptzFlags.push_back(!camera.GetAssociationListE().isEmpty());
        reply.lensPositions.emplace_back();
        reply.lensDescriptions.emplace_back();
        reply.lensTypes.push_back(kLensTypeGeneric);
    });
}

// ---------------------------------------------------------------------------
// Slots

void CXaAgentFacde::AnswerWait(const std::atomic<std::thread::id>& waiter, QMutex& mutex, bool* answered,
                               QWaitCondition& wait)
{
    // A signal emitted inside LogIn or LogOutAll on the waiting thread finds
    // its wait's mutex already held by that thread.
    if (waiter == std::this_thread::get_id()) {
        if (answered != nullptr)
            *answered = true;
        wait.wakeAll();
        return;
    }
    // Taking the lock keeps the flag and the wakeup from falling between the waiter's check and
    // its wait.
    QMutexLocker lock(&mutex);
    if (answered != nullptr)
        *answered = true;
    wait.wakeAll();
}

void CXaAgentFacde::OnLoggedIn(std::string, int)
{
    // A login reported during a logout also ends that wait; Logout then returns false unless the
    // state has become logged out.
    AnswerWait(m_loginWaiter, m_loginMutex, &m_loginAnswered, m_loginWait);
    AnswerWait(m_logoutWaiter, m_logoutMutex, &m_logoutAnswered, m_logoutWait);
}

void CXaAgentFacde::OnLoggedOut(std::string, int)
{
    // Only the logout wait is answered; a waiting login goes on until its deadline, an error or a
    // cancel.
    AnswerWait(m_logoutWaiter, m_logoutMutex, &m_logoutAnswered, m_logoutWait);
}

void CXaAgentFacde::OnErrorOccurred(std::string address, int port, int code)
{
    LogStream(FacadeLogger()) << "agent error " << code << " for " << address << ":" << port;
    // An error ends the login wait as answered; callers then read the dispatcher's state to find
    // out how it ended.
    AnswerWait(m_loginWaiter, m_loginMutex, &m_loginAnswered, m_loginWait);
}
