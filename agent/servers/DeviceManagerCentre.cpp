/*
 * Combines several device managers behind one IDeviceManager interface, keying each by the HTTP
 * address built from its host and port. Lookups ask the managers in the order Managers() returns
 * them, then either take the first non-null answer or append every manager's list. Requests that
 * carry devices are split by which manager owns each server id, while e-map, panorama, bookmark
 * and launcher work goes to the first manager registered. m_mapLock guards the registry and the
 * settings kept for managers added later, and calls into managers run outside that lock on a
 * copied list. The centre registers itself as a log observer on each manager and re-emits each
 * manager's signals as its own, passing log callbacks on to its own observers under
 * m_observerLock.
 */
#include "agent/servers/DeviceManagerCentre.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <map>

#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"

namespace {

// The first non-null answer of the managers, in order.
template <typename Call>
auto FirstAnswer(const QList<IDeviceManager*>& managers, Call call) -> decltype(call(nullptr))
{
    // Managers are asked in the order of the given list, so when two managers both answer, the
    // earlier one wins; an empty list, or no manager answering, yields nullptr.
    for (IDeviceManager* manager : managers) {
        if (auto answer = call(manager))
            return answer;
    }
    return nullptr;
}

// The managers' lists appended in order.
template <typename Call>
auto Merged(const QList<IDeviceManager*>& managers, Call call) -> decltype(call(nullptr))
{
    // Starts from a default-constructed list and appends each manager's list whole, so entries
    // repeated across managers are kept and the order follows the managers; with no managers the
    // result is empty.
    decltype(call(nullptr)) all;
    for (IDeviceManager* manager : managers)
        all.append(call(manager));
    return all;
}

void SetLocalController(IDeviceManager* manager, ILocalPlaybackController* controller)
{
    // Only managers whose concrete type is CDeviceManager take a local playback controller; for
    // any other IDeviceManager this does nothing.
    if (auto* deviceManager = dynamic_cast<CDeviceManager*>(manager))
        deviceManager->SetLocalPlaybackController(controller);
}

} // namespace

CDeviceManagerCenter::CDeviceManagerCenter(QObject* parent) : IDeviceManager(parent) {}

CDeviceManagerCenter::~CDeviceManagerCenter()
{
    // Managers() hands back a copy taken under m_mapLock, so each manager is unhooked from the
    // centre's observer role without the lock held.
    for (IDeviceManager* manager : Managers())
        manager->RemoveDeviceManagerObserver(this);
}

// ---- Registration ----

QList<IDeviceManager*> CDeviceManagerCenter::Managers() const
{
    // Returns a copy of the pointers, so callers iterate without the lock, and a manager added or
    // removed during that iteration is not seen by it.
    QMutexLocker locker(&m_mapLock);
    return m_managers.values();
}

IDeviceManager* CDeviceManagerCenter::FirstManager() const
{
    QMutexLocker locker(&m_mapLock);
    // Null until a manager is added to an empty centre, and null again once that manager is
    // removed.
    return m_first;
}

void CDeviceManagerCenter::AddDeviceManager(IDeviceManager* manager, const std::string& host, int port)
{
    if (!manager)
        return;
    // Managers are keyed by address, not by pointer, so a second manager with the same host and
    // port is refused.
    const QString key = MakeHttpAddress(host, port);
    ILocalPlaybackController* controller = nullptr;
    bool enabled = true;
    bool autoRefresh = true;
    {
        QMutexLocker locker(&m_mapLock);
        // On a duplicate address this returns before any setting, observer or signal is touched,
        // so the manager already registered keeps its place and the new one is left unconfigured.
        if (m_managers.contains(key))
            return;
        // The remembered controller and log cache flags are copied under the lock and applied
        // after it is released, so a new manager starts with the centre's current settings.
        controller = m_localPlaybackController;
        enabled = m_logCacheEnabled;
        autoRefresh = m_logCacheAutoRefresh;
        // Only a manager added to an empty centre becomes the first; later additions never replace
        // it.
        if (m_managers.isEmpty())
            m_first = manager;
        m_managers.insert(key, manager);
    }
    manager->SetLogCacheEnabled(enabled);
    manager->SetLogCacheAutoRefresh(autoRefresh);
    SetLocalController(manager, controller);
    // Checked first so the centre is not added to this manager's observers a second time and does
    // not receive its log callbacks twice.
    if (!manager->HasDeviceManagerObserver(this))
        manager->AddDeviceManagerObserver(this);
    // From here on, the manager's signals are also emitted by the centre.
    ConnectSignals(manager);
}

void CDeviceManagerCenter::Detach(IDeviceManager* manager)
{
    // Runs outside m_mapLock; the playback controller is cleared before the centre stops observing
    // the manager.
    SetLocalController(manager, nullptr);
    manager->RemoveDeviceManagerObserver(this);
}

void CDeviceManagerCenter::RemoveDeviceManager(IDeviceManager* manager)
{
    if (!manager)
        return;
    IDeviceManager* removed = nullptr;
    {
        QMutexLocker locker(&m_mapLock);
        // key() yields an empty string when the pointer is not registered; the contains check
        // still lets a manager stored under an empty key be removed.
        const QString key = m_managers.key(manager);
        if (key.isEmpty() && !m_managers.contains(key))
            return;
        removed = m_managers.take(key);
        // The first manager's place is not handed on: its operations (the
        // main server's e-maps, panoramas, bookmarks and launchers, its
        // management agent) answer nothing until the centre has been emptied
        // and a manager is added again.
        if (removed == m_first)
            m_first = nullptr;
    }
    // Detaching runs after the lock is released, so the manager's own code never runs under
    // m_mapLock.
    if (removed)
        Detach(removed);
}

void CDeviceManagerCenter::SetLocalPlaybackController(ILocalPlaybackController* controller)
{
    {
        QMutexLocker locker(&m_mapLock);
        // Stored for managers added later; the loop below pushes it to the managers already
        // registered.
        m_localPlaybackController = controller;
    }
    for (IDeviceManager* manager : Managers())
        SetLocalController(manager, controller);
}

namespace {

template <typename Signal>
void Relay(IDeviceManager* from, IDeviceManager* to, Signal signal)
{
    // Connects signal to signal, so the centre re-emits with the same arguments synchronously on
    // the emitting thread, whichever thread owns the centre.
    QObject::connect(from, signal, to, signal, Qt::DirectConnection);
}

} // namespace

void CDeviceManagerCenter::ConnectSignals(IDeviceManager* manager)
{
    // Every registered manager feeds these same centre signals, so a listener on the centre hears
    // all managers without knowing which one emitted.
    Relay(manager, this, &IDeviceManager::RecordingDatesArrival);
    Relay(manager, this, &IDeviceManager::failoverOperationFinished);
    Relay(manager, this, &IDeviceManager::DeviceUpdated);
    Relay(manager, this, &IDeviceManager::UpdateDeviceConnectionStatus);
    Relay(manager, this, &IDeviceManager::StartRecording);
    Relay(manager, this, &IDeviceManager::StartSecondStreamRecording);
    Relay(manager, this, &IDeviceManager::StartManualRecording);
    Relay(manager, this, &IDeviceManager::GetPresetsFinished);
    Relay(manager, this, &IDeviceManager::SetPresetsFinished);
    Relay(manager, this, &IDeviceManager::RemovePresetsFinished);
    Relay(manager, this, &IDeviceManager::GetPatrolConstraintsFinished);
    Relay(manager, this, &IDeviceManager::GetPatrolStatusFinished);
    Relay(manager, this, &IDeviceManager::GetPatrolSettingsFinished);
    Relay(manager, this, &IDeviceManager::SetPatrolSettingsFinished);
    Relay(manager, this, &IDeviceManager::StartPatrolFinished);
    Relay(manager, this, &IDeviceManager::StopPatrolFinished);
    Relay(manager, this, &IDeviceManager::StartAutoPanFinished);
    Relay(manager, this, &IDeviceManager::StopAutoPanFinished);
    Relay(manager, this, &IDeviceManager::GetPTZSpeedParameterFinished);
    Relay(manager, this, &IDeviceManager::SetPTZSpeedParameterFinished);
    Relay(manager, this, &IDeviceManager::UpdatePTZControlLock);
    Relay(manager, this, &IDeviceManager::SetPTZControlLockFinished);
    Relay(manager, this, &IDeviceManager::EMapImageHasDownloaded);
    Relay(manager, this, &IDeviceManager::ControlDigitalOutputFinished);
    Relay(manager, this, &IDeviceManager::HandleServerStorageStatus);
    Relay(manager, this, &IDeviceManager::ServerConnectionChanged);
    Relay(manager, this, &IDeviceManager::ServerFailoverStatusChanged);
    Relay(manager, this, &IDeviceManager::AlarmChanged);
    Relay(manager, this, &IDeviceManager::IOStateUpdated);
    Relay(manager, this, &IDeviceManager::RuDodivorCalibrationUpdated);
    Relay(manager, this, &IDeviceManager::GetBookmarkFinished);
    Relay(manager, this, &IDeviceManager::LocallyGotData);
}

// ---- Server agents ----

QList<IServerAgent*> CDeviceManagerCenter::GetServerAgentsOf(quint64 managementId)
{
    // Only the first manager that knows this management id contributes, and it gives all of its
    // agents, not just those under that management server; an unknown id gives an empty list.
    for (IDeviceManager* manager : Managers())
        if (manager->GetManagementServerAgentById(managementId))
            return manager->GetAllServerAgents();
    return {};
}

QList<IServerAgent*> CDeviceManagerCenter::GetAllServerAgents()
{
    // Concatenates every manager's agents in manager order, unlike GetServerAgentsOf, which takes
    // one manager's list.
    return Merged(Managers(), [](IDeviceManager* m) { return m->GetAllServerAgents(); });
}

QList<IRecordingServerAgent*> CDeviceManagerCenter::GetRecordingServerAgentsOf(quint64 managementId)
{
    // Same rule as GetServerAgentsOf: the whole recording list of the first manager that holds the
    // management id.
    for (IDeviceManager* manager : Managers())
        if (manager->GetManagementServerAgentById(managementId))
            return manager->GetRecordingServerAgents();
    return {};
}

QList<IRecordingServerAgent*> CDeviceManagerCenter::GetRecordingServerAgents()
{
    return Merged(Managers(), [](IDeviceManager* m) { return m->GetRecordingServerAgents(); });
}

QList<IMetadataServerAgent*> CDeviceManagerCenter::GetMetadataServerAgentsOf(quint64 managementId)
{
    for (IDeviceManager* manager : Managers())
        if (manager->GetManagementServerAgentById(managementId))
            return manager->GetMetadataServerAgents();
    return {};
}

QList<IMetadataServerAgent*> CDeviceManagerCenter::GetMetadataServerAgents()
{
    return Merged(Managers(), [](IDeviceManager* m) { return m->GetMetadataServerAgents(); });
}

QList<IIVSServerAgent*> CDeviceManagerCenter::GetIVSServerAgentsOf(quint64 managementId)
{
    for (IDeviceManager* manager : Managers())
        if (manager->GetManagementServerAgentById(managementId))
            return manager->GetIVSServerAgents();
    return {};
}

QList<IIVSServerAgent*> CDeviceManagerCenter::GetIVSServerAgents()
{
    return Merged(Managers(), [](IDeviceManager* m) { return m->GetIVSServerAgents(); });
}

QList<IServerAgent*> CDeviceManagerCenter::GetManagementServerAgents()
{
    return Merged(Managers(), [](IDeviceManager* m) { return m->GetManagementServerAgents(); });
}

// Recording, metadata, analytics, then management server, as one device
// manager searches, over all managers.
IServerAgent* CDeviceManagerCenter::GetServerAgent(quint64 serverId)
{
    // Each kind is searched across all managers before the next kind is tried, so kind outranks
    // manager order: if manager A has management server 5 and manager B has recording server 5,
    // B's recording agent is returned.
    if (auto* agent = dynamic_cast<IServerAgent*>(GetRecordingServerAgent(serverId)))
        return agent;
    if (IServerAgent* agent = GetMetadataServerAgent(serverId))
        return agent;
    if (IServerAgent* agent = GetIVSServerAgent(serverId))
        return agent;
    return GetManagementServerAgentById(serverId);
}

IServerAgent* CDeviceManagerCenter::GetServerAgentByAddress(const std::string& host, int port)
{
    // Same kind-first order as GetServerAgent, matched by host and port instead of by id.
    if (auto* agent = dynamic_cast<IServerAgent*>(GetRecordingServerAgentByAddress(host, port)))
        return agent;
    if (IServerAgent* agent = GetMetadataServerAgentByAddress(host, port))
        return agent;
    if (IServerAgent* agent = GetIVSServerAgentByAddress(host, port))
        return agent;
    return GetManagementServerAgentByAddress(host, port);
}

IRecordingServerAgent* CDeviceManagerCenter::GetRecordingServerAgent(quint64 serverId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetRecordingServerAgent(serverId); });
}

IRecordingServerAgent* CDeviceManagerCenter::GetRecordingServerAgentByAddress(const std::string& host, int port)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetRecordingServerAgentByAddress(host, port); });
}

IMetadataServerAgent* CDeviceManagerCenter::GetMetadataServerAgent(quint64 serverId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetMetadataServerAgent(serverId); });
}

IMetadataServerAgent* CDeviceManagerCenter::GetMetadataServerAgentByAddress(const std::string& host, int port)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetMetadataServerAgentByAddress(host, port); });
}

IIVSServerAgent* CDeviceManagerCenter::GetIVSServerAgent(quint64 serverId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetIVSServerAgent(serverId); });
}

IIVSServerAgent* CDeviceManagerCenter::GetIVSServerAgentByAddress(const std::string& host, int port)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetIVSServerAgentByAddress(host, port); });
}

IManagementServerAgent* CDeviceManagerCenter::GetManagementServerAgentById(quint64 id)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetManagementServerAgentById(id); });
}

IServerAgent* CDeviceManagerCenter::GetManagementServerAgentByAddress(const std::string& host, int port)
{
    // Compares each management agent's host string and port exactly, skipping null entries in the
    // merged list; the first match across managers wins.
    for (IServerAgent* agent : GetManagementServerAgents()) {
        if (agent && agent->GetHostAddress() == host && agent->GetPort() == port)
            return agent;
    }
    return nullptr;
}

IManagementServerAgent* CDeviceManagerCenter::GetOwningManagementServerAgent(quint64 serverId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetOwningManagementServerAgent(serverId); });
}

// ---- Devices ----

QList<IDeviceUnitAgent*> CDeviceManagerCenter::GetDeviceUnitAgents(quint64 serverId)
{
    // Every manager is queried, not only the one owning serverId, and all their results are
    // appended.
    return Merged(Managers(), [&](IDeviceManager* m) { return m->GetDeviceUnitAgents(serverId); });
}

IDeviceUnitAgent* CDeviceManagerCenter::GetDeviceUnitAgent(quint64 serverId, quint64 unitId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetDeviceUnitAgent(serverId, unitId); });
}

IDeviceUnitAgent* CDeviceManagerCenter::GetDeviceUnitAgentOfDevice(quint64 serverId, quint64 deviceId)
{
    return FirstAnswer(Managers(),
                       [&](IDeviceManager* m) { return m->GetDeviceUnitAgentOfDevice(serverId, deviceId); });
}

QList<QPair<qulonglong, qulonglong> > CDeviceManagerCenter::GetCamerasAssociatedWith(quint64 serverId,
                                                                                    quint64 deviceId)
{
    return Merged(Managers(), [&](IDeviceManager* m) { return m->GetCamerasAssociatedWith(serverId, deviceId); });
}

QList<IDeviceAgent*> CDeviceManagerCenter::GetDeviceAgentsOfServer(quint64 serverId)
{
    return Merged(Managers(), [&](IDeviceManager* m) { return m->GetDeviceAgentsOfServer(serverId); });
}

IDeviceAgent* CDeviceManagerCenter::GetDeviceAgent(quint64 serverId, quint64 deviceId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetDeviceAgent(serverId, deviceId); });
}

ICameraAgent* CDeviceManagerCenter::FindDeviceAssociatedWith(quint64 serverId, quint64 deviceId)
{
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->FindDeviceAssociatedWith(serverId, deviceId); });
}

// ---- The first manager's wrappers ----

QList<CEMapWrapper*> CDeviceManagerCenter::GetEMaps()
{
    // Served by the first manager only, and empty when there is none; the other wrapper methods
    // below follow the same rule.
    IDeviceManager* first = FirstManager();
    return first ? first->GetEMaps() : QList<CEMapWrapper*>{};
}

QList<CPanoramaWrapper*> CDeviceManagerCenter::GetPanoramas()
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetPanoramas() : QList<CPanoramaWrapper*>{};
}

QList<CWebDataWrapper*> CDeviceManagerCenter::GetWebBookmarks()
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetWebBookmarks() : QList<CWebDataWrapper*>{};
}

QList<CAPPDataWrapper*> CDeviceManagerCenter::GetAPPLaunchers()
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetAPPLaunchers() : QList<CAPPDataWrapper*>{};
}

CEMapWrapper* CDeviceManagerCenter::GetEMap(quint64 id)
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetEMap(id) : nullptr;
}

CEMapWrapper* CDeviceManagerCenter::GetParentEMap(quint64 id)
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetParentEMap(id) : nullptr;
}

CPanoramaWrapper* CDeviceManagerCenter::GetPanorama(quint64 id)
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetPanorama(id) : nullptr;
}

CWebDataWrapper* CDeviceManagerCenter::GetWebBookmark(quint64 id)
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetWebBookmark(id) : nullptr;
}

CAPPDataWrapper* CDeviceManagerCenter::GetAPPLauncher(quint64 id)
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetAPPLauncher(id) : nullptr;
}

void CDeviceManagerCenter::DeleteRetiredAgents()
{
    for (IDeviceManager* manager : Managers())
        manager->DeleteRetiredAgents();
}

QList<SStreamProfile> CDeviceManagerCenter::GetDefaultStreamProfiles()
{
    const QList<IDeviceManager*> managers = Managers();
    // Takes the front of Managers() rather than m_first, so this still answers after the first
    // manager is removed, from whichever manager the list now puts first.
    return managers.isEmpty() ? QList<SStreamProfile>{} : managers.front()->GetDefaultStreamProfiles();
}

IManagementServerAgent* CDeviceManagerCenter::GetManagementServerAgent()
{
    IDeviceManager* first = FirstManager();
    // The management agent of the first manager alone; GetManagementServerAgents lists the agents
    // of every manager.
    return first ? first->GetManagementServerAgent() : nullptr;
}

IRemoteInfoGetter* CDeviceManagerCenter::GetRemoteInfoGetter()
{
    IDeviceManager* first = FirstManager();
    return first ? first->GetRemoteInfoGetter() : nullptr;
}

CEMapWrapper* CDeviceManagerCenter::CreateEMap(quint64 parentMapId)
{
    IDeviceManager* first = FirstManager();
    // Creation also goes only to the first manager; with none, nothing is created and nullptr is
    // returned.
    return first ? first->CreateEMap(parentMapId) : nullptr;
}

CPanoramaWrapper* CDeviceManagerCenter::CreatePanorama()
{
    IDeviceManager* first = FirstManager();
    return first ? first->CreatePanorama() : nullptr;
}

CWebDataWrapper* CDeviceManagerCenter::CreateWebBookmark()
{
    IDeviceManager* first = FirstManager();
    return first ? first->CreateWebBookmark() : nullptr;
}

CAPPDataWrapper* CDeviceManagerCenter::CreateAPPLauncher()
{
    IDeviceManager* first = FirstManager();
    return first ? first->CreateAPPLauncher() : nullptr;
}

void CDeviceManagerCenter::RemoveEMap(quint64 id)
{
    // Without a first manager the removal is dropped silently.
    if (IDeviceManager* first = FirstManager())
        first->RemoveEMap(id);
}

void CDeviceManagerCenter::RemovePanorama(quint64 id)
{
    if (IDeviceManager* first = FirstManager())
        first->RemovePanorama(id);
}

void CDeviceManagerCenter::RemoveWebBookmark(quint64 id)
{
    if (IDeviceManager* first = FirstManager())
        first->RemoveWebBookmark(id);
}

void CDeviceManagerCenter::RemoveAPPLauncher(quint64 id)
{
    if (IDeviceManager* first = FirstManager())
        first->RemoveAPPLauncher(id);
}

int CDeviceManagerCenter::CountPanoramasNamed(const QString& name)
{
    IDeviceManager* first = FirstManager();
    // Counts only the first manager's panoramas, and gives 0 when there is no first manager.
    return first ? first->CountPanoramasNamed(name) : 0;
}

// ---- Logs, split by the owner of each server id ----

IDeviceManager* CDeviceManagerCenter::OwnerOf(quint64 serverId)
{
    // The first manager, in Managers() order, whose GetServerAgent knows the id; nullptr if none,
    // which makes callers skip the entry or request.
    return FirstAnswer(Managers(), [&](IDeviceManager* m) { return m->GetServerAgent(serverId) ? m : nullptr; });
}

template <typename Entry, typename ServerOf>
QList<QPair<IDeviceManager*, QList<Entry> > > CDeviceManagerCenter::SplitByOwner(const QList<Entry>& entries,
                                                                                ServerOf serverOf)
{
    // Groups entries by owner, keeping the order in which owners first appear and the order of
    // entries within each: with servers 1 and 2 on managers A and B, (1,d1),(2,d2),(1,d3) becomes
    // A with (1,d1),(1,d3), then B with (2,d2).
    QList<QPair<IDeviceManager*, QList<Entry> > > parts;
    for (const Entry& entry : entries) {
        IDeviceManager* owner = OwnerOf(serverOf(entry));
        // Entries whose server no manager knows are dropped without notice.
        if (!owner)
            continue;
        // A linear search over the parts; each entry also costs one OwnerOf scan over the
        // managers.
        auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == owner; });
        if (part == parts.end())
            parts.append({owner, {entry}});
        else
            part->second.append(entry);
    }
    return parts;
}

namespace {

quint64 ServerOfKey(const QPair<qulonglong, qulonglong>& key)
{
    // The pair's first member is taken as the server id.
    return key.first;
}

quint64 ServerOfItem(const SDeviceIDItem& item)
{
    return item.serverId;
}

} // namespace

void CDeviceManagerCenter::GetRecordingLogs(const DeviceKeyList& devices, const QDateTime& from,
                                            const QDateTime& to)
{
    // Each owning manager gets one call carrying only its own devices and the same time range; if
    // no server in the input is known, no call is made.
    for (const auto& [manager, part] : SplitByOwner(devices, ServerOfKey))
        manager->GetRecordingLogs(part, from, to);
}

void CDeviceManagerCenter::GetEventLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to)
{
    for (const auto& [manager, part] : SplitByOwner(devices, ServerOfKey))
        manager->GetEventLogs(part, from, to);
}

void CDeviceManagerCenter::SetLogCacheWhiteList(const DeviceKeyList& devices)
{
    for (const auto& [manager, part] : SplitByOwner(devices, ServerOfKey))
        manager->SetLogCacheWhiteList(part);
}

void CDeviceManagerCenter::RequestRecordingDates(const QList<SDeviceIDItem>& devices, const QDate& startDate,
                                                 int value)
{
    // Same split as the log requests, keyed by each item's serverId.
    for (const auto& [manager, part] : SplitByOwner(devices, ServerOfItem))
        manager->RequestRecordingDates(part, startDate, value);
}

void CDeviceManagerCenter::SetLogCacheEnabled(bool enabled)
{
    {
        QMutexLocker locker(&m_mapLock);
        // Stored so that managers added later start with this value.
        m_logCacheEnabled = enabled;
    }
    for (IDeviceManager* manager : Managers())
        manager->SetLogCacheEnabled(enabled);
}

void CDeviceManagerCenter::SetLogCacheAutoRefresh(bool autoRefresh)
{
    {
        QMutexLocker locker(&m_mapLock);
        m_logCacheAutoRefresh = autoRefresh;
    }
    for (IDeviceManager* manager : Managers())
        manager->SetLogCacheAutoRefresh(autoRefresh);
}

void CDeviceManagerCenter::ClearLogCache()
{
    {
        // Observers are reset under the read lock before any manager's cache is cleared.
        QReadLocker locker(&m_observerLock);
        for (ILogListener* observer : m_observers)
            observer->ResetLogs();
    }
    for (IDeviceManager* manager : Managers())
        manager->ClearLogCache();
}

void CDeviceManagerCenter::ClearRecordingDatesCaches()
{
    for (IDeviceManager* manager : Managers())
        manager->ClearRecordingDatesCaches();
}

// ---- Event queries ----

void CDeviceManagerCenter::MapRequestToRecordingServers(const SEventQueryParameter& request,
                                                        QMap<IServerAgent*, SEventQueryParameter>& perServer)
{
    // Every manager that knows the server id fills the same perServer map, unlike
    // AddObserverToRecordingServers, which uses only the first owner.
    for (IDeviceManager* manager : Managers())
        if (manager->GetServerAgent(request.serverId))
            manager->MapRequestToRecordingServers(request, perServer);
}

void CDeviceManagerCenter::ProcessServerRequests(const SEventQueryParameter& request)
{
    for (IDeviceManager* manager : Managers())
        if (manager->GetServerAgent(request.serverId))
            manager->ProcessServerRequests(request);
}

void CDeviceManagerCenter::AddObserverToRecordingServers(const SEventQueryParameter& request,
                                                         IEventQueryListener* listener)
{
    // Only the first owner gets the listener, while RemoveObserverFromAllServers asks every
    // manager.
    if (IDeviceManager* owner = OwnerOf(request.serverId))
        owner->AddObserverToRecordingServers(request, listener);
}

void CDeviceManagerCenter::RemoveObserverFromAllServers(IEventQueryListener* listener)
{
    for (IDeviceManager* manager : Managers())
        manager->RemoveObserverFromAllServers(listener);
}

// ---- Access ----

bool CDeviceManagerCenter::HasAccessRight(int kind, int right, quint64 serverId, quint64 targetId)
{
    // A serverId of 0 skips the management lookup and goes straight to the first manager.
    if (serverId != 0) {
        IManagementServerAgent* management = GetManagementServerAgentById(serverId);
        // When the id is not itself a management server, the management server that owns it is
        // asked instead.
        if (!management)
            management = GetOwningManagementServerAgent(serverId);
        // Only a CManagementServerAgent decides here; any other agent type, or no agent at all,
        // falls through to the first manager, and with no first manager the answer is false.
        if (auto* agent = dynamic_cast<CManagementServerAgent*>(management))
            return agent->CheckPrivilege(kind, right, {serverId, targetId});
    }
    IDeviceManager* first = FirstManager();
    return first && first->HasAccessRight(kind, right, serverId, targetId);
}

bool CDeviceManagerCenter::HasAccessRightOnAnyDevice(int kind, int right)
{
    // True as soon as one management agent of any manager grants the right; no managers, or no
    // CManagementServerAgent among them, gives false.
    for (IServerAgent* agent : GetManagementServerAgents()) {
        if (auto* management = dynamic_cast<CManagementServerAgent*>(agent);
            management && management->HasPrivilege(kind, right))
            return true;
    }
    return false;
}

void CDeviceManagerCenter::ResetDeviceAgents()
{
    for (IDeviceManager* manager : Managers())
        manager->ResetDeviceAgents();
}

// ---- Observers ----

void CDeviceManagerCenter::AddDeviceManagerObserver(ILogListener* observer)
{
    QWriteLocker locker(&m_observerLock);
    // There is no duplicate check, so an observer added twice is called twice per notification;
    // AddDeviceManager checks with HasDeviceManagerObserver first.
    m_observers.push_back(observer);
}

void CDeviceManagerCenter::RemoveDeviceManagerObserver(ILogListener* observer)
{
    QWriteLocker locker(&m_observerLock);
    // Takes the write lock, so it waits until any notification loop holding the read lock has
    // finished.
    m_observers.remove(observer);
}

bool CDeviceManagerCenter::HasDeviceManagerObserver(ILogListener* observer)
{
    QReadLocker locker(&m_observerLock);
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void CDeviceManagerCenter::OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                               const QList<SEventLogEntry>& logs)
{
    // Called by each manager the centre observes; the read lock is held across every observer
    // call, so changes to the observer list wait until all observers have been called.
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->OnEventLogsReceived(serverId, deviceId, date, logs);
}

void CDeviceManagerCenter::OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                                   const QList<SRecordingLogEntry>& logs)
{
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->OnRecordingLogsReceived(serverId, deviceId, date, logs);
}

void CDeviceManagerCenter::NotifyLogProgress(qint32 first, qint32 second, qint32 third)
{
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->NotifyLogProgress(first, second, third);
}

void CDeviceManagerCenter::OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end)
{
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->OnGetLogFinished(serverId, logType, start, end);
}

void CDeviceManagerCenter::ResetLogs()
{
    // A reset from any one manager clears the centre's observers and every manager's log cache,
    // not only the cache of the manager that called.
    ClearLogCache();
}
