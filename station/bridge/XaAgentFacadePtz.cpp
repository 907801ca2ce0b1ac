// The agent facade's PTZ, patrol, preset and digital output operations: PTZ
// requests go to the camera's PTZ agent, presets and patrol groups are read
// from it and kept for 15 s, outputs are set through the digital I/O agents
// of the server's device units after the user's rights are checked.
//
// Every wait is bounded: a patrol answer that does not come within the
// patrol wait fails the reading, and answers are taken only for the request
// they belong to (the PTZ agent's server and device).
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDIOAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IPTZAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/rpc/SoapResultCodes.h"
#include "common/GridText.h"
#include "common/Logger.h"
#include "station/bridge/DeviceOrder.h"
#include "station/bridge/XaAgentFacade.h"
#include "xasp/PTZSettings.h"

namespace {

// Right kinds and numbers an output needs.
constexpr int kOutputRightKindA = 15;
constexpr int kOutputRightA = 300;
constexpr int kOutputRightKindB = 14;
constexpr int kOutputRightB = 700;
// Written as CameraType into every settings structure that GetPatrolStatus fills.
constexpr int kPtzCameraType = 100;
// A recording server the bridge uses: its list entry value is 1.
constexpr int kUsedServerEntry = 1;

// Monotonic milliseconds, used for the patrol cache age when m_tick is not set, so wall-clock
// changes do not age the entries.
uint64_t SteadyMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Each axis is -1, 0 or 1: the direction of the move, where 0 leaves that axis still.
struct MoveValues {
    int pan = 0, tilt = 0, zoom = 0, focus = 0;
};

// The move of a command word, or false.
bool MoveOf(const std::string& word, MoveValues& move)
{
    // Table words must match exactly. For example, "PanLeft" gives pan -1, and "UpRight" gives pan
    // 1 and tilt 1.
    static const struct {
        const char* word;
        MoveValues values;
    } kMoves[] = {
        {"PanLeft", {-1, 0, 0, 0}},   {"PanRight", {1, 0, 0, 0}},    {"TiltUp", {0, 1, 0, 0}},
        {"TiltDown", {0, -1, 0, 0}},  {"UpLeft", {-1, 1, 0, 0}},     {"UpRight", {1, 1, 0, 0}},
        {"DownLeft", {-1, -1, 0, 0}}, {"DownRight", {1, -1, 0, 0}},  {"ZoomTele", {0, 0, 1, 0}},
        {"ZoomWide", {0, 0, -1, 0}},
    };
    for (const auto& entry : kMoves)
        if (word == entry.word) {
            move = entry.values;
            return true;
        }
    // Focus words match anywhere in the text, so "FocusNear2" gives focus 1. FocusNear is tried
    // before FocusFar.
    if (word.find("FocusNear") != std::string::npos) {
        move = {0, 0, 0, 1};
        return true;
    }
    if (word.find("FocusFar") != std::string::npos) {
        move = {0, 0, 0, -1};
        return true;
    }
    return false;
}

} // namespace

// Finds the camera's device, then its unit by parent id on the device's original server. It
// returns the first PTZ agent in the unit's list whose motor id is the camera's id or 0.
IPTZAgent* CXaAgentFacde::FindPTZAgent(uint64_t serverId, uint64_t deviceId)
{
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return nullptr;
    IDeviceAgent* device = manager->GetDeviceAgent(serverId, deviceId);
    if (device == nullptr)
        return nullptr;
    IDeviceUnitAgent* unit = manager->GetDeviceUnitAgent(device->GetOriginalServerId(), device->GetParentId());
    if (unit == nullptr)
        return nullptr;
    // A head names the camera it moves (its motor id; 0: every camera of
    // the unit).
    for (IPTZAgent* ptz : unit->GetPTZAgents())
        if (ptz != nullptr && (ptz->GetMotorId() == device->GetDeviceId() || ptz->GetMotorId() == 0))
            return ptz;
    return nullptr;
}

bool CXaAgentFacde::SendPTZCommand(std::string, std::string control, const XaspSessionRecord& session)
{
    // With no PTZ head the command returns false. With one it returns true whatever the control
    // word, even an unknown one.
    IPTZAgent* ptz = FindPTZAgent(session.serverId, session.deviceId);
    if (ptz == nullptr)
        return false;
    const qulonglong target = ptz->GetTargetServerId();
    // Every PTZ request carries the wall-clock milliseconds since the epoch as its timestamp.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qulonglong camera = session.deviceId;
    MoveValues move;
    // Table moves are tried first, then the exact stop words, then the "PresetGo" and "Patrol"
    // prefixes.
    if (MoveOf(control, move)) {
        ptz->PtzMove(target, now, camera, 0, move.pan, move.tilt, move.zoom, move.focus);
    } else if (control == "Home") {
        ptz->PtzHome(target, now, camera, 0);
    } else if (control == "PanStop") {
        ptz->PtzStop(target, now, camera, 0, true, false, false, false);
    } else if (control == "TiltStop") {
        ptz->PtzStop(target, now, camera, 0, false, true, false, false);
    } else if (control == "TiltPanStop") {
        ptz->PtzStop(target, now, camera, 0, true, true, false, false);
    } else if (control == "ZoomStop") {
        ptz->PtzStop(target, now, camera, 0, false, false, true, false);
    } else if (control == "FocusStop") {
        ptz->PtzStop(target, now, camera, 0, false, false, false, true);
    } else if (control.compare(0, 8, "PresetGo") == 0) {
        int number = 0;
        if (std::sscanf(control.c_str(), "PresetGo %d", &number) == 1)
            ptz->GotoPreset(target, now, camera, 0, number);
    } else if (control.compare(0, 6, "Patrol") == 0) {
        int number = 0;
        // Patrol numbers are 1-based: "Patrol 3" starts patrol index 2, and "Patrol 0" or a
        // negative number stops the patrol.
        if (std::sscanf(control.c_str(), "Patrol %d", &number) == 1) {
            if (number > 0)
                ptz->StartPatrol(now, static_cast<uint32_t>(camera), 0, static_cast<uint>(number - 1));
            else
                ptz->StopPatrol(now, static_cast<uint32_t>(camera), 0);
        }
    }
    return true;
}

bool CXaAgentFacde::SendJoystickPTZ(std::string, const XaspSessionRecord& session, int x, int y, int z)
{
    IPTZAgent* ptz = FindPTZAgent(session.serverId, session.deviceId);
    if (ptz == nullptr)
        return false;
    ptz->PtzJoystick(ptz->GetTargetServerId(), QDateTime::currentMSecsSinceEpoch(), session.deviceId, 0, x, y, z);
    return true;
}

// Serves presets and patrol groups from m_patrolCache while the entry is younger than
// kPatrolCacheMs. Otherwise it reads the presets from the head and, if there are any, the patrol
// groups through the device manager's signal, then caches both. m_patrolCacheLock is held
// throughout, so readings are serialised.
bool CXaAgentFacde::GetPatrolSettings(uint64_t serverId, uint64_t deviceId, IPTZAgent& ptz, uint64_t now,
                                      SPresetList& presets, QList<SPatrolItem>& groups)
{
    QMutexLocker cacheLock(&m_patrolCacheLock);
    const auto key = std::make_pair(serverId, deviceId);
    auto cached = m_patrolCache.find(key);
    // The age is unsigned: a now earlier than readAt wraps to a huge age and forces a new reading.
    if (cached != m_patrolCache.end() && now - cached->second.readAt < static_cast<uint64_t>(kPatrolCacheMs)) {
        presets = cached->second.presets;
        groups = cached->second.groups;
        return true;
    }
    SPresetList answer = ptz.GetPresets(ptz.GetTargetServerId(), true);
    // An empty reading falls back to the cached presets, however old, as long as they had any.
    if (answer.presets.isEmpty() && cached != m_patrolCache.end() && !cached->second.presets.presets.isEmpty())
        answer = cached->second.presets;
    // Only trailing unnamed presets are dropped; an unnamed one followed by a named one stays in
    // place.
    while (!answer.presets.isEmpty() && answer.presets.last().presetName.isEmpty())
        answer.presets.removeLast();
    groups.clear();
    // With no presets no patrol reading is made, and the entry caches empty groups.
    if (!answer.presets.isEmpty()) {
        IDeviceManager* manager = DeviceManager();
        if (manager == nullptr)
            return false;
        QMutexLocker waitLock(&m_patrolSettingsMutex);
        // The answer must carry this pair, the head's target server and device;
        // OnGotPatrolSettings ignores answers for any other head.
        m_patrolSettingsFor = {ptz.GetTargetServerId(), ptz.GetDeviceId()};
        m_patrolSettingsAnswered = false;
        // With a direct connection the slot runs on the emitting thread. It takes
        // m_patrolSettingsMutex unless that thread is this one.
        const QMetaObject::Connection connection =
            connect(manager, &IDeviceManager::GetPatrolSettingsFinished, this, &CXaAgentFacde::OnGotPatrolSettings,
                    Qt::DirectConnection);
        // The answer may come on this thread, inside the request: the slot
        // then finds the mutex held by its own thread.
        m_patrolSettingsWaiter = std::this_thread::get_id();
        ptz.GetPatrolSettings();
        const QDeadlineTimer deadline(m_patrolWaitMs.load());
        // The loop guards against spurious wake-ups, and the deadline runs m_patrolWaitMs from the
        // moment the request was sent.
        while (!m_patrolSettingsAnswered && !deadline.hasExpired())
            m_patrolSettingsWait.wait(&m_patrolSettingsMutex, deadline);
        m_patrolSettingsWaiter = std::thread::id();
        disconnect(connection);
        // A timeout leaves the cache untouched, so the next call asks the head again.
        if (!m_patrolSettingsAnswered) {
            DebugTrace(0, 0, "GetPatrolSettings() no answer within %d ms\n", m_patrolWaitMs.load());
            return false;
        }
        groups = m_patrolGroups;
    }
    PatrolCacheEntry& entry = m_patrolCache[key];
    entry.readAt = now;
    entry.presets = answer;
    entry.groups = groups;
    presets = answer;
    return true;
}

// Fills settings from the head's capabilities, presets and patrol groups. Only when some group has
// a point does it also ask the head for its patrol status.
bool CXaAgentFacde::GetPatrolStatus(std::string, std::string, const XaspSessionRecord& session,
                                    CPTZSettings& settings, CPTZSettingsExt& capabilities)
{
    IPTZAgent* ptz = FindPTZAgent(session.serverId, session.deviceId);
    if (ptz == nullptr)
        return false;
    settings.SupportHome = ptz->SupportsHome() ? 1 : 0;
    settings.SupportMouseMove = ptz->SupportsMove() ? 1 : 0;
    settings.PTZEnable = 1;
    settings.CameraType = kPtzCameraType;
    // Starts from no presets, no group points, patrol off and both indices -1. Every early return
    // keeps these values.
    settings.PresetSet.fill(0);
    XaspPatrolSetting& patrol = settings.PatrolSetting;
    for (XaspPatrolGroup& group : patrol.groups)
        group.pointCount = 0;
    patrol.enable = 0;
    patrol.reserved = 0;
    patrol.activeGroupIndex = -1;
    patrol.eventTriggerGroupIndex = -1;

    SPresetList presets;
    QList<SPatrolItem> groups;
    // When m_tick is set it replaces the steady clock for the cache age.
    const uint64_t now = m_tick ? m_tick() : SteadyMs();
    if (!GetPatrolSettings(session.serverId, session.deviceId, *ptz, now, presets, groups))
        return false;
    // The count is capped at kPresetCount. Presets numbered outside 0 to kPresetCount-1 count
    // toward it but are neither marked nor named.
    settings.MaxPresetNumber = std::min<int>(static_cast<int>(presets.presets.size()), CPTZSettings::kPresetCount);
    settings.SetPresetByIndex = presets.setPresetByIndex ? 1 : 0;
    for (const SPresetItem& preset : presets.presets) {
        if (preset.presetNo < 0 || preset.presetNo >= CPTZSettings::kPresetCount)
            continue;
        settings.PresetSet[static_cast<size_t>(preset.presetNo)] = 1;
        settings.PresetName[static_cast<size_t>(preset.presetNo)] = preset.presetName.toStdString();
    }
    // Without presets the call still succeeds, with patrol left disabled.
    if (presets.presets.isEmpty())
        return true;
    const int groupCount = std::min<int>(static_cast<int>(groups.size()), CPTZSettings::kPatrolGroupCount);
    bool anyPoint = false;
    for (int g = 0; g < groupCount; ++g) {
        const SPatrolItem& item = groups[g];
        XaspPatrolGroup& group = patrol.groups[static_cast<size_t>(g)];
        // Points beyond kPatrolPointCount are dropped. A group's period is its first preset's
        // duration, or 0 for an empty group.
        group.pointCount = std::min<int>(static_cast<int>(item.presets.size()), CPTZSettings::kPatrolPointCount);
        for (int p = 0; p < group.pointCount; ++p)
            group.points[static_cast<size_t>(p)] = item.presets[p].presetNo;
        group.period = item.presets.isEmpty() ? 0 : item.presets.first().presetDuration;
        group.preTime = 0;
        group.nextPoint = 0;
        group.name = ShortPTZName(item.name.toStdString());
        anyPoint = anyPoint || group.pointCount > 0;
    }
    // When no group has a point, no status request is made.
    if (!anyPoint)
        return true;
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return false;
    SPatrolStatus status;
    {
        QMutexLocker waitLock(&m_patrolStatusMutex);
        // Follows the same wait pattern as GetPatrolSettings, matched on the head's target server
        // and device.
        m_patrolStatusFor = {ptz->GetTargetServerId(), ptz->GetDeviceId()};
        m_patrolStatusAnswered = false;
        const QMetaObject::Connection connection =
            connect(manager, &IDeviceManager::GetPatrolStatusFinished, this, &CXaAgentFacde::OnGotPatrolStatus,
                    Qt::DirectConnection);
        m_patrolStatusWaiter = std::this_thread::get_id();
        ptz->GetPatrolStatus();
        const QDeadlineTimer deadline(m_patrolWaitMs.load());
        while (!m_patrolStatusAnswered && !deadline.hasExpired())
            m_patrolStatusWait.wait(&m_patrolStatusMutex, deadline);
        m_patrolStatusWaiter = std::thread::id();
        disconnect(connection);
        if (!m_patrolStatusAnswered) {
            DebugTrace(0, 0, "GetPatrolStatus() no answer within %d ms\n", m_patrolWaitMs.load());
            return false;
        }
        status = m_patrolStatus;
    }
    patrol.enable = status.doingPatrol ? 1 : 0;
    const int index = static_cast<int>(status.appliedPatrolIndex);
    // For example, applied index 2 with three groups gives 2. With two groups, or when no patrol
    // is running, it gives -1. Only 0 to 3 are accepted.
    patrol.activeGroupIndex = status.doingPatrol && index >= 0 && index <= 3 && index < groupCount ? index : -1;
    patrol.eventTriggerGroupIndex = -1;
    // The auto-pan bit is cleared only after a status answer arrives; every earlier return leaves
    // capabilities as they were passed in.
    capabilities.PTZCapability &= ~CPTZSettingsExt::kAutoPanBit;
    return true;
}

void CXaAgentFacde::OnGotPatrolSettings(int result, qulonglong serverId, qulonglong deviceId,
                                        SPatrolSettings settings)
{
    // Inside the request the waiting thread already holds the mutex, so locking it again there is
    // skipped.
    const bool ownThread = m_patrolSettingsWaiter == std::this_thread::get_id();
    if (!ownThread)
        m_patrolSettingsMutex.lock();
    // Only the first answer for the awaited pair counts; late answers and answers for other heads
    // change nothing.
    if (!m_patrolSettingsAnswered && m_patrolSettingsFor == std::make_pair<uint64_t, uint64_t>(serverId, deviceId)) {
        // A failed reading gives no groups.
        m_patrolGroups = result == xaagent::kAgentResultOk ? settings.patrols : QList<SPatrolItem>();
        m_patrolSettingsAnswered = true;
        m_patrolSettingsWait.wakeOne();
    }
    if (!ownThread)
        m_patrolSettingsMutex.unlock();
}

void CXaAgentFacde::OnGotPatrolStatus(int result, qulonglong serverId, qulonglong deviceId, SPatrolStatus status)
{
    // Same own-thread rule as OnGotPatrolSettings, applied to the status wait.
    const bool ownThread = m_patrolStatusWaiter == std::this_thread::get_id();
    if (!ownThread)
        m_patrolStatusMutex.lock();
    if (!m_patrolStatusAnswered && m_patrolStatusFor == std::make_pair<uint64_t, uint64_t>(serverId, deviceId)) {
        // A failed reading counts as no patrol running.
        m_patrolStatus = result == xaagent::kAgentResultOk ? status : SPatrolStatus();
        m_patrolStatusAnswered = true;
        m_patrolStatusWait.wakeOne();
    }
    if (!ownThread)
        m_patrolStatusMutex.unlock();
}

// ---------------------------------------------------------------------------
// Digital outputs

void CXaAgentFacde::WaitUntilConnected(uint64_t serverId)
{
    // m_awaitedServer holds a single server, so waits are serialised by m_connectSerial.
    QMutexLocker serial(&m_connectSerial);
    IDeviceManager* manager = DeviceManager();
    IServerAgent* server = manager != nullptr ? manager->GetServerAgent(serverId) : nullptr;
    if (server == nullptr || server->GetConnectStatus() == IServerAgent::Connected)
        return;
    // UniqueConnection keeps repeated waits from connecting the slot twice; the connection stays
    // in place after the wait.
    connect(server, &IServerAgent::ConnectionStatusChanged, this, &CXaAgentFacde::OnConnectionStatusChanged,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    // The status is checked again under m_connectMutex, which the slot also takes before waking. A
    // change between the first check and the wait is therefore not lost.
    QMutexLocker lock(&m_connectMutex);
    m_awaitedServer = serverId;
    // Returns after kConnectWaitMs whether or not the server connected; the caller is not told
    // which.
    const QDeadlineTimer deadline(kConnectWaitMs);
    while (server->GetConnectStatus() != IServerAgent::Connected && !deadline.hasExpired())
        m_connectWait.wait(&m_connectMutex, deadline);
}

// Wakes the waiter only for the awaited server, and only once that server reports Connected.
void CXaAgentFacde::OnConnectionStatusChanged(qulonglong serverId)
{
    QMutexLocker lock(&m_connectMutex);
    IDeviceManager* manager = DeviceManager();
    IServerAgent* server = manager != nullptr ? manager->GetServerAgent(serverId) : nullptr;
    if (serverId == m_awaitedServer && server != nullptr && server->GetConnectStatus() == IServerAgent::Connected)
        m_connectWait.wakeOne();
}

// Searches, in sorted order, the digital I/O agents of the management server's recording servers
// for device. The first permitted output that matches is set and true is returned.
bool CXaAgentFacde::XASPForceOutput(std::string, uint32_t, std::string, int, bool on, uint32_t,
                                    const DeviceUniqueId& device)
{
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return false;
    QList<IRecordingServerAgent*> servers;
    // Without a management server the list stays empty and the call returns false.
    if (IManagementServerAgent* management = manager->GetManagementServerAgent()) {
        if (auto* agent = dynamic_cast<IAgent*>(management))
            servers = manager->GetRecordingServerAgentsOf(agent->GetOriginalServerId());
    } else {
        DebugTrace(1198, 0, "CXaAgentFacde::XASPForceOutput() unable to get IManagementServerAgent object.\n");
    }
    const std::string key = KeyText();
    for (IRecordingServerAgent* server : servers) {
        auto* serverAgent = dynamic_cast<IAgent*>(server);
        // Only recording servers whose mode is kUsedServerEntry are searched, and a server that is
        // not an IAgent is skipped.
        if (serverAgent == nullptr || server->GetServerMode() != kUsedServerEntry)
            continue;
        QList<IDeviceUnitAgent*> units = manager->GetDeviceUnitAgents(serverAgent->GetOriginalServerId());
        SortDevicesInOrder(units, DescribeDeviceAgent<IDeviceUnitAgent>);
        for (IDeviceUnitAgent* unit : units) {
            if (unit == nullptr)
                continue;
            std::vector<IDIOAgent*> outputs = unit->GetDigitalIOAgents();
            SortDevicesInOrder(outputs, DescribeDeviceAgent<IDIOAgent>);
            for (IDIOAgent* output : outputs) {
                if (output == nullptr)
                    continue;
                const uint64_t serverId = output->GetOriginalServerId();
                const uint64_t deviceId = output->GetDeviceId();
                // Both rights are required; an output missing either is skipped before its
                // identity is compared.
                if (!manager->HasAccessRight(kOutputRightKindA, kOutputRightA, serverId, deviceId)
                    || !manager->HasAccessRight(kOutputRightKindB, kOutputRightB, serverId, deviceId))
                    continue;
                DeviceUniqueId identity;
                identity.Set(key, serverId, deviceId);
                // Identities use this facade's key. An input with a matching identity is skipped.
                if (!(identity == device) || output->IsInput())
                    continue;
                QElapsedTimer spent;
                spent.start();
                // Waits up to kConnectWaitMs for the output's server to connect. SetOutput is
                // called even if the server is still not connected.
                WaitUntilConnected(serverId);
                DebugTrace(1246, 0, "XASPForceOutput() WaitUntilConnected() spend %u ms\n",
                           static_cast<unsigned>(spent.elapsed()));
                output->SetOutput(on);
                return true;
            }
        }
    }
    // Returns false when no permitted output matches device.
    return false;
}
