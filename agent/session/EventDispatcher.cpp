// The session thread's object, its queue and run loop.
#include "agent/session/EventDispatcher.h"

#include <QDateTime>
#include <QMetaType>

#include <algorithm>
#include <iostream>
#include <limits>

#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/failover/FailoverPeriod.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/session/IPConfirm.h"
#include "agent/session/LoginStepRunner.h"

namespace {

// The two texts by which a server names its edition; also handed to the
// engine with every event session.
constexpr const char* kEditionMarkerA = "WGFWb3J1";  // 8 characters of base64
constexpr const char* kEditionMarkerB = "XaJQD20";   // 7 characters

} // namespace

// Builds the device manager before the export controller that takes it, registers the queued
// types, then starts the session thread.
CEventDispatcher::CEventDispatcher(IPlaybackControllerManager* manager, const char* protocolLibraryName)
    : playbackControllerManager(manager)
{
    deviceManager = MakeDeviceManager();
    ipConfirmManager = new CIPConfirmManager();
    exportController = new CExportController(deviceManager, SExportEngineFunctions::FromEngineLibrary());
    protocolLibrary = std::make_unique<COneXProtocolLibrary>(
        false, protocolLibraryName ? protocolLibraryName : "Vorun1XRPCProtocol");
    qRegisterMetaType<IServerAgent::EConnectStatus>();
    // Registered under its own name and the short "EConnectStatus" spelling, so signals declared
    // with either spelling can be queued across threads.
    qRegisterMetaType<IServerAgent::EConnectStatus>("EConnectStatus");
    qRegisterMetaType<QList<unsigned int>>();
    qRegisterMetaType<QList<SDeviceIDItem>>();
    qRegisterMetaType<SEventInfo>("SEventInfo");
    qRegisterMetaType<SLoginInfo>("SLoginInfo");
    qRegisterMetaType<SPostLogInParam>("SPostLogInParam");
    qRegisterMetaType<SIPInfo>("SIPInfo");
    qRegisterMetaType<std::string>("std::string");
    connect(this, &IEventDispatcher::ChangeServerConnection, deviceManager,
            &CDeviceManager::OnChangeServerConnection);
    failoverHandler = std::make_unique<CEventFailoverHandler>();
    failoverHandler->SetCallback(&CEventFailoverHandler::ForwardToDispatcher, this);
    start(QThread::InheritPriority);
    engineLibrary = GetClientEngineLibrary();
    timedActionWorker = new CTimedActionWorker(this, deviceManager);
    // Parented to the dispatcher, while the destructor still stops, waits for and deletes it
    // explicitly.
    timedActionWorker->setParent(this);
    timedActionWorker->start(QThread::InheritPriority);
}

CEventDispatcher::~CEventDispatcher()
{
    {
        // The stop flag is set and the loop woken under the queue lock, so run() cannot test the
        // flag and then sleep past the wake-up.
        QMutexLocker locker(&queueMutex);
        stop = true;
        queueCondition.wakeAll();
    }
    // Waits in 100 ms steps until run() has returned. On its way out, run() has released the
    // sessions and marked the agent logged out.
    while (!wait(100)) {
    }
    failoverHandler.reset();
    // Runs after the thread has ended, so nothing else touches the session data.
    ResetSession();
    // Deleted before the device manager it was made with.
    delete exportController;
    exportController = nullptr;
    // The worker holds the device manager pointer, so it is stopped and joined before that manager
    // is deleted.
    timedActionWorker->Stop();
    timedActionWorker->wait();
    delete timedActionWorker;
    timedActionWorker = nullptr;
    // The management agent's thread may still call into the device manager:
    // the device manager stops it as it goes.
    delete deviceManager;
    deviceManager = nullptr;
    delete ipConfirmManager;
    ipConfirmManager = nullptr;
    protocolLibrary.reset();
}

// ---- Queue ----

qint64 CEventDispatcher::NowMs() const
{
    // The test clock replaces the wall clock whenever one is set.
    if (clock)
        return clock();
    return QDateTime::currentMSecsSinceEpoch();
}

void CEventDispatcher::SetClock(DispatcherClock newClock)
{
    QMutexLocker locker(&queueMutex);
    clock = std::move(newClock);
}

void CEventDispatcher::SetRetryDelayMs(int ms)
{
    retryDelayMs = ms;
}

void CEventDispatcher::Wake()
{
    QMutexLocker locker(&queueMutex);
    queueCondition.wakeAll();
}

void CEventDispatcher::PushRequest(int type, QVariant value, CProtocolHandler* handler, int delayMs)
{
    SRequest request;
    request.type = type;
    request.value = std::move(value);
    request.handler = handler;
    QMutexLocker locker(&queueMutex);
    // The due time is taken under the lock with the queue's clock; e.g. now 1000 and delay 15000
    // give due 16000.
    request.dueTime = NowMs() + delayMs;
    std::cout << "Push Request, type = " << type << ", request size : " << pending.size() << std::flush;
    pending.push_back(std::move(request));
    // Counts each push. The counter drops only after Execute or in DropQueuedRequests, so
    // IsQueueIdle stays false while a request waits or runs.
    ++queuedOrRunning;
    queueCondition.wakeAll();
}

bool CEventDispatcher::IsQueueIdle()
{
    return queuedOrRunning.load() == 0;
}

bool CEventDispatcher::IsQueueWaiting()
{
    QMutexLocker locker(&queueMutex);
    // With the loop awake, a request may be about to run, so the queue is never reported as
    // waiting then.
    if (!loopWaiting)
        return false;
    const qint64 now = NowMs();
    for (const SRequest& request : pending) {
        if (request.dueTime <= now)
            return false;
    }
    return true;
}

void CEventDispatcher::RetryRequest(int type, QVariant value, CProtocolHandler* handler)
{
    // Retries are dropped once the management agent is logged out (or missing), so a failing step
    // stops repeating after logout.
    if (ManagementLoginState() == kLoggedOut)
        return;
    std::cout << "Retry Protocol: " << type << std::flush;
    // Address-check retries go through QueueIPConfirm so they merge with an already queued check.
    if (type == kRequestStartIPConfirm)
        QueueIPConfirm(retryDelayMs.load());
    else
        PushRequest(type, std::move(value), handler, retryDelayMs.load());
}

void CEventDispatcher::QueueIPConfirm(int delayMs)
{
    // While the server is down, every failed post-login run asks for the
    // checks again. Each ask run at once, or kept as a request of its own,
    // would add calls to a server that does not answer: after a failed read
    // the checks wait the retry delay whoever asks, and one request stands
    // for every ask. `working` belongs to this (the dispatcher's) thread;
    // `pending` is shared with the pushers.
    {
        QMutexLocker locker(&queueMutex);
        const qint64 now = NowMs();
        // E.g. now 1000, delay 0, held until 16000 gives due 16000. A queued check due at 20000 is
        // moved to 16000; one due at 5000 keeps 5000.
        const qint64 due = std::max(now + delayMs, ipConfirmHeldUntil);
        // `working` is searched too: it holds requests spliced out of `pending` but not yet run.
        for (std::list<SRequest>* queue : {&working, &pending}) {
            for (SRequest& request : *queue) {
                if (request.type == kRequestStartIPConfirm) {
                    request.dueTime = std::min(request.dueTime, due);
                    return;
                }
            }
        }
        // The push then uses the held time rather than the caller's delay.
        delayMs = static_cast<int>(due - now);
    }
    PushRequest(kRequestStartIPConfirm, QVariant(0), nullptr, delayMs);
}

void CEventDispatcher::RemoveHandler(CProtocolHandler* handler)
{
    {
        // LogOut stops the runners from the caller's thread under this lock.
        QMutexLocker locker(&queueMutex);
        // Taken out of the list before deletion, so ResetSession's swap-and-delete does not delete
        // it a second time.
        runningHandlers.removeAll(handler);
    }
    delete handler;
}

int CEventDispatcher::PendingRequestCount()
{
    QMutexLocker locker(&queueMutex);
    return static_cast<int>(pending.size());
}

void CEventDispatcher::run()
{
    while (!stop) {
        {
            QMutexLocker locker(&queueMutex);
            // Limits the address-check nap to one per outer pass. After it, the loop breaks out to
            // reap finished check threads.
            bool first = true;
            while (!stop) {
                // Sleep until the earliest pending request is due, or until a
                // push wakes the loop; a short nap while address checks run.
                qint64 earliest = std::numeric_limits<qint64>::max();
                for (const SRequest& request : pending)
                    earliest = std::min(earliest, request.dueTime);
                const qint64 now = NowMs();
                // Something is due: stop sleeping and hand the whole queue over.
                if (earliest <= now)
                    break;
                // Tests read loopWaiting (IsQueueWaiting) to tell that what
                // was due has run.
                if (!ipConfirmManager->IsIdle()) {
                    if (!first)
                        break;
                    loopWaiting = true;
                    queueCondition.wait(&queueMutex, kConfirmPollMs);
                    loopWaiting = false;
                    first = false;
                    continue;
                }
                loopWaiting = true;
                if (earliest == std::numeric_limits<qint64>::max())
                    queueCondition.wait(&queueMutex);
                else
                    queueCondition.wait(&queueMutex, static_cast<unsigned long>(std::min<qint64>(earliest - now, 60000)));
                loopWaiting = false;
                first = false;
            }
            // Moves every pending request, due or not, to the thread-local list. The requests are
            // then run without holding the lock, so pushers are not blocked while Execute works.
            working.splice(working.end(), pending);
        }
        while (!working.empty() && !stop) {
            SRequest request = std::move(working.front());
            working.pop_front();
            // A request that is not yet due goes back to `pending` under the lock. The counter is
            // unchanged because it is still queued.
            if (NowMs() < request.dueTime) {
                QMutexLocker locker(&queueMutex);
                // Prints the pushed-back line only the first time for each request.
                if (!request.reportedBack) {
                    std::cout << "Push Request back, type = " << request.type
                              << ", request size : " << pending.size() << std::flush;
                    request.reportedBack = true;
                }
                pending.push_back(std::move(request));
                continue;
            }
            std::cout << "Consume Request, type = " << request.type
                      << ", Handling request size : " << working.size() << std::flush;
            Execute(request);
            // Decremented only after Execute returns, so a running request still counts as busy.
            --queuedOrRunning;
        }
        ipConfirmManager->ReapFinishedThreads();
    }
    // After stop: ends the address checks, releases every event session and marks the agent logged
    // out.
    StopIPConfirm();
    ReleaseAllEventSessions();
    if (CManagementServerAgent* agent = ManagementAgent())
        agent->SetLoginState(kLoggedOut);
}

void CEventDispatcher::Execute(const SRequest& request)
{
    switch (request.type) {
    case kRequestLogIn:
        DoLogIn(request.value.value<SLoginInfo>());
        break;
    case kRequestPostLogIn:
        DoPostLogIn(request.value.value<SPostLogInParam>());
        break;
    case kRequestBgLogIn:
        DoBgLogIn(request.handler);
        break;
    case kRequestLogOut:
        DoLogOut();
        break;
    case kRequestApplyConfirmedAddress:
        ApplyConfirmedAddress(request.value.value<SIPInfo>());
        break;
    case kRequestStartIPConfirm:
        StartIPConfirm();
        break;
    case kRequestHandleEvent:
        HandleEvent(request.value.value<SEventInfo>());
        break;
    case kRequestSessionStatus:
        OnEventSessionStatus(request.value.value<SEventInfo>(),
                             static_cast<int>(reinterpret_cast<quintptr>(request.handler)));
        break;
    case kRequestReReadFailoverLog:
        ReReadFailoverLog(request.value.value<SEventInfo>(), request.handler);
        break;
    case kRequestReLogIn:
        DoReLogIn(request.value.value<SPostLogInParam>());
        break;
    case kRequestReleaseOtherSessions:
        StopIPConfirm();
        ReleaseOtherEventSessions();
        break;
    case kRequestModificationEvent:
        HandleModificationEvent(request.value.value<SEventInfo>(), request.handler);
        break;
    // Unknown types, including the unused 12, are consumed without effect.
    default:
        break;
    }
}

void CEventDispatcher::DropQueuedRequests()
{
    QMutexLocker locker(&queueMutex);
    // The counter is reduced by exactly the number of requests dropped, keeping IsQueueIdle
    // consistent.
    queuedOrRunning -= static_cast<int>(working.size() + pending.size());
    working.clear();
    pending.clear();
}

void CEventDispatcher::ResetSession()
{
    sessionId = 0;
    ipConfirmHeldUntil = 0;
    std::fill(std::begin(sessionTextA), std::end(sessionTextA), '\0');
    std::fill(std::begin(sessionTextB), std::end(sessionTextB), '\0');
    address.clear();
    port = 0;
    user.clear();
    password.clear();
    StopIPConfirm();
    ReleaseAllEventSessions();
    QList<CProtocolHandler*> runners;
    {
        QMutexLocker locker(&queueMutex);
        // The runners are swapped out under the lock and deleted after it is released.
        runners.swap(runningHandlers);
    }
    qDeleteAll(runners);
    // The suspend callback brackets the worker and device manager clears (true before, false
    // after), so failover detection is suspended around server removals.
    if (suspendCallback)
        suspendCallback(true, callbackContext);
    if (timedActionWorker)
        timedActionWorker->Clear();
    deviceManager->Clear();
    if (suspendCallback)
        suspendCallback(false, callbackContext);
    alertEvents.clear();
}

CManagementServerAgent* CEventDispatcher::ManagementAgent() const
{
    // Null when there is no device manager, or when its management agent is not a
    // CManagementServerAgent.
    return deviceManager ? dynamic_cast<CManagementServerAgent*>(deviceManager->GetManagementServerAgent())
                         : nullptr;
}

int CEventDispatcher::ManagementLoginState() const
{
    CManagementServerAgent* agent = ManagementAgent();
    // A missing agent counts as logged out.
    return agent ? agent->GetLoginState() : kLoggedOut;
}

// ---- Accessors ----

void CEventDispatcher::SetEventReactionEnabled(bool enabled)
{
    reactionsEnabled = enabled;
}

// The flag is ignored.
void CEventDispatcher::SetBgLogInImmediate(bool) {}

int CEventDispatcher::GetLogInState()
{
    return ManagementLoginState();
}

void CEventDispatcher::GetMasterSessionValue(qint64* value, bool* isSet)
{
    if (value)
        *value = sessionValue;
    if (isSet)
        *isSet = sessionValueSet;
}

void CEventDispatcher::GetMasterSessionFlag(bool* flag, qint64* value)
{
    if (flag)
        *flag = sessionFlag;
    if (value)
        *value = static_cast<qint64>(static_cast<quint32>(sessionInt));
}

IDeviceManager* CEventDispatcher::GetDeviceManager()
{
    return deviceManager;
}

IPlaybackControllerManager* CEventDispatcher::GetPlaybackControllerManager(int)
{
    return playbackControllerManager;
}

IExportController* CEventDispatcher::GetExportController(qulonglong)
{
    return exportController;
}

IAudioEncoder* CEventDispatcher::GetAudioEncoder()
{
    return nullptr;
}

// Returns an empty list whatever the arguments.
std::vector<SFailoverPeriod> CEventDispatcher::GetFailoverPeriods(qulonglong, time64_t, time64_t)
{
    return {};
}

void CEventDispatcher::SetCacheFolder(int kind, const QString& root, const QString& sub)
{
    // Keeps one pair per kind; a repeated kind replaces the earlier pair.
    cacheFolders[kind] = qMakePair(root, sub);
}

void CEventDispatcher::SetCacheFolderName(const QString& name)
{
    cacheFolderName = name;
}

void CEventDispatcher::SetFailoverCallbacks(DispatcherSuspendCallback suspend,
                                            DispatcherFailoverLogCallback failoverLog, void* context)
{
    suspendCallback = suspend;
    failoverLogCallback = failoverLog;
    callbackContext = context;
}

void CEventDispatcher::SetLogInInfo(const std::string& newAddress, int newPort, const std::string& newUser,
                                    const std::string& newPassword_, const std::string& newExtraLoginText,
                                    SClientIdentity newIdentity, bool newChangePassword,
                                    const std::string& newNewPassword, bool newIsMaster)
{
    address = newAddress;
    port = newPort;
    user = newUser;
    password = newPassword_;
    extraLoginText = newExtraLoginText;
    identity = newIdentity;
    changePassword = newChangePassword;
    newPassword = newNewPassword;
    isMaster = newIsMaster;
    if (timedActionWorker)
        timedActionWorker->SetIdentity(newIdentity);
}

void CEventDispatcher::GetLogInInfo(std::string* outAddress, int* outPort, std::string* outUser,
                                    std::string* outPassword, std::string* outExtraLoginText,
                                    SClientIdentity* outIdentity)
{
    if (outAddress)
        *outAddress = address;
    if (outPort)
        *outPort = port;
    if (outUser)
        *outUser = user;
    if (outPassword)
        *outPassword = password;
    if (outExtraLoginText)
        *outExtraLoginText = extraLoginText;
    if (outIdentity)
        *outIdentity = identity;
}

const char* CEventDispatcher::EditionMarkerA()
{
    return kEditionMarkerA;
}

const char* CEventDispatcher::EditionMarkerB()
{
    return kEditionMarkerB;
}

int CEventDispatcher::ClassifyEditionText(const char* text)
{
    // Null or unmatched text gives -1. Only exact whole-string matches count; the results 1 and 3
    // equal kServerTwoX and kServerJQD.
    if (!text)
        return -1;
    if (std::string_view(text) == kEditionMarkerA)
        return 1;
    if (std::string_view(text) == kEditionMarkerB)
        return 3;
    return -1;
}

bool CEventDispatcher::IsSafePathComponent(const QString& text)
{
    // Rejects ".." anywhere in the text, so "a..b" fails too, as does an empty text.
    if (text.isEmpty() || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) ||
        text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text) {
        // Control characters such as tab or line feed also make the component unsafe.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
