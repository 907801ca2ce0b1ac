// The agent facade's events: agent events, manual recording and digital
// input changes and management-server connection changes become event
// records for the facade's event sink. Without a sink they only wake the
// login wait.
#include <QDate>
#include <QMutexLocker>
#include <QTime>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "common/GridText.h"
#include "common/Logger.h"
#include "station/bridge/XaAgentFacade.h"

namespace {

// The kind (high half of the source-kind value) of a digital input.
constexpr int kInputSourceKind = 10;

// Gives the local wall-clock time at which a record is received. For connection and
// manual-recording changes the same value also serves as the event time.
CFileDateTime LocalNow()
{
    CFileDateTime now;
    now.SetToLocalNow();
    return now;
}

// Builds the "address:port" text of an agent, the same form KeyText builds for the facade's own
// server, so event sources and camera identities share one key format.
std::string AgentKey(const IAgent& agent)
{
    return FormatHostPort(agent.GetHostAddress(), static_cast<unsigned>(agent.GetPort()));
}

} // namespace

// Maps an event id to a reported code and an on/off state. Ids outside the cases fall through to
// the two ranges below, or else to a value-initialised result.
AgentEventCode MapAgentEventCode(const SEventInfo& event, int sourceKind)
{
    const int id = event.eventId;
    switch (id) {
    case 3001:
        return {true, 100, true};
    case 3002:
        return {true, 104, true};
    case 3200:
        return {true, 0, true};
    case 3201:
        return {true, 0, false};
    case 3400:
        return {true, 200, true};
    // Both ids share one code: 201 when the source is a digital input (kind 10), otherwise 50. Id
    // 3600 is on and 3601 is off.
    case 3600:
    case 3601:
        return {true, sourceKind == kInputSourceKind ? 201 : 50, id == 3600};
    case 3902:
        return {true, 210, true};
    case 3903:
        return {true, 211, false};
    default:
        break;
    }
    // For example, id 8005 gives 218, so ids 8001 to 8010 land on codes 214 to 223, which
    // OnEventReceived raises and clears at once.
    if (id >= 8001 && id <= 8010)
        return {true, id - 7787, true};
    // For example, id 8021 gives 10021, so ids 8021 to 8099 land on 10021 to 10099, inside the
    // band whose source is looked up in the camera name table.
    if (id >= 8021 && id <= 8099)
        return {true, id + 2000, true};
    return {};
}

std::string CXaAgentFacde::KeyText()
{
    return FormatHostPort(GetServerAddress(), static_cast<unsigned>(GetServerPort()));
}

std::string CXaAgentFacde::OwnerKeyOf(IDeviceManager& manager, uint64_t serverId)
{
    auto* owner = dynamic_cast<IAgent*>(manager.GetOwningManagementServerAgent(serverId));
    return owner != nullptr ? AgentKey(*owner) : std::string();
}

// The waiting thread already holds m_loginMutex, so it wakes the condition directly instead of
// taking the mutex a second time.
void CXaAgentFacde::WakeLoginWaiter()
{
    // The waiting thread itself holds the wait's mutex.
    if (m_loginWaiter == std::this_thread::get_id()) {
        m_loginWait.wakeOne();
        return;
    }
    QMutexLocker lock(&m_loginMutex);
    m_loginWait.wakeOne();
}

void CXaAgentFacde::OnEventReceived(SEventInfo event)
{
    // Every event wakes the login wait, and it does so before the sink check, so the wait is woken
    // even when no sink is set.
    WakeLoginWaiter();
    IClientEventSink* sink = m_eventSink;
    if (sink == nullptr)
        return;
    IDeviceManager* manager = DeviceManager();
    IDeviceAgent* device = manager != nullptr ? manager->GetDeviceAgent(event.serverId, event.sourceId) : nullptr;
    // The source kind is 0 when the manager or the device cannot be found; MapAgentEventCode then
    // gives code 50, not 201, for ids 3600 and 3601.
    const int sourceKind = device != nullptr ? device->GetDeviceKind() : 0;
    const AgentEventCode mapped = MapAgentEventCode(event, sourceKind);
    // An unreported event still reaches the digital-input report below. A code-50 event from a
    // non-camera returns early and skips that report too.
    if (mapped.reported) {
        // Code 50 counts only for cameras.
        if (mapped.code == 50 && dynamic_cast<ICameraAgent*>(device) == nullptr)
            return;
        // No record is built without a management server agent, but the input-state report further
        // down does not need one.
        if (IManagementServerAgent* management = manager != nullptr ? manager->GetManagementServerAgent() : nullptr) {
            FacadeEventRecord record;
            record.eventCode = mapped.code;
            // Codes 10001 to 19999 (from ids 8021 to 8099) take their source from the camera name
            // table. Every other code uses the management server's key with the event's own server
            // and source ids.
            if (mapped.code >= 10001 && mapped.code <= 19999)
                record.source = LookupSourceName(event.serverId, event.sourceId);
            else if (auto* agent = dynamic_cast<IAgent*>(management))
                record.source.Set(AgentKey(*agent), event.serverId, event.sourceId);
            record.description = event.description.toStdString();
            const QDate date = event.time.date();
            const QTime time = event.time.time();
            // The event time is kept to whole seconds; milliseconds are dropped.
            record.eventTime.SetDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                         time.second());
            record.receptionTime = LocalNow();
            DebugTrace(743, 0, "OnEventReceived() bOn=%d.\n", mapped.on ? 1 : 0);
            // Codes 210 to 223 are momentary: EventOn is followed immediately by EventOff with the
            // same record. Code 211 maps to off, so it only gets EventOff.
            if (mapped.on) {
                sink->EventOn(record, 0, 0);
                if (mapped.code >= 210 && mapped.code <= 223)
                    sink->EventOff(record);
            } else {
                sink->EventOff(record);
            }
        }
    }
    // The input-state report is keyed by the login's address and port, not by the management
    // agent. Id 3600 reports the input as active.
    if (event.eventId == 3600 || event.eventId == 3601) {
        LogInInfo info;
        ReadLogInInfo(info);
        DeviceUniqueId input;
        input.Set(FormatHostPort(info.address, static_cast<unsigned>(info.port)), event.serverId, event.sourceId);
        sink->IOStateChanged(input, event.eventId == 3600);
    }
}

void CXaAgentFacde::OnChangeServerConnection(qulonglong serverId, IServerAgent::EConnectStatus status)
{
    IClientEventSink* sink = m_eventSink;
    IDeviceManager* manager = DeviceManager();
    if (sink == nullptr || manager == nullptr)
        return;
    // Only connection changes of a management server agent that the manager knows are reported.
    auto* agent = dynamic_cast<IAgent*>(manager->GetManagementServerAgentById(serverId));
    if (agent == nullptr)
        return;
    const std::string key = AgentKey(*agent);
    FacadeEventRecord record;
    record.eventCode = 400;
    record.receptionTime = LocalNow();
    record.eventTime = record.receptionTime;
    record.source.Set(key, 0, DeviceUniqueId::kNoDevice);
    // Every status other than NotConnected counts as connected, including any intermediate state.
    const bool connected = status != IServerAgent::NotConnected;
    // Losing the connection raises event 400, and any connected status clears it.
    if (!connected) {
        record.description = "Can not connect to server";
        sink->EventOn(record, 0, 0);
    } else {
        record.description = "Login ok";
        sink->EventOff(record);
    }
    // The key is passed both as the server's name and as its address.
    sink->ServerStatus(key, connected, key, agent->GetPort(), 0);
}

void CXaAgentFacde::OnStartManualRecording(qulonglong serverId, qulonglong deviceId, bool recording)
{
    WakeLoginWaiter();
    IClientEventSink* sink = m_eventSink;
    IDeviceManager* manager = DeviceManager();
    if (sink == nullptr || manager == nullptr)
        return;
    // An empty key means serverId has no owning management server, and the change is dropped.
    const std::string key = OwnerKeyOf(*manager, serverId);
    if (key.empty())
        return;
    FacadeEventRecord record;
    record.eventCode = recording ? 317 : 318;
    record.source.Set(key, serverId, deviceId);
    record.receptionTime = LocalNow();
    record.eventTime = record.receptionTime;
    if (recording)
        sink->EventOn(record, 0, 0);
    else
        sink->EventOff(record);
}

void CXaAgentFacde::OnIOStateChanged(qulonglong serverId, qulonglong deviceId, bool state)
{
    WakeLoginWaiter();
    IClientEventSink* sink = m_eventSink;
    IDeviceManager* manager = DeviceManager();
    if (sink == nullptr || manager == nullptr)
        return;
    const std::string key = OwnerKeyOf(*manager, serverId);
    if (key.empty())
        return;
    DeviceUniqueId device;
    device.Set(key, serverId, deviceId);
    sink->IOStateChanged(device, state);
}

// ---------------------------------------------------------------------------
// Camera name table

void CXaAgentFacde::BuildSourceNameTable()
{
    // Maps every associated source of each camera to that camera's identity. When two cameras list
    // the same source, the one visited later by ForEachCamera wins.
    const std::string key = KeyText();
    ForEachCamera([&](uint64_t, ICameraAgent& camera) {
        DeviceUniqueId identity;
        identity.Set(key, camera.GetOriginalServerId(), camera.GetDeviceId());
        for (const SDeviceIDItem& source : camera.GetAssociationListG())
            m_sourceNames[{source.serverId, source.deviceId}] = identity;
    });
}

DeviceUniqueId CXaAgentFacde::LookupSourceName(uint64_t serverId, uint64_t deviceId)
{
    QMutexLocker lock(&m_sourceNameLock);
    // The table is built once, on the first lookup, under m_sourceNameLock. Because
    // m_sourceNamesBuilt stays true, cameras added afterwards are not picked up.
    if (!m_sourceNamesBuilt) {
        m_sourceNamesBuilt = true;
        BuildSourceNameTable();
    }
    const auto found = m_sourceNames.find({serverId, deviceId});
    if (found != m_sourceNames.end())
        return found->second;
    // An unknown pair gives an identity with empty key text and zero ids.
    DeviceUniqueId empty;
    empty.Set("", 0, 0);
    return empty;
}
