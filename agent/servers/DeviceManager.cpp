// CDeviceManager: construction, the interface's lookups, the observers, the
// access checks and the log-cache settings.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include "agent/api/IRecordingServerAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/servers/RecordingServerAgent.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"

// The log cache is built with the given clock. Its two log-request signals are wired with direct
// connections, so OnGetRecordingLogs and OnGetEventLogs run on whichever thread the cache emits
// from, before the emit returns, whatever thread this object lives on.
CDeviceManager::CDeviceManager(std::shared_ptr<ILogCacheClock> clock, QObject* parent)
    : IDeviceManager(parent), m_logCache(std::move(clock))
{
    connect(&m_logCache, &CLogDataCache::GetRecordingLogs, this, &CDeviceManager::OnGetRecordingLogs,
            Qt::DirectConnection);
    connect(&m_logCache, &CLogDataCache::GetEventLogs, this, &CDeviceManager::OnGetEventLogs,
            Qt::DirectConnection);
}

CDeviceManager::~CDeviceManager()
{
    // The cache is stopped before anything is torn down, because its signals reach this object's
    // slots directly and could otherwise arrive while the tables are being emptied.
    m_logCache.Stop();
    // The management agent goes first: its thread may still be pushing a
    // list into the tree, which must land before the tree is deleted, not
    // after.
    TakeManagementAgent().reset();
    // Clear runs last, after the management agent is already gone, so it only has the server
    // agents, units, channels and wrappers left to delete.
    Clear();
}

// ---- Server agents ----

QList<IServerAgent*> CDeviceManager::GetServerAgentsOf(quint64 managementId)
{
    // The result is empty unless `managementId` names the current management agent. Otherwise it
    // is the full list from GetAllServerAgents, which takes the same recursive lock again on this
    // thread.
    QMutexLocker locker(&m_tableLock);
    if (!m_managementAgent || m_managementAgent->GetDeviceId() != managementId)
        return {};
    return GetAllServerAgents();
}

// The list starts with the management agent, followed by the recording, metadata and analytics
// server agents. Within each kind the order is the QHash iteration order. With no management agent
// the result is empty, even if the server tables still hold agents.
QList<IServerAgent*> CDeviceManager::GetAllServerAgents()
{
    QMutexLocker locker(&m_tableLock);
    QList<IServerAgent*> agents;
    if (!m_managementAgent)
        return agents;
    agents.append(m_managementAgent.get());
    for (CRecordingServerAgent* agent : std::as_const(m_recordingServers))
        agents.append(agent);
    for (CServerAgent* agent : std::as_const(m_metadataServers))
        agents.append(agent);
    for (CServerAgent* agent : std::as_const(m_ivsServers))
        agents.append(agent);
    return agents;
}

QList<IRecordingServerAgent*> CDeviceManager::GetRecordingServerAgentsOf(quint64 managementId)
{
    QMutexLocker locker(&m_tableLock);
    if (!m_managementAgent || m_managementAgent->GetDeviceId() != managementId)
        return {};
    return GetRecordingServerAgents();
}

QList<IRecordingServerAgent*> CDeviceManager::GetRecordingServerAgents()
{
    QMutexLocker locker(&m_tableLock);
    QList<IRecordingServerAgent*> agents;
    for (CRecordingServerAgent* agent : std::as_const(m_recordingServers))
        agents.append(agent);
    return agents;
}

QList<IMetadataServerAgent*> CDeviceManager::GetMetadataServerAgentsOf(quint64 managementId)
{
    QMutexLocker locker(&m_tableLock);
    if (!m_managementAgent || m_managementAgent->GetDeviceId() != managementId)
        return {};
    return GetMetadataServerAgents();
}

// Metadata server agents for which MetadataView yields null are left out, so this list can be
// shorter than m_metadataServers.
QList<IMetadataServerAgent*> CDeviceManager::GetMetadataServerAgents()
{
    QMutexLocker locker(&m_tableLock);
    QList<IMetadataServerAgent*> agents;
    for (CServerAgent* agent : std::as_const(m_metadataServers)) {
        if (IMetadataServerAgent* view = MetadataView(agent))
            agents.append(view);
    }
    return agents;
}

QList<IIVSServerAgent*> CDeviceManager::GetIVSServerAgentsOf(quint64 managementId)
{
    QMutexLocker locker(&m_tableLock);
    if (!m_managementAgent || m_managementAgent->GetDeviceId() != managementId)
        return {};
    return GetIVSServerAgents();
}

QList<IIVSServerAgent*> CDeviceManager::GetIVSServerAgents()
{
    QMutexLocker locker(&m_tableLock);
    QList<IIVSServerAgent*> agents;
    for (CServerAgent* agent : std::as_const(m_ivsServers)) {
        if (IIVSServerAgent* view = IVSView(agent))
            agents.append(view);
    }
    return agents;
}

QList<IServerAgent*> CDeviceManager::GetManagementServerAgents()
{
    QMutexLocker locker(&m_tableLock);
    if (!m_managementAgent)
        return {};
    return {m_managementAgent.get()};
}

// The tables are searched in a fixed order: recording, metadata, analytics, then the management
// agent. If an id were in more than one table, the earliest table's agent would be returned.
// Metadata and analytics agents come back as their CServerAgent base, not through their views.
CServerAgent* CDeviceManager::FindServerAgent(quint64 serverId) const
{
    QMutexLocker locker(&m_tableLock);
    if (CRecordingServerAgent* agent = m_recordingServers.value(serverId))
        return agent;
    if (CServerAgent* agent = m_metadataServers.value(serverId))
        return agent;
    if (CServerAgent* agent = m_ivsServers.value(serverId))
        return agent;
    if (m_managementAgent && m_managementAgent->GetDeviceId() == serverId)
        return m_managementAgent.get();
    return nullptr;
}

IServerAgent* CDeviceManager::GetServerAgent(quint64 serverId)
{
    return FindServerAgent(serverId);
}

namespace {

// A null agent never matches. The host must equal the agent's host address string exactly; no name
// resolution or normalisation is done.
template <typename Agent>
bool HasAddress(const Agent* agent, const std::string& host, int port)
{
    return agent && agent->GetHostAddress() == host && agent->GetPort() == port;
}

} // namespace

// Recording agents are tried first. The dynamic_cast turns the interface pointer back into the
// concrete agent so that it can be returned as an IServerAgent. Metadata and analytics agents
// match only when they have a view. The management agent is tried last, so if it shares an address
// with another agent, the other agent is returned.
IServerAgent* CDeviceManager::GetServerAgentByAddress(const std::string& host, int port)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* agent = dynamic_cast<CRecordingServerAgent*>(GetRecordingServerAgentByAddress(host, port)))
        return agent;
    for (CServerAgent* agent : std::as_const(m_metadataServers)) {
        if (MetadataView(agent) && HasAddress(agent, host, port))
            return agent;
    }
    for (CServerAgent* agent : std::as_const(m_ivsServers)) {
        if (IVSView(agent) && HasAddress(agent, host, port))
            return agent;
    }
    return GetManagementServerAgentByAddress(host, port);
}

IRecordingServerAgent* CDeviceManager::GetRecordingServerAgent(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    return m_recordingServers.value(serverId);
}

IRecordingServerAgent* CDeviceManager::GetRecordingServerAgentByAddress(const std::string& host, int port)
{
    QMutexLocker locker(&m_tableLock);
    for (CRecordingServerAgent* agent : std::as_const(m_recordingServers)) {
        if (HasAddress(agent, host, port))
            return agent;
    }
    return nullptr;
}

IMetadataServerAgent* CDeviceManager::GetMetadataServerAgent(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    return MetadataView(m_metadataServers.value(serverId));
}

IMetadataServerAgent* CDeviceManager::GetMetadataServerAgentByAddress(const std::string& host, int port)
{
    QMutexLocker locker(&m_tableLock);
    for (CServerAgent* agent : std::as_const(m_metadataServers)) {
        IMetadataServerAgent* view = MetadataView(agent);
        if (view && HasAddress(agent, host, port))
            return view;
    }
    return nullptr;
}

IIVSServerAgent* CDeviceManager::GetIVSServerAgent(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    return IVSView(m_ivsServers.value(serverId));
}

IIVSServerAgent* CDeviceManager::GetIVSServerAgentByAddress(const std::string& host, int port)
{
    QMutexLocker locker(&m_tableLock);
    for (CServerAgent* agent : std::as_const(m_ivsServers)) {
        IIVSServerAgent* view = IVSView(agent);
        if (view && HasAddress(agent, host, port))
            return view;
    }
    return nullptr;
}

IManagementServerAgent* CDeviceManager::GetManagementServerAgentById(quint64 id)
{
    QMutexLocker locker(&m_tableLock);
    if (m_managementAgent && m_managementAgent->GetDeviceId() == id)
        return m_managementAgent.get();
    return nullptr;
}

IServerAgent* CDeviceManager::GetManagementServerAgentByAddress(const std::string& host, int port)
{
    QMutexLocker locker(&m_tableLock);
    if (HasAddress(m_managementAgent.get(), host, port))
        return m_managementAgent.get();
    return nullptr;
}

// Any id found in the recording, metadata or analytics tables maps to the single management agent.
// The management agent's own id, and unknown ids, give null.
IManagementServerAgent* CDeviceManager::GetOwningManagementServerAgent(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    if (m_recordingServers.contains(serverId) || m_metadataServers.contains(serverId) ||
        m_ivsServers.contains(serverId))
        return m_managementAgent.get();
    return nullptr;
}

IManagementServerAgent* CDeviceManager::GetManagementServerAgent()
{
    QMutexLocker locker(&m_tableLock);
    return m_managementAgent.get();
}

IRemoteInfoGetter* CDeviceManager::GetRemoteInfoGetter()
{
    QMutexLocker locker(&m_tableLock);
    return m_managementAgent.get();
}

// Until a kind is selected, this returns kManagementTwoX, the member's initial value.
int CDeviceManager::GetManagementServerKind() const
{
    QMutexLocker locker(&m_tableLock);
    return m_managementKind;
}

// ---- Devices ----

QList<IDeviceUnitAgent*> CDeviceManager::GetDeviceUnitAgents(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    QList<IDeviceUnitAgent*> units;
    // QHash::value returns an empty list for a server with no units, so an unknown id yields an
    // empty result. Null entries are copied through as they are.
    for (CDeviceUnitAgent* unit : m_units.value(serverId))
        units.append(unit);
    return units;
}

IDeviceUnitAgent* CDeviceManager::GetDeviceUnitAgent(quint64 serverId, quint64 unitId)
{
    QMutexLocker locker(&m_tableLock);
    for (CDeviceUnitAgent* unit : m_units.value(serverId)) {
        if (unit && unit->GetDeviceId() == unitId)
            return unit;
    }
    return nullptr;
}

IDeviceUnitAgent* CDeviceManager::GetDeviceUnitAgentOfDevice(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    // The cast gives null when the device stored under (serverId, deviceId) is not a device unit,
    // as well as when the key is absent.
    return dynamic_cast<CDeviceUnitAgent*>(m_devices.value(Key(serverId, deviceId)));
}

// Each pair is (original server id, device id) of a camera in the camera table that reports an
// association with the given device.
QList<QPair<qulonglong, qulonglong> > CDeviceManager::GetCamerasAssociatedWith(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    QList<QPair<qulonglong, qulonglong> > cameras;
    for (CCameraAgent* camera : std::as_const(m_cameras)) {
        if (camera && camera->IsAssociated(serverId, deviceId))
            cameras.append({camera->GetOriginalServerId(), camera->GetDeviceId()});
    }
    return cameras;
}

QList<IDeviceAgent*> CDeviceManager::GetDeviceAgentsOfServer(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    QList<IDeviceAgent*> agents;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (it.key().first == serverId && it.value())
            agents.append(it.value());
    }
    return agents;
}

IDeviceAgent* CDeviceManager::GetDeviceAgent(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    return m_devices.value(Key(serverId, deviceId));
}

// Unlike GetCamerasAssociatedWith, this walks each server's units and their own camera lists,
// including units filed under the management agent's id. It stops at the first match. With no
// management agent, GetAllServerAgents is empty and the result is null.
ICameraAgent* CDeviceManager::FindDeviceAssociatedWith(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    for (IServerAgent* server : GetAllServerAgents()) {
        for (CDeviceUnitAgent* unit : m_units.value(server->GetDeviceId())) {
            if (!unit)
                continue;
            for (ICameraAgent* camera : unit->GetCameraAgents()) {
                if (camera && camera->IsAssociated(serverId, deviceId))
                    return camera;
            }
        }
    }
    return nullptr;
}

// The result holds three profiles numbered 0, 1 and 2, with every other field left at its default.
// No shared state is read, so no lock is taken.
QList<SStreamProfile> CDeviceManager::GetDefaultStreamProfiles()
{
    QList<SStreamProfile> profiles;
    for (int number = 0; number < 3; ++number) {
        SStreamProfile profile;
        profile.profileNumber = number;
        profiles.append(profile);
    }
    return profiles;
}

// ---- Wrappers ----

QList<CEMapWrapper*> CDeviceManager::GetEMaps()
{
    // A copy of the list is returned. The wrappers it points to still belong to the device
    // manager.
    QMutexLocker locker(&m_tableLock);
    return m_eMaps;
}

QList<CPanoramaWrapper*> CDeviceManager::GetPanoramas()
{
    QMutexLocker locker(&m_tableLock);
    return m_panoramas;
}

QList<CWebDataWrapper*> CDeviceManager::GetWebBookmarks()
{
    QMutexLocker locker(&m_tableLock);
    return m_webBookmarks;
}

QList<CAPPDataWrapper*> CDeviceManager::GetAPPLaunchers()
{
    QMutexLocker locker(&m_tableLock);
    return m_appLaunchers;
}

CEMapWrapper* CDeviceManager::GetEMap(quint64 id)
{
    QMutexLocker locker(&m_tableLock);
    return m_eMapsById.value(id);
}

CPanoramaWrapper* CDeviceManager::GetPanorama(quint64 id)
{
    QMutexLocker locker(&m_tableLock);
    return m_panoramasById.value(id);
}

CWebDataWrapper* CDeviceManager::GetWebBookmark(quint64 id)
{
    QMutexLocker locker(&m_tableLock);
    return m_webBookmarksById.value(id);
}

CAPPDataWrapper* CDeviceManager::GetAPPLauncher(quint64 id)
{
    QMutexLocker locker(&m_tableLock);
    return m_appLaunchersById.value(id);
}

// ---- Access checks ----

bool CDeviceManager::HasAccessRight(int kind, int right, quint64 serverId, quint64 targetId)
{
    // Without a management agent every right is refused. The (serverId, targetId) pair is passed
    // as the privilege's target.
    QMutexLocker locker(&m_tableLock);
    return m_managementAgent && m_managementAgent->CheckPrivilege(kind, right, {serverId, targetId});
}

bool CDeviceManager::HasAccessRightOnAnyDevice(int kind, int right)
{
    QMutexLocker locker(&m_tableLock);
    return m_managementAgent && m_managementAgent->HasPrivilege(kind, right);
}

// ---- Log cache and servers' caches ----

void CDeviceManager::SetLogCacheEnabled(bool enabled)
{
    m_logCache.SetEnabled(enabled);
}

void CDeviceManager::SetLogCacheAutoRefresh(bool autoRefresh)
{
    m_logCache.SetAutoRefresh(autoRefresh);
}

void CDeviceManager::SetLogCacheWhiteList(const DeviceKeyList& devices)
{
    // The white list is passed as a fresh copy, so the cache never shares the caller's list.
    m_logCache.SetWhiteList(DeviceKeyList(devices));
}

void CDeviceManager::ClearLogCache()
{
    m_logCache.Clear();
}

void CDeviceManager::ClearRecordingDatesCaches()
{
    QMutexLocker locker(&m_tableLock);
    // Only the recording server agents' date caches are cleared here; the log cache is cleared
    // separately by ClearLogCache.
    for (CRecordingServerAgent* agent : std::as_const(m_recordingServers))
        agent->ClearRecordingDatesCache();
}

void CDeviceManager::RemoveObserverFromAllServers(IEventQueryListener* listener)
{
    QMutexLocker locker(&m_tableLock);
    // The listener is removed from every server agent, including the management agent. With no
    // management agent, no agent is visited.
    for (IServerAgent* agent : GetAllServerAgents())
        agent->RemoveEventQueryListener(listener);
}

// ---- Observers ----

void CDeviceManager::AddDeviceManagerObserver(ILogListener* observer)
{
    // Null observers are ignored. The same observer can be added more than once; it is then
    // notified once per entry, and RemoveDeviceManagerObserver drops every entry for it at once.
    if (!observer)
        return;
    QWriteLocker locker(&m_observerLock);
    m_observers.push_back(observer);
}

void CDeviceManager::RemoveDeviceManagerObserver(ILogListener* observer)
{
    QWriteLocker locker(&m_observerLock);
    m_observers.remove(observer);
}

bool CDeviceManager::HasDeviceManagerObserver(ILogListener* observer)
{
    QReadLocker locker(&m_observerLock);
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

// Observers are called while the read lock is held. An observer must not add or remove observers
// from inside this call, since the write lock cannot be taken on this thread until the read lock
// is released.
void CDeviceManager::NotifyLogProgress(qint32 first, qint32 second, qint32 third)
{
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->NotifyLogProgress(first, second, third);
}

// This clears the log cache exactly as ClearLogCache does.
void CDeviceManager::ResetLogs()
{
    m_logCache.Clear();
}

// ---- Callbacks ----

void CDeviceManager::SetLocalPlaybackController(ILocalPlaybackController* controller)
{
    QMutexLocker locker(&m_tableLock);
    // The controller is not owned; it is only stored for later use.
    m_localPlaybackController = controller;
}

// The resolver and its context are stored together under the table lock, so a reader holding the
// lock always sees a matching pair.
void CDeviceManager::SetFailoverResolver(FailoverResolver resolver, void* context)
{
    QMutexLocker locker(&m_tableLock);
    m_failoverResolver = resolver;
    m_failoverResolverContext = context;
}

// All three values are kept for agents made later. Only the management log callback is passed on
// to the current management agent; the local recording callback stays with the device manager.
void CDeviceManager::SetLogQueryCallbacks(FailoverLogCallback managementLogCallback,
                                          LocalRecordingLogCallback localCallback, void* context)
{
    QMutexLocker locker(&m_tableLock);
    m_managementLogCallback = managementLogCallback;
    m_localRecordingLogCallback = localCallback;
    m_logQueryContext = context;
    // The dispatcher installs the callbacks after it has selected the
    // management agent: that agent takes them too, not only the next one.
    if (m_managementAgent)
        m_managementAgent->SetFailoverLogCallback(managementLogCallback, context);
}
