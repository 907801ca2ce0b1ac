// The lists the management agent pushes beside the device tree (data
// wrappers, associations, events, node parameters, rules, schedules), the
// alarm, recording and I/O states the event dispatcher pushes, and the local
// creation and removal of data wrappers.
//
// Signals of the device manager's own are emitted after the table lock has
// been released: their receivers run on the caller's thread and may wait for
// other threads.
#include "agent/servers/DeviceManager.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/RecordingSchedule.h"

namespace {

// Indicator kind that marks a child as a sub-map. AddEMapTree, CreateEMap, RemoveEMap and
// GetParentEMap all recognise sub-maps only by this value.
constexpr int kSubMapKind = 7;

// A rebuild keeps the wrappers it replaces one generation longer, so that a
// pointer a reader took before it stays valid until the next rebuild.
template <typename Wrapper, typename Copy>
void RebuildWrapperList(QList<Wrapper*>& current, QHash<qulonglong, Wrapper*>& byId, QList<Wrapper*>& previous,
                        const QList<Wrapper*>& entries, quint64& nextLocalId, Copy copy)
{
    // Deletes the generation from two rebuilds ago, then keeps the current one as previous.
    // Example: rebuild 1 builds A, rebuild 2 builds B and moves A to previous, and rebuild 3
    // deletes A. byId is rebuilt for the new list only, so previous wrappers can no longer be
    // found by id.
    qDeleteAll(previous);
    previous = current;
    current.clear();
    byId.clear();
    for (const Wrapper* entry : entries) {
        // Null entries are skipped, so the new list can be shorter than the input.
        if (!entry)
            continue;
        // copy must return a new heap wrapper, which current then owns. The input entries are only
        // read and stay with the caller.
        Wrapper* wrapper = copy(*entry);
        current.append(wrapper);
        byId.insert(wrapper->GetId(), wrapper);
        // Raises the local counter to the largest pushed id, so later local creations do not
        // collide. Example: ids 3 and 9 with the counter at 5 leave it at 9, and the next
        // CreateWrapper gives 10. A duplicate id stays twice in current, but byId keeps only the
        // later one.
        nextLocalId = std::max<quint64>(nextLocalId, wrapper->GetId());
    }
}

// Pre-increments the counter, so the first id handed out is one above the largest id seen so far.
// The caller must hold the table lock.
template <typename Wrapper>
Wrapper* CreateWrapper(QList<Wrapper*>& current, QHash<qulonglong, Wrapper*>& byId, quint64& nextLocalId)
{
    auto* wrapper = new Wrapper();
    wrapper->SetId(++nextLocalId);
    current.append(wrapper);
    byId.insert(wrapper->GetId(), wrapper);
    return wrapper;
}

template <typename Wrapper>
void RemoveWrapper(QList<Wrapper*>& current, QHash<qulonglong, Wrapper*>& byId, quint64 id)
{
    // An unknown id is a no-op. A known wrapper is deleted at once, not kept for a generation as a
    // rebuild does.
    Wrapper* wrapper = byId.value(id);
    if (!wrapper)
        return;
    current.removeAll(wrapper);
    byId.remove(id);
    delete wrapper;
}

// The supported-event entries of one server grouped by device, key to name.
std::map<quint64, std::map<unsigned, std::string>> NamesByDevice(const std::vector<SSupportedEventEntry>& events)
{
    // If one device lists the same event id twice, the later name wins.
    std::map<quint64, std::map<unsigned, std::string>> names;
    for (const SSupportedEventEntry& entry : events)
        names[entry.deviceId][static_cast<unsigned>(entry.eventId)] = entry.name.toStdString();
    return names;
}

} // namespace

// ---- Data wrappers ----

void CDeviceManager::UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers)
{
    // m_tableLock is a recursive mutex, which lets AddEMapTree and GetParentEMap lock it again
    // inside the callers in this file.
    const QMutexLocker lock(&m_tableLock);
    RebuildWrapperList(m_appLaunchers, m_appLaunchersById, m_previousAppLaunchers, launchers, m_nextLocalId,
                       [](const CAPPDataWrapper& entry) {
                           auto* wrapper = new CAPPDataWrapper();
                           wrapper->SetId(entry.GetId());
                           wrapper->SetName(entry.GetName());
                           wrapper->SetPath(entry.GetPath());
                           return wrapper;
                       });
}

void CDeviceManager::UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks)
{
    const QMutexLocker lock(&m_tableLock);
    RebuildWrapperList(m_webBookmarks, m_webBookmarksById, m_previousWebBookmarks, bookmarks, m_nextLocalId,
                       [](const CWebDataWrapper& entry) {
                           auto* wrapper = new CWebDataWrapper();
                           wrapper->SetId(entry.GetId());
                           wrapper->SetName(entry.GetName());
                           wrapper->SetUrl(entry.GetUrl());
                           return wrapper;
                       });
}

void CDeviceManager::UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas)
{
    const QMutexLocker lock(&m_tableLock);
    RebuildWrapperList(m_panoramas, m_panoramasById, m_previousPanoramas, panoramas, m_nextLocalId,
                       [](const CPanoramaWrapper& entry) { return new CPanoramaWrapper(entry); });
}

void CDeviceManager::UpdateEMaps(const QList<SEMapIndicatorItem>& eMaps)
{
    const QMutexLocker lock(&m_tableLock);
    // Uses the same two-generation scheme as RebuildWrapperList, but over the hash, so sub-maps
    // are kept a generation too.
    qDeleteAll(m_previousEMapsById);
    m_previousEMapsById = m_eMapsById;
    m_eMapsById.clear();
    m_eMaps.clear();
    for (const SEMapIndicatorItem& record : eMaps) {
        // This also skips a top-level record whose id an earlier record already entered as a
        // sub-map. Such a record then does not appear in m_eMaps.
        if (m_eMapsById.contains(record.id)) {
            qWarning() << "e-map" << record.id << "is listed twice; the later one is left out";
            continue;
        }
        AddEMapTree(record);
        // Only top-level records go into m_eMaps. Sub-maps can be reached only through the hash
        // and their parents' indicators.
        if (CEMapWrapper* wrapper = m_eMapsById.value(record.id))
            m_eMaps.append(wrapper);
    }
    // The counter covers sub-map ids as well as top-level ids.
    for (auto it = m_eMapsById.cbegin(); it != m_eMapsById.cend(); ++it)
        m_nextLocalId = std::max<quint64>(m_nextLocalId, it.key());
}

void CDeviceManager::AddEMapTree(const SEMapIndicatorItem& record)
{
    const QMutexLocker lock(&m_tableLock);
    // A map already entered (a sub-map listed under two parents, or under
    // itself) is entered once, which also ends a cycle.
    if (m_eMapsById.contains(record.id))
        return;
    m_eMapsById.insert(record.id, new CEMapWrapper(record));
    for (const SEMapIndicatorItem& indicator : record.children) {
        // Only sub-map indicators get wrappers of their own. Other kinds stay inside their
        // parent's record.
        if (indicator.kind == kSubMapKind)
            AddEMapTree(indicator);
    }
}

CEMapWrapper* CDeviceManager::CreateEMap(quint64 parentMapId)
{
    const QMutexLocker lock(&m_tableLock);
    // Both parent id 0 and an unknown parent id produce a new top-level map.
    CEMapWrapper* parent = parentMapId != 0 ? m_eMapsById.value(parentMapId) : nullptr;
    if (!parent) {
        SEMapIndicatorItem record;
        record.kind = kSubMapKind;
        record.SetMapDefaults();
        record.id = ++m_nextLocalId;
        auto* wrapper = new CEMapWrapper(record);
        m_eMaps.append(wrapper);
        m_eMapsById.insert(record.id, wrapper);
        return wrapper;
    }
    // The new indicator is the sub-map's record inside its parent; it is
    // found by its index, since several new sub-maps may still carry id 0.
    const int index = parent->AddIndicator(kSubMapKind);
    // On failure nothing is created and the id counter is not advanced.
    if (index < 0)
        return nullptr;
    // The id is written into the parent's indicator before the wrapper is built from it, so both
    // carry the same id. The new sub-map goes into the hash only, not into m_eMaps.
    SEMapIndicatorItem& record = parent->GetItem()->children[static_cast<size_t>(index)];
    record.id = ++m_nextLocalId;
    auto* wrapper = new CEMapWrapper(record);
    m_eMapsById.insert(record.id, wrapper);
    return wrapper;
}

CPanoramaWrapper* CDeviceManager::CreatePanorama()
{
    const QMutexLocker lock(&m_tableLock);
    return CreateWrapper(m_panoramas, m_panoramasById, m_nextLocalId);
}

CWebDataWrapper* CDeviceManager::CreateWebBookmark()
{
    const QMutexLocker lock(&m_tableLock);
    return CreateWrapper(m_webBookmarks, m_webBookmarksById, m_nextLocalId);
}

CAPPDataWrapper* CDeviceManager::CreateAPPLauncher()
{
    const QMutexLocker lock(&m_tableLock);
    return CreateWrapper(m_appLaunchers, m_appLaunchersById, m_nextLocalId);
}

void CDeviceManager::RemoveEMap(quint64 id)
{
    const QMutexLocker lock(&m_tableLock);
    CEMapWrapper* wrapper = m_eMapsById.value(id);
    if (!wrapper)
        return;
    // The sub-map ids are collected first because each recursive removal calls
    // RemoveSubMapIndicator on this wrapper, which changes the children being walked. A map listed
    // under itself is skipped.
    std::vector<quint64> subMaps;
    for (const SEMapIndicatorItem& indicator : wrapper->GetItem()->children) {
        if (indicator.kind == kSubMapKind && indicator.id != id)
            subMaps.push_back(indicator.id);
    }
    // Out of the hash first, so that a sub-map that lists an ancestor does
    // not come back to this one.
    m_eMapsById.remove(id);
    for (const quint64 subMap : subMaps)
        RemoveEMap(subMap);
    // The wrapper is put back for the parent lookup and taken out for good below.
    m_eMapsById.insert(id, wrapper);
    // GetParentEMap gives null for a top-level map. Only a sub-map loses its indicator in a
    // parent, and only a top-level map is found in m_eMaps.
    if (CEMapWrapper* parent = GetParentEMap(id))
        parent->RemoveSubMapIndicator(id);
    m_eMaps.removeAll(wrapper);
    m_eMapsById.remove(id);
    delete wrapper;
}

void CDeviceManager::RemovePanorama(quint64 id)
{
    const QMutexLocker lock(&m_tableLock);
    RemoveWrapper(m_panoramas, m_panoramasById, id);
}

void CDeviceManager::RemoveWebBookmark(quint64 id)
{
    const QMutexLocker lock(&m_tableLock);
    RemoveWrapper(m_webBookmarks, m_webBookmarksById, id);
}

void CDeviceManager::RemoveAPPLauncher(quint64 id)
{
    const QMutexLocker lock(&m_tableLock);
    RemoveWrapper(m_appLaunchers, m_appLaunchersById, id);
}

CEMapWrapper* CDeviceManager::GetParentEMap(quint64 id)
{
    const QMutexLocker lock(&m_tableLock);
    // A top-level id gives null even if some map also lists it as a sub-map.
    for (const CEMapWrapper* top : std::as_const(m_eMaps)) {
        if (top->GetId() == id)
            return nullptr;
    }
    // Breadth first from the top-level maps; each map is looked at once, so
    // that a map listed under itself ends the walk.
    QList<CEMapWrapper*> work = m_eMaps;
    std::set<const CEMapWrapper*> seen;
    while (!work.isEmpty()) {
        CEMapWrapper* map = work.takeFirst();
        if (!seen.insert(map).second)
            continue;
        for (const SEMapIndicatorItem& indicator : map->GetItem()->children) {
            if (indicator.kind != kSubMapKind)
                continue;
            if (indicator.id == id)
                return map;
            // A sub-map missing from the hash is not walked, so its own children are not searched.
            if (CEMapWrapper* subMap = m_eMapsById.value(indicator.id))
                work.append(subMap);
        }
    }
    return nullptr;
}

int CDeviceManager::CountPanoramasNamed(const QString& name)
{
    const QMutexLocker lock(&m_tableLock);
    int count = 0;
    // Counts exact, case-sensitive name matches over the id hash.
    for (const CPanoramaWrapper* panorama : std::as_const(m_panoramasById)) {
        if (panorama->GetName() == name)
            ++count;
    }
    return count;
}

// ---- Associations, events, node parameters, rules, schedules ----

void CDeviceManager::UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups)
{
    const QMutexLocker lock(&m_tableLock);
    // The PTZ heads of a camera's own unit come from the tree, not the list.
    for (IServerAgent* server : GetAllServerAgents()) {
        if (!server)
            continue;
        const QList<CDeviceUnitAgent*> units = m_units.value(server->GetDeviceId());
        for (const CDeviceUnitAgent* unit : units) {
            if (!unit)
                continue;
            const std::vector<IPTZAgent*> heads = unit->GetPTZAgents();
            for (ICameraAgent* cameraView : unit->GetCameraAgents()) {
                auto* camera = dynamic_cast<CCameraAgent*>(cameraView);
                if (!camera)
                    continue;
                camera->ClearAssociatedItems();
                for (IPTZAgent* head : heads) {
                    if (head && (head->GetMotorId() == camera->GetDeviceId() || head->GetMotorId() == 0))
                        camera->AddAssociatedItemF(head->GetOriginalServerId(), head->GetDeviceId());
                }
            }
        }
    }
    using Adder = void (CCameraAgent::*)(quint64, quint64);
    for (const SCameraAssociationGroup& group : groups) {
        for (const SCameraAssociation& entry : group.cameras) {
            // List entries for cameras that are not known are dropped.
            CCameraAgent* camera = m_cameras.value(Key(group.serverId, entry.cameraId));
            if (!camera)
                continue;
            // The PTZ motors of the list are not used: the heads of the
            // camera's unit stand in for them (above).
            const std::tuple<const std::vector<SDeviceIDItem>&, Adder, bool> lists[] = {
                {entry.digitalInput, &CCameraAgent::AddAssociatedItemA, false},
                {entry.outputRelay, &CCameraAgent::AddAssociatedItemB, false},
                {entry.microphone, &CCameraAgent::AddAssociatedItemE, false},
                {entry.speaker, &CCameraAgent::AddAssociatedItemG, false},
                {entry.metadataNode, &CCameraAgent::AddAssociatedItemD, true},
                {entry.ivsChannel, &CCameraAgent::AddAssociatedItemC, true},
            };
            for (const auto& [pairs, add, onlyKnown] : lists) {
                for (const SDeviceIDItem& pair : pairs) {
                    if (onlyKnown && !GetDeviceAgent(pair.serverId, pair.deviceId))
                        continue;
                    (camera->*add)(pair.serverId, pair.deviceId);
                }
            }
        }
    }
}

void CDeviceManager::UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events)
{
    const QMutexLocker lock(&m_tableLock);
    // Devices that are unknown, or that are neither metadata nor IVS agents, are ignored.
    for (const auto& [deviceId, names] : NamesByDevice(events)) {
        CDeviceAgent* agent = m_devices.value(Key(serverId, deviceId));
        if (auto* source = dynamic_cast<CMetadataAgent*>(agent))
            source->AssignEventNames(names);
        else if (auto* analytics = dynamic_cast<CIVSAgent*>(agent))
            analytics->AssignEventNames(names);
    }
}

void CDeviceManager::UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events)
{
    const QMutexLocker lock(&m_tableLock);
    for (const auto& [deviceId, names] : NamesByDevice(events)) {
        if (auto* camera = dynamic_cast<CCameraAgent*>(m_devices.value(Key(serverId, deviceId))))
            camera->AssignEdgeEventNames(names);
    }
}

void CDeviceManager::UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters)
{
    const QMutexLocker lock(&m_tableLock);
    for (const auto& [key, info] : parameters) {
        // key.first is the server id and key.second the device id.
        if (auto* source = dynamic_cast<CMetadataAgent*>(m_devices.value(Key(key.first, key.second))))
            source->SetNodeInfo(info);
    }
}

void CDeviceManager::UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items)
{
    const QMutexLocker lock(&m_tableLock);
    // Clears before refilling, so the push replaces the whole rule set. A push for the management
    // agent clears only that agent's list. Any other push clears the lists of that server's
    // devices.
    if (m_managementAgent && m_managementAgent->GetDeviceId() == serverId) {
        m_managementAgent->GetRuntimeInfo()->eventActions.clear();
    } else {
        for (IDeviceAgent* agent : GetDeviceAgentsOfServer(serverId)) {
            if (auto* device = dynamic_cast<CDeviceAgent*>(agent))
                device->GetRuntimeInfo()->eventActions.clear();
        }
    }
    for (const CEventActionPairItem& item : items) {
        // Source id 0 sends an item to the server agent. Items whose target is unknown, or is not
        // a CDeviceAgent, are dropped.
        IDeviceAgent* target = item.GetSourceId() != 0 ? GetDeviceAgent(serverId, item.GetSourceId())
                                                       : static_cast<IDeviceAgent*>(GetServerAgent(serverId));
        if (auto* device = dynamic_cast<CDeviceAgent*>(target))
            device->GetRuntimeInfo()->eventActions.push_back(item);
    }
}

const std::vector<CEventActionPairItem>* CDeviceManager::GetEventActionItems(quint64 serverId, quint64 deviceId)
{
    const QMutexLocker lock(&m_tableLock);
    IDeviceAgent* target =
        deviceId != 0 ? GetDeviceAgent(serverId, deviceId) : static_cast<IDeviceAgent*>(GetServerAgent(serverId));
    auto* device = dynamic_cast<CDeviceAgent*>(target);
    // The pointer is used after the lock is released. A later UpdateEventActionItems clears and
    // refills this same vector.
    return device ? &device->GetRuntimeInfo()->eventActions : nullptr;
}

void CDeviceManager::UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool recordAudio, int retention,
                                              const std::vector<CRecordingSchedule*>& schedules)
{
    const QMutexLocker lock(&m_tableLock);
    CCameraAgent* camera = m_cameras.value(Key(serverId, cameraId));
    if (!camera)
        return;
    // Null schedules are filtered out, so an all-null input sets an empty schedule list.
    std::vector<IRecordingSchedule*> entries;
    for (CRecordingSchedule* schedule : schedules) {
        if (schedule)
            entries.push_back(schedule);
    }
    camera->SetRecordingSchedules(entries);
    // The retention value and the audio flag are stored after the schedules, and only for a known
    // camera.
    camera->SetScheduleValue(retention);
    camera->SetScheduleFlag(recordAudio);
}

void CDeviceManager::EmitDeviceUpdated(quint64 serverId)
{
    // Emitted without taking the table lock.
    emit DeviceUpdated(serverId);
}

// ---- States from the event dispatcher ----

void CDeviceManager::UpdateAlarmStates(quint64 serverId, quint64 deviceId, int eventValue, bool on)
{
    // Changes are collected under the lock and signalled after it is released, in the order they
    // were found.
    struct SFlip {
        quint64 serverId;
        quint64 deviceId;
        bool inAlarm;
    };
    std::vector<SFlip> flips;
    {
        const QMutexLocker lock(&m_tableLock);
        const SDeviceChildKey key{serverId, deviceId, eventValue};
        const auto update = [&](CDeviceAgent* agent) {
            // A signal is sent only when an agent's HasChildren result changes. Example: an agent
            // with no entries that gets an on state records a flip with inAlarm true. A second on
            // state with another event value changes nothing and sends no signal.
            const bool before = agent->HasChildren();
            agent->UpdateChildEntry(key, on);
            if (agent->HasChildren() != before)
                flips.push_back({agent->GetOriginalServerId(), agent->GetDeviceId(), !before});
        };
        // An on state touches only the source and the cameras associated with it. An off state is
        // sent to every device, so the entry is removed wherever it was added.
        if (on) {
            // A camera shows the alarm of a source it is associated with,
            // except a metadata node it only draws the text of.
            const SDeviceIDItem source{serverId, deviceId};
            for (CCameraAgent* camera : std::as_const(m_cameras)) {
                if (camera && camera->IsAssociated(serverId, deviceId) &&
                    !camera->GetAssociationListG().contains(source))
                    update(camera);
            }
            if (CDeviceAgent* agent = m_devices.value(Key(serverId, deviceId)))
                update(agent);
        } else {
            for (CDeviceAgent* agent : std::as_const(m_devices)) {
                if (agent)
                    update(agent);
            }
        }
    }
    // These receivers run with no table lock held.
    for (const SFlip& flip : flips)
        emit AlarmChanged(flip.serverId, flip.deviceId, flip.inAlarm);
}

namespace {

// Stores one recording state on a known camera; false for an unknown one.
bool StoreCameraState(QRecursiveMutex& tableLock, const QHash<QPair<qulonglong, qulonglong>, CCameraAgent*>& cameras,
                      quint64 serverId, quint64 deviceId, void (CCameraAgent::*store)(bool), bool state)
{
    // Takes the same recursive table lock that the member functions use. It returns false for an
    // unknown camera, and the caller then sends no signal.
    const QMutexLocker lock(&tableLock);
    CCameraAgent* camera = cameras.value(qMakePair(serverId, deviceId));
    if (!camera)
        return false;
    (camera->*store)(state);
    return true;
}

} // namespace

void CDeviceManager::SetCameraRecording(quint64 serverId, quint64 deviceId, bool state)
{
    // The state is stored before the signal, so receivers read the new value.
    if (StoreCameraState(m_tableLock, m_cameras, serverId, deviceId, &CCameraAgent::SetRecording, state))
        emit StartRecording(serverId, deviceId, state);
}

void CDeviceManager::SetCameraSecondStreamRecording(quint64 serverId, quint64 deviceId, bool state)
{
    if (StoreCameraState(m_tableLock, m_cameras, serverId, deviceId, &CCameraAgent::SetSecondStreamRecording, state))
        emit StartSecondStreamRecording(serverId, deviceId, state);
}

void CDeviceManager::SetCameraManualRecording(quint64 serverId, quint64 deviceId, bool state)
{
    if (StoreCameraState(m_tableLock, m_cameras, serverId, deviceId, &CCameraAgent::SetManualRecording, state))
        emit StartManualRecording(serverId, deviceId, state);
}

void CDeviceManager::SetDigitalIOState(quint64 serverId, quint64 deviceId, bool state)
{
    {
        const QMutexLocker lock(&m_tableLock);
        // An unknown device, or a device that is not a digital I/O agent, returns with no signal.
        auto* io = dynamic_cast<CDIOAgent*>(m_devices.value(Key(serverId, deviceId)));
        if (!io)
            return;
        io->SetInputState(state);
    }
    // Emitted after the lock block closes, following the file's rule that signals are sent without
    // the lock.
    emit IOStateUpdated(serverId, deviceId, state);
}

void CDeviceManager::EmitUpdateDeviceConnectionStatus(quint64 serverId, quint64 deviceId, bool connected)
{
    // Relays the state straight to the signal without looking up or storing it.
    emit UpdateDeviceConnectionStatus(serverId, deviceId, connected);
}
