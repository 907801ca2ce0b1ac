// CEventDispatcher: event sessions, server events and the reactions to them,
// and the address checks that open the event sessions of a server's
// recording and metadata servers.
#include "agent/session/EventDispatcher.h"

#include <QDate>
#include <QMutexLocker>
#include <QTime>

#include <dlfcn.h>

#include <cstring>
#include <iostream>
#include <list>
#include <sstream>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDIOAgent.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IIVSAgent.h"
#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IPTZAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/Time64.h"
#include "agent/core/Version.h"
#include "agent/devices/CameraAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentJQD.h"
#include "agent/servers/ServerAgent.h"
#include "agent/session/IPConfirm.h"
#include "agent/session/LoginStepRunner.h"
#include "agent/session/TimedActionWorker.h"

namespace {

// Status codes and event ids this file acts on.
constexpr int kLoginSuccess = 0x10001000;
// Used in HandleEventCallback: when a session's key no longer parses into host and port, a
// post-login request carries this code and the event itself is dropped.
constexpr int kLoginFailed = 0x10001001;
// Inclusive bounds: an event id from 8021 through 8100 may get its server id remapped through the
// matching IVS server agent before the event is queued.
constexpr int kFirstAnalyticsEvent = 8021;
constexpr int kLastAnalyticsEvent = 8100;
// HandleMovedEvent turns an event with this id into a copy with kServerListEvent, whose id list
// holds only the moved event's server id, and handles that copy as a modification.
constexpr int kMovedEvent = 3007;
constexpr int kServerListEvent = 6033;
// Re-emitted as LicenseEventNotified, but only while the management login state is logged in.
constexpr int kLicenseEvent = 4200;
// Stop modes of event-action items.
constexpr int kStopTimed = 1;
constexpr int kStopByPairedEvent = 2;
constexpr int kStopByUser = 3;

// A null library gives a null function without calling dlsym. Each caller tests the result, so a
// missing export makes the call fail instead of jumping through a null pointer.
template <typename Function>
Function EngineExport(void* library, const char* name)
{
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// Formats the pointer through a stream for log lines that name a session the tables no longer
// hold.
std::string PointerText(const void* pointer)
{
    std::ostringstream text;
    text << pointer;
    return text.str();
}

// A text of the engine, read up to its zero or the bound.
QString BoundedText(const char* text)
{
    // strnlen stops at the first zero or at kMaxEventTextBytes, whichever comes first. A buffer
    // with no zero inside the bound is therefore read for exactly that many bytes and then decoded
    // as UTF-8.
    if (text == nullptr)
        return {};
    return QString::fromUtf8(text, static_cast<qsizetype>(::strnlen(text, CEventDispatcher::kMaxEventTextBytes)));
}

// The same bound as BoundedText, applied to the texts of an id-list payload, which are kept as
// std::string.
std::string BoundedStdText(const char* text)
{
    if (text == nullptr)
        return {};
    return std::string(text, ::strnlen(text, CEventDispatcher::kMaxEventTextBytes));
}

// The six event ids that HandleVolumeEvent reports as VolumeAbnormalEventNotified. Every other id
// is ignored there.
bool IsVolumeEvent(int eventId)
{
    switch (eventId) {
    case 3002:
    case 3010:
    case 3012:
    case 3018:
    case 3110:
    case 3301:
        return true;
    default:
        return false;
    }
}

// Function-local statics are built on first use, and C++ makes that initialisation thread safe.
// Every dispatcher in the process shares this one mutex and the maker slot below.
QMutex& DeviceManagerMakerMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty until SetDeviceManagerMaker is called, so MakeDeviceManager falls back to a plain
// CDeviceManager.
CEventDispatcher::DeviceManagerMaker& DeviceManagerMakerSlot()
{
    static CEventDispatcher::DeviceManagerMaker maker;
    return maker;
}

} // namespace

// Affects only device managers made after this call. Managers that already exist keep whatever
// maker built them.
void CEventDispatcher::SetDeviceManagerMaker(DeviceManagerMaker maker)
{
    const QMutexLocker lock(&DeviceManagerMakerMutex());
    DeviceManagerMakerSlot() = std::move(maker);
}

CDeviceManager* CEventDispatcher::MakeDeviceManager()
{
    // The maker is copied under the mutex and called after it is released. A concurrent Set cannot
    // swap the function mid-call, and a maker that itself calls SetDeviceManagerMaker does not
    // block on the held mutex.
    DeviceManagerMaker maker;
    {
        const QMutexLocker lock(&DeviceManagerMakerMutex());
        maker = DeviceManagerMakerSlot();
    }
    return maker ? maker() : new CDeviceManager();
}

// ---- Event sessions ----

void CEventDispatcher::FillSessionRecord(SConnectSessionInfo& record, qulonglong serverId, int kind,
                                         const std::string& host, int hostPort)
{
    // Cleared first, so every field not set below starts from its cleared value.
    record.Clear();
    record.sessionId = sessionId;
    record.SetHostAddress(host);
    record.port = hostPort;
    // For JQD servers, both the original and the target id become the host server id reported by
    // the JQD recording agent. For other server types, or when no JQD agent is found, both stay
    // equal to serverId.
    quint64 target = serverId;
    if (serverType == kServerJQD && deviceManager != nullptr) {
        if (auto* jqd = dynamic_cast<CRecordingServerAgentJQD*>(deviceManager->GetRecordingServerAgent(serverId)))
            target = jqd->GetHostServerId();
    }
    record.originalServerId = target;
    record.targetServerId = target;
    record.SetUserName(user);
    record.SetPassword(password);
    record.connectKind = serverType;
    record.sessionType = kind;
    record.eventSessionSetting = identity.clientKind;
    // The 64-bit client id is split into two 32-bit halves, low half first. For example,
    // 0x0000000500000007 gives values[0] = 7 and values[1] = 5.
    record.eventSessionValues[0] = static_cast<uint32_t>(identity.clientId);
    record.eventSessionValues[1] = static_cast<uint32_t>(identity.clientId >> 32);
    record.eventSessionFlag = changePassword ? 1 : 0;
    // CopyText bounds each copy by both the field's size and kCredentialLimit.
    SConnectSessionInfo::CopyText(record.eventSessionText1, sizeof record.eventSessionText1, newPassword,
                                  SConnectSessionInfo::kCredentialLimit);
    SConnectSessionInfo::CopyText(record.eventSessionText2, sizeof record.eventSessionText2, extraLoginText,
                                  SConnectSessionInfo::kCredentialLimit);
    record.eventSessionFlag2 = isMaster ? 1 : 0;
}

// Returns true without opening anything when a session already exists under the same host:port
// key, so each key has at most one session. Returns false when stopping, when the create export is
// missing, when create returns null, or when Open fails.
bool CEventDispatcher::CreateEventSession(qulonglong serverId, int kind, const std::string& host, int hostPort)
{
    if (stop.load())
        return false;
    const QString key = MakeHttpAddress(host, hostPort);
    {
        // This lookup is made before any engine object exists, so a repeated request costs no
        // create call.
        const QMutexLocker lock(&sessionMutex);
        if (sessionByKey.contains(key))
            return true;
    }
    const auto create = EngineExport<CreateEventSessionFunction>(engineLibrary, kCreateEventSessionExport);
    if (create == nullptr)
        return false;
    IEngineEventSession* session = create();
    if (session == nullptr)
        return false;
    std::cout << "Create Event session. serverId:" << serverId << ", type:" << kind << ", sHostAddress:" << host
              << ", iHostPort:" << hostPort << std::flush;

    // The record and context go to the heap because the engine keeps them for as long as the
    // session lives. Both are handed to both callbacks, so a callback can find its dispatcher and
    // session. After a successful open they are owned through the tables, and ReleaseEventSession
    // frees them.
    auto* record = new SConnectSessionInfo();
    FillSessionRecord(*record, serverId, kind, host, hostPort);
    auto* context = new SSessionContext{this, session};
    // Two edition markers, matching the count of 2 passed to Open.
    const char* const editions[] = {EditionMarkerA(), EditionMarkerB()};

    // Held across Open and the inserts. A callback arriving from another thread during Open waits
    // in HandleEventCallback and then finds the session in the tables instead of treating it as
    // unknown.
    QMutexLocker lock(&sessionMutex);
    const int opened = session->Open(record, &CEventDispatcher::OnSessionEvent, context,
                                     &CEventDispatcher::OnSessionStatus, context, kEngineServerVersions,
                                     kEngineServerVersionCount, editions, 2);
    // A negative result from Open means failure. Zero or above means success.
    if (opened >= 0) {
        // The five tables are kept in step: a session is in all of them or in none.
        // ReleaseEventSession removes it from all five under the same mutex.
        sessionByKey.insert(key, session);
        keyBySession.insert(session, key);
        contextBySession.insert(session, context);
        serverIdBySession.insert(session, serverId);
        recordBySession.insert(session, record);
        lock.unlock();
        // Emitted without the mutex: a receiver called directly may look
        // the sessions up.
        emit ChangeServerConnection(serverId, IServerAgent::Connected);
        // The engine does not log in to Xaxp servers: the session counts as
        // logged in at once.
        if (serverType == kServerXaxp)
            OnSessionStatus(kLoginSuccess, context);
        // The same context passed to the engine is used for the synthesized login success, so
        // OnSessionStatus sees it as the engine's own report.
        return true;
    }
    lock.unlock();
    std::cout << "Create Event session Failed" << std::flush;
    // On failure the context and record were never entered into the tables, so they are freed
    // here. The engine's release takes the address of the session pointer.
    delete context;
    // The engine's object of a failed open is given back too.
    if (const auto release = EngineExport<ReleaseEventSessionFunction>(engineLibrary, kReleaseEventSessionExport))
        release(&session);
    delete record;
    return false;
}

// Returns false for a session not in the tables. It also returns false when the release export is
// missing, and in that case the session stays in all five tables.
bool CEventDispatcher::ReleaseEventSession(IEngineEventSession* session)
{
    QString key;
    qulonglong serverId = 0;
    SSessionContext* context = nullptr;
    SConnectSessionInfo* record = nullptr;
    const auto release = EngineExport<ReleaseEventSessionFunction>(engineLibrary, kReleaseEventSessionExport);
    {
        // Out of the tables first, under the mutex: from here on a callback
        // finds the session unknown and drops what it brings. The stop below
        // runs without the mutex, so a callback waiting for it cannot hold
        // the stop up.
        const QMutexLocker lock(&sessionMutex);
        if (!keyBySession.contains(session)) {
            std::cout << "Try to release a non-existing pSession:" << PointerText(session) << std::flush;
            return false;
        }
        key = keyBySession.value(session);
        std::cout << "Release Event session. HostInfo:" << key.toStdString() << std::flush;
        if (release == nullptr || session == nullptr)
            return false;
        // Values are copied out before removal, because they are still needed after the lock is
        // dropped: the server id for the signal, the context and record for freeing.
        serverId = serverIdBySession.value(session);
        context = contextBySession.value(session);
        record = recordBySession.value(session);
        sessionByKey.remove(key);
        keyBySession.remove(session);
        contextBySession.remove(session);
        serverIdBySession.remove(session);
        recordBySession.remove(session);
    }
    // Close runs before the context and record are freed, since the engine was handed both at
    // Open. Callbacks still arriving find the session gone from the tables and drop their data.
    session->Close();
    emit ChangeServerConnection(serverId, IServerAgent::NotConnected);
    delete context;
    release(&session);
    delete record;
    return true;
}

// The list is snapshotted under the mutex and each session is released without it, because
// ReleaseEventSession takes the mutex itself. A session removed in between is only logged as
// non-existing.
void CEventDispatcher::ReleaseAllEventSessions()
{
    QList<IEngineEventSession*> sessions;
    {
        const QMutexLocker lock(&sessionMutex);
        sessions = sessionByKey.values();
    }
    for (IEngineEventSession* session : sessions)
        ReleaseEventSession(session);
}

// Releases every session except the one keyed by the dispatcher's own address and port. With
// sessions for the own server and two recording servers, only the two recording sessions go.
void CEventDispatcher::ReleaseOtherEventSessions()
{
    const QString ownKey = MakeHttpAddress(address, port);
    QList<IEngineEventSession*> sessions;
    {
        const QMutexLocker lock(&sessionMutex);
        const bool ownExists = sessionByKey.contains(ownKey);
        for (auto it = sessionByKey.cbegin(); it != sessionByKey.cend(); ++it) {
            if (!ownExists || it.key() != ownKey)
                sessions.append(it.value());
        }
    }
    for (IEngineEventSession* session : sessions)
        ReleaseEventSession(session);
}

// Null when no session is open for that host and port.
IEngineEventSession* CEventDispatcher::FindSession(const std::string& host, int hostPort)
{
    const QMutexLocker lock(&sessionMutex);
    return sessionByKey.value(MakeHttpAddress(host, hostPort), nullptr);
}

// ---- Engine events ----

void CEventDispatcher::OnSessionEvent(int year, int month, int day, int hour, int minute, int second, int msec,
                                      int eventId, bool notify, int payloadKind, const void* payload, void* context)
{
    // The context is the SSessionContext handed to Open. A null context or null dispatcher drops
    // the event.
    auto* sessionContext = static_cast<SSessionContext*>(context);
    if (sessionContext == nullptr || sessionContext->dispatcher == nullptr)
        return;
    sessionContext->dispatcher->HandleEventCallback(year, month, day, hour, minute, second, msec, eventId, notify,
                                                    payloadKind, payload, sessionContext);
}

void CEventDispatcher::HandleEventCallback(int year, int month, int day, int hour, int minute, int second, int msec,
                                           int eventId, bool notify, int payloadKind, const void* payload,
                                           SSessionContext* context)
{
    // Each reason to drop the event is appended here. The event is queued only when no reason was
    // found; otherwise the reasons are logged with the ids and the event is discarded.
    std::string problems;
    SEventInfo event;
    {
        const QMutexLocker lock(&sessionMutex);
        // An unknown session has already been released, so whatever it brings is dropped.
        if (!keyBySession.contains(context->session)) {
            problems += "returned by session doesn't exist: " + PointerText(context->session) + "\n";
        } else {
            const QString key = keyBySession.value(context->session);
            if (!ParseHttpAddress(key, event.host, event.port)) {
                SPostLogInParam param;
                param.code = kLoginFailed;
                PushRequest(kRequestPostLogIn, QVariant::fromValue(param), nullptr, 0);
                problems += "returned by getting host detail fails: " + key.toStdString() + "\n";
            }
        }
    }
    // Events that arrive while management is logged out or logging out are logged and dropped.
    const int state = ManagementLoginState();
    if (state == kLoggedOut || state == kLoggingOut)
        problems += "returned by login state: " + std::to_string(state) + "\n";

    // The engine's date and time parts are read as UTC.
    event.time = QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
    event.eventId = eventId;

    // Finds the server agent by the session's own host and port. Without a device manager it
    // returns null, which the callers record as a problem.
    const auto serverAgentOfSession = [&]() -> IServerAgent* {
        return deviceManager != nullptr ? deviceManager->GetServerAgentByAddress(event.host, event.port) : nullptr;
    };
    const std::string where = event.host + ":" + std::to_string(event.port);
    switch (payloadKind) {
    // Text payload: the server id comes from the payload for 2.x servers and from the session's
    // agent for 1.x servers. Other server types leave the id unset. A nonzero source id is also
    // added to ids.
    case kEnginePayloadText: {
        const auto* text = static_cast<const SEngineEventText*>(payload);
        if (text == nullptr)
            break;
        event.description = BoundedText(text->text);
        if (serverType == kServerTwoX) {
            event.serverId = text->serverId;
        } else if (serverType == kServerOneX) {
            if (IServerAgent* agent = serverAgentOfSession())
                event.serverId = agent->GetDeviceId();
            else
                problems += "returned by no server agent was found (1.x): " + where + "\n";
        }
        event.sourceId = text->sourceId;
        if (event.sourceId != 0)
            event.ids.append(event.sourceId);
        break;
    }
    case kEnginePayloadIdList: {
        const auto* list = static_cast<const SEngineEventIdList*>(payload);
        if (list == nullptr)
            break;
        event.serverId = list->serverId;
        // Counts are clamped to the range 0 to kMaxEventListEntries, and null arrays are skipped.
        // A count of -3 reads nothing; a count above the limit reads only the limit.
        const int idCount = qBound(0, list->idCount, kMaxEventListEntries);
        for (int i = 0; list->ids != nullptr && i < idCount; ++i)
            event.ids.append(list->ids[i]);
        const int textCount = qBound(0, list->textCount, kMaxEventListEntries);
        for (int i = 0; list->texts != nullptr && i < textCount; ++i)
            event.texts.push_back(BoundedStdText(list->texts[i]));
        break;
    }
    case kEnginePayloadFailover: {
        const auto* failover = static_cast<const SEngineEventFailover*>(payload);
        if (failover == nullptr)
            break;
        // The payload's ids are stored crossed: the event's server id is secondId and
        // secondServerId is firstId. When the failover log callback exists and returns false, a
        // re-read of the failover log is queued with the event.
        event.serverId = failover->secondId;
        event.secondServerId = failover->firstId;
        if (failoverLogCallback != nullptr &&
            !failoverLogCallback(failover->firstId, failover->secondId, eventId, QDateTimeToTime64(event.time),
                                 callbackContext))
            PushRequest(kRequestReReadFailoverLog, QVariant::fromValue(event), nullptr, 0);
        break;
    }
    default:
        // For other payloads, both the server id and the source id become the device id of the
        // session's server agent.
        if (IServerAgent* agent = serverAgentOfSession()) {
            event.serverId = agent->GetDeviceId();
            event.sourceId = agent->GetDeviceId();
        } else {
            problems += "returned by server agent doesn't exist: " + where + "\n";
        }
        break;
    }

    if (deviceManager != nullptr && eventId >= kFirstAnalyticsEvent && eventId <= kLastAnalyticsEvent) {
        // Takes the first IVS agent that targets the event's server and whose original server
        // knows the source device. The loop stops at that agent even when it is not a CServerAgent
        // and nothing is remapped.
        for (IIVSServerAgent* ivs : deviceManager->GetIVSServerAgents()) {
            if (ivs == nullptr || ivs->GetTargetServerId() != event.serverId)
                continue;
            if (deviceManager->GetDeviceAgent(ivs->GetOriginalServerId(), event.sourceId) == nullptr)
                continue;
            if (auto* agent = dynamic_cast<CServerAgent*>(ivs))
                event.serverId = agent->MapEventSourceId(event.serverId);
            break;
        }
    }
    // For JQD servers, only the first recording agent's mapping is applied, after any IVS remap.
    if (serverType == kServerJQD && deviceManager != nullptr) {
        const QList<IRecordingServerAgent*> recording = deviceManager->GetRecordingServerAgents();
        if (!recording.isEmpty()) {
            if (auto* jqd = dynamic_cast<CRecordingServerAgentJQD*>(recording.first()))
                event.serverId = jqd->MapEventSourceId(event.serverId);
        }
    }

    // The source name is looked up after every remap, so it matches the final server and source
    // ids.
    if (CManagementServerAgent* management = ManagementAgent()) {
        QString name;
        management->GetEventSourceText(name, static_cast<quint32>(eventId), event.serverId, event.sourceId);
        event.sourceName = name;
    }
    event.notify = notify;

    // The event is handed to the request queue instead of being handled on the engine's callback
    // thread. HandleEvent runs later from there.
    if (problems.empty()) {
        PushRequest(kRequestHandleEvent, QVariant::fromValue(event), nullptr, 0);
        return;
    }
    std::cout << problems << ", serverID:" << event.serverId << ", sourceID:" << event.sourceId
              << ", eventID:" << eventId << std::flush;
}

// ---- Request 7 ----

void CEventDispatcher::HandleEvent(const SEventInfo& event)
{
    // Device state updates come first, then the handlers that depend on login, then the action
    // reactions, and finally the notification signal.
    const quint64 serverId = event.serverId;
    const quint64 sourceId = event.sourceId;
    CDeviceManager* manager = deviceManager;
    if (manager != nullptr) {
        // Paired ids set a flag true for the first id and false for the second. For example, 3202
        // sets recording on and 3203 sets it off; 3400 and 3502 set the digital IO state on, while
        // 3401 and 3503 set it off.
        switch (event.eventId) {
        case 3020:
            std::cout << event.description.toStdString() << std::flush;
            break;
        case 3202:
        case 3203:
            manager->SetCameraRecording(serverId, sourceId, event.eventId == 3202);
            break;
        case 3210:
        case 3211:
            manager->SetCameraManualRecording(serverId, sourceId, event.eventId == 3210);
            break;
        case 3225:
        case 3226:
            manager->SetCameraSecondStreamRecording(serverId, sourceId, event.eventId == 3225);
            break;
        case 3400:
        case 3502:
        case 3401:
        case 3503:
            manager->SetDigitalIOState(serverId, sourceId, event.eventId == 3400 || event.eventId == 3502);
            break;
        case 3600: {
            // Every camera, DIO, PTZ, metadata and IVS device of the unit gets a device-updated
            // signal. Separately, if the source itself is a camera, it is marked disconnected and
            // its connection status is emitted.
            if (IDeviceUnitAgent* unit = manager->GetDeviceUnitAgent(serverId, sourceId)) {
                std::vector<quint64> ids;
                for (ICameraAgent* agent : unit->GetCameraAgents())
                    ids.push_back(agent->GetDeviceId());
                for (IDIOAgent* agent : unit->GetDigitalIOAgents())
                    ids.push_back(agent->GetDeviceId());
                for (IPTZAgent* agent : unit->GetPTZAgents())
                    ids.push_back(agent->GetDeviceId());
                for (IMetadataAgent* agent : unit->GetMetadataAgents())
                    ids.push_back(agent->GetDeviceId());
                for (IIVSAgent* agent : unit->GetIVSAgents())
                    ids.push_back(agent->GetDeviceId());
                for (quint64 id : ids)
                    manager->EmitDeviceUpdated(id);
            }
            if (auto* camera = dynamic_cast<CCameraAgent*>(manager->GetDeviceAgent(serverId, sourceId))) {
                camera->SetConnected(false);
                manager->EmitUpdateDeviceConnectionStatus(serverId, sourceId, false);
            }
            break;
        }
        // Marks the source camera connected again and emits the new status. Sources that are not
        // cameras are ignored.
        case 3601:
            if (auto* camera = dynamic_cast<CCameraAgent*>(manager->GetDeviceAgent(serverId, sourceId))) {
                camera->SetConnected(true);
                manager->EmitUpdateDeviceConnectionStatus(serverId, sourceId, true);
            }
            break;
        case 3800:
        case 3801:
            manager->RequestPTZPatrolStatus(serverId, sourceId);
            break;
        case 3803:
            manager->RequestPTZPatrolSettings(serverId, sourceId);
            break;
        case 3804:
        case 3805:
            manager->UpdatePTZControlLockOwner(serverId, sourceId, event.eventId == 3804);
            break;
        case 3806:
            manager->StopPTZMoveOfDevice(serverId, sourceId);
            break;
        default:
            break;
        }
    }

    std::cout << "Event. serverID:" << serverId << ", sourceID:" << sourceId << ", eventID:" << event.eventId << std::flush;

    // The moved, modification, volume and license handlers run only while logged in.
    // EventReactions and the notification below run in any login state.
    if (ManagementLoginState() == kLoggedIn) {
        HandleMovedEvent(event);
        HandleModificationEvent(event, nullptr);
        HandleVolumeEvent(event);
        if (event.eventId == kLicenseEvent)
            emit LicenseEventNotified(event);
    }

    EventReactions(event);

    // Emitted only when the management agent confirms the event kind. 2.x agents are asked with
    // the server and source; other agents with the id alone. With no management agent, nothing is
    // emitted.
    if (event.notify) {
        bool hasKind = false;
        if (auto* twoX = dynamic_cast<CManagementServerAgentTwoX*>(ManagementAgent()))
            hasKind = twoX->HasDeviceEventKind(event.eventId, serverId, sourceId);
        else if (CManagementServerAgent* management = ManagementAgent())
            hasKind = management->HasDeviceEventKind(event.eventId);
        if (hasKind)
            emit EventNotified(event);
    }
}

void CEventDispatcher::HandleMovedEvent(const SEventInfo& event)
{
    if (event.eventId != kMovedEvent)
        return;
    // A copy is used so the caller's event is left unchanged; the copy's id list is replaced by
    // the single moved server id.
    SEventInfo serverList = event;
    serverList.eventId = kServerListEvent;
    serverList.ids = QList<qulonglong>{event.serverId};
    HandleModificationEvent(serverList, nullptr);
}

void CEventDispatcher::HandleVolumeEvent(const SEventInfo& event)
{
    if (!IsVolumeEvent(event.eventId))
        return;
    // The source name is read again from the management agent before the signal goes out.
    SEventInfo refreshed = event;
    if (CManagementServerAgent* management = ManagementAgent()) {
        QString name;
        management->GetEventSourceText(name, static_cast<quint32>(event.eventId), event.serverId, event.sourceId);
        refreshed.sourceName = name;
    }
    emit VolumeAbnormalEventNotified(refreshed);
}

// ---- Reactions ----

bool CEventDispatcher::ChoosePopupTargets(const CEventActionPairItem& item, QList<uint>& targets)
{
    // False when the item carries no popup parameter.
    const CVideoPopupActionParameter* parameter = xasession::PopupParameterOf(item);
    return parameter != nullptr && xasession::ChoosePopupTargets(identity, *parameter, targets);
}

QList<SDeviceIDItem> CEventDispatcher::BuildPopupDevices(const QList<SDeviceIDItem>& devices)
{
    return xasession::BuildPopupDevices(deviceManager, devices);
}

void CEventDispatcher::UpdateAlarmStates(quint64 serverId, quint64 sourceId, int eventKind, bool on)
{
    if (deviceManager != nullptr)
        deviceManager->UpdateAlarmStates(serverId, sourceId, eventKind, on);
}

void CEventDispatcher::EventReactions(const SEventInfo& event)
{
    // The manager's items are copied, so the loop below works on its own list.
    std::vector<CEventActionPairItem> items;
    if (deviceManager != nullptr) {
        if (const std::vector<CEventActionPairItem>* found =
                deviceManager->GetEventActionItems(event.serverId, event.sourceId))
            items = *found;
    }
    // Only events marked notify start actions. The paired-event stop at the end runs for every
    // event.
    if (event.notify) {
        for (const CEventActionPairItem& item : items) {
            if (item.GetEventKind() != event.eventId)
                continue;
            const int stopMode = item.GetStopMode();
            switch (item.GetActionType()) {
            case CEventActionPairItem::kActionAlarmState:
                // Timed alarm items are handed to the worker and never enter activeActions, so
                // StopActionsOfEvent never ends them.
                if (stopMode == kStopTimed) {
                    timedActionWorker->Schedule(item, event);
                    break;
                }
                if (stopMode == kStopByUser)
                    emit ManualCloseEventNotified(event);
                {
                    const QMutexLocker lock(&actionMutex);
                    activeActions.push_back(item);
                }
                // The item is recorded as active before the alarm state is switched on.
                UpdateAlarmStates(event.serverId, event.sourceId, item.GetEventKind(), true);
                break;
            case CEventActionPairItem::kActionAlertSound:
                if (stopMode == kStopTimed) {
                    timedActionWorker->Schedule(item, event);
                    break;
                }
                if (stopMode == kStopByUser)
                    emit ManualCloseEventNotified(event);
                {
                    const QMutexLocker lock(&actionMutex);
                    // The event is kept in alertEvents so a later stop can tell whether any alert
                    // remains. StartManualAlertSound is called for every such item.
                    alertEvents.push_back(event);
                    activeActions.push_back(item);
                }
                timedActionWorker->StartManualAlertSound();
                break;
            case CEventActionPairItem::kActionVideoPopup: {
                const CVideoPopupActionParameter* parameter = xasession::PopupParameterOf(item);
                if (parameter == nullptr)
                    break;
                CManagementServerAgent* management = ManagementAgent();
                // A matrix client counts only when the management agent knows its client id.
                // Popups are scheduled or emitted only for station clients and known matrix
                // clients.
                const bool matrixKnown = identity.clientKind == SClientIdentity::kMatrix && management != nullptr &&
                                         management->HasMatrix(identity.clientId);
                if (stopMode == kStopTimed) {
                    if (identity.clientKind == SClientIdentity::kStation || matrixKnown)
                        timedActionWorker->Schedule(item, event);
                    break;
                }
                if (stopMode == kStopByUser)
                    emit ManualCloseEventNotified(event);
                const QList<SDeviceIDItem> devices = BuildPopupDevices(parameter->GetDevices());
                QList<uint> targets;
                if ((identity.clientKind == SClientIdentity::kStation || matrixKnown) &&
                    xasession::ChoosePopupTargets(identity, *parameter, targets))
                    emit StartVideoPopup(event, targets, devices);
                // The popup item is recorded as active even when no popup was emitted, so a later
                // stop still finds it.
                const QMutexLocker lock(&actionMutex);
                activeActions.push_back(item);
                break;
            }
            default:
                break;
            }
        }
    }
    // When management pairs this event id with a set of ids, the by-paired-event actions of those
    // ids on the same server and source end.
    CManagementServerAgent* management = ManagementAgent();
    if (management != nullptr && management->HasEventCouple(event.eventId))
        StopActionsOfEvent(event, management->GetEventCouple(event.eventId), kStopByPairedEvent);
}

void CEventDispatcher::StopPopupByEvent(const CEventActionPairItem& item)
{
    QList<uint> targets;
    // The stop signal goes out only when targets can be chosen for the item.
    if (ChoosePopupTargets(item, targets))
        emit StopVideoPopupByEvent(item.GetServerId(), item.GetSourceId(), static_cast<uint>(item.GetEventKind()),
                                   targets);
}

void CEventDispatcher::RemoveAlertEvents(quint64 serverId, quint64 sourceId, const QSet<quint32>& eventIds)
{
    // Called with actionMutex held.
    if (alertEvents.empty())
        return;
    // Removes every alert of that server and source whose id is in the set, not only the alert of
    // the item being stopped.
    alertEvents.remove_if([&](const SEventInfo& alert) {
        return alert.serverId == serverId && alert.sourceId == sourceId &&
               eventIds.contains(static_cast<quint32>(alert.eventId));
    });
}

void CEventDispatcher::StopActionsOfEvent(const SEventInfo& event, const QSet<quint32>& eventIds, int stopMode)
{
    // A match needs the kind to be in the set, the same server and source, and exactly the given
    // stop mode. For example, CloseEvents passes kStopByUser, so timed and paired items of that
    // event stay.
    std::vector<CEventActionPairItem> ended;
    bool alertsLeft = true;
    bool alertEnded = false;
    {
        const QMutexLocker lock(&actionMutex);
        for (quint32 id : eventIds) {
            for (auto it = activeActions.begin(); it != activeActions.end();) {
                if (static_cast<quint32>(it->GetEventKind()) == id && it->GetServerId() == event.serverId &&
                    it->GetSourceId() == event.sourceId && it->GetStopMode() == stopMode) {
                    // alertsLeft is read after the removal. With alerts active for two sources,
                    // ending one leaves the list non-empty, so the sound continues.
                    if (it->GetActionType() == CEventActionPairItem::kActionAlertSound && !alertEvents.empty()) {
                        RemoveAlertEvents(event.serverId, event.sourceId, eventIds);
                        alertEnded = true;
                        alertsLeft = !alertEvents.empty();
                    }
                    ended.push_back(*it);
                    it = activeActions.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Signals go out with no lock held.
    for (const CEventActionPairItem& item : ended) {
        // Alarm items switch their alarm state off and popup items send the stop-popup signal.
        // Alert sound items end only through the check below.
        if (item.GetActionType() == CEventActionPairItem::kActionAlarmState)
            UpdateAlarmStates(item.GetServerId(), item.GetSourceId(), item.GetEventKind(), false);
        else if (item.GetActionType() == CEventActionPairItem::kActionVideoPopup)
            StopPopupByEvent(item);
    }
    if (alertEnded && !alertsLeft)
        timedActionWorker->EndManualAlertSound();
}

void CEventDispatcher::CloseEvents(const std::list<SEventInfo>& events)
{
    // Each event closes only its own id, and only among user-stopped actions.
    for (const SEventInfo& event : events)
        StopActionsOfEvent(event, QSet<quint32>{static_cast<quint32>(event.eventId)}, kStopByUser);
}

// ---- Address checks (requests 6 and 5) ----

void CEventDispatcher::StartIPConfirm()
{
    // Without a management agent or a device manager nothing happens, and no retry is scheduled.
    CManagementServerAgent* management = ManagementAgent();
    if (management == nullptr || deviceManager == nullptr)
        return;
    std::list<quint64> online;
    if (!management->GetOnlineServerStatus(online)) {
        // A server that is down or busy is asked again after the retry delay,
        // as every failed request is: asked at once, it would be called
        // thousands of times a second for as long as it stays down.
        ipConfirmHeldUntil = NowMs() + retryDelayMs.load();
        RetryRequest(kRequestStartIPConfirm, QVariant(0), nullptr);
        return;
    }
    ipConfirmHeldUntil = 0;
    // Only online servers the device manager knows are kept.
    std::vector<IServerAgent*> agents;
    for (quint64 id : online) {
        IServerAgent* agent = deviceManager->GetServerAgent(id);
        // Analytics servers answer no event queries.
        if (agent == nullptr || deviceManager->GetIVSServerAgent(id) != nullptr)
            continue;
        agents.push_back(agent);
    }
    // XaProtocol and Xaxp servers are not probed. Each kept server's own address is applied
    // directly as a LAN address.
    if (serverType == kServerXaProtocol || serverType == kServerXaxp) {
        for (IServerAgent* agent : agents) {
            SIPInfo info;
            info.host = agent->GetHostAddress();
            info.port = agent->GetPort();
            info.serverId = agent->GetOriginalServerId();
            info.mode = SIPInfo::kModeLan;
            info.serverType = serverType;
            PushRequest(kRequestApplyConfirmedAddress, QVariant::fromValue(info), nullptr, 0);
        }
        return;
    }
    // Other server types probe each server through the IP confirm manager, which reports back
    // through OnIPConfirmed. The stop flag is checked before each server, and a probe that cannot
    // be added reports that server as not connected.
    for (IServerAgent* agent : agents) {
        if (stop.load())
            break;
        const quint64 id = agent->GetDeviceId();
        if (!ipConfirmManager->AddIPConfirmForAgent(agent, 1000, user, password, static_cast<quint32>(sessionId),
                                                    this, &CEventDispatcher::OnIPConfirmed, serverType)) {
            std::cout << "AddIPConfirm failed, server id : " << id << std::flush;
            emit ChangeServerConnection(id, IServerAgent::NotConnected);
        }
    }
}

// The context is the dispatcher passed as this in StartIPConfirm. Unconfirmed results are dropped,
// and the mode falls back to LAN when the result has no thread.
void CEventDispatcher::OnIPConfirmed(SIPConfirmResult result)
{
    auto* dispatcher = static_cast<CEventDispatcher*>(result.context);
    if (!result.confirmed || dispatcher == nullptr)
        return;
    SIPInfo info;
    info.host = result.address;
    info.port = result.port;
    info.serverId = result.serverId;
    info.mode = result.thread != nullptr ? result.thread->GetKind() : SIPInfo::kModeLan;
    info.serverType = result.serverType;
    dispatcher->PushRequest(kRequestApplyConfirmedAddress, QVariant::fromValue(info), nullptr, 0);
}

// LAN addresses replace any existing session of the server. WAN addresses keep an existing session
// and stop here. Other modes go on, and CreateEventSession returns early if the key is already
// open.
void CEventDispatcher::ApplyConfirmedAddress(const SIPInfo& info)
{
    IEngineEventSession* existing = nullptr;
    {
        const QMutexLocker lock(&sessionMutex);
        for (auto it = serverIdBySession.cbegin(); it != serverIdBySession.cend(); ++it) {
            if (it.value() == info.serverId) {
                existing = it.key();
                break;
            }
        }
    }
    if (info.mode == SIPInfo::kModeLan) {
        if (existing != nullptr)
            ReleaseEventSession(existing);
    } else if (info.mode == SIPInfo::kModeWan && existing != nullptr) {
        return;
    }
    if (deviceManager == nullptr)
        return;
    // The session kind prefers recording over metadata, and uses management when the server is
    // neither.
    int kind = kSessionManagement;
    if (deviceManager->GetRecordingServerAgent(info.serverId) != nullptr)
        kind = kSessionRecording;
    else if (deviceManager->GetMetadataServerAgent(info.serverId) != nullptr)
        kind = kSessionMetadata;
    // The confirmed address is stored in the device manager before the session opens.
    deviceManager->SetConfirmedIP(info.host, info.port, info.serverId);
    CreateEventSession(info.serverId, kind, info.host, info.port);
    // For 1.x servers, one protocol step runs for this server after its session is created.
    if (serverType == kServerOneX) {
        CProtocolHandler runner(deviceManager);
        runner.ExecuteSingleStep(19, info.serverId);
    }
}
