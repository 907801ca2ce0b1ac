/*
 * Keeps the channel agents of one unit in per-kind maps keyed by device id, hands out snapshots of
 * them, and turns a status node into channel state and signals. Attaching stores raw pointers
 * under m_lock, and DetachAll, also run by the destructor, only empties the maps.
 * OnDeviceUnitStatus walks each map, finds the channel's child node by device id and reads its
 * keyed decimal values through ReadStatusValue. A connection change goes first to the unit's own
 * identity, then to every attached channel.
 */
#include "agent/devices/DeviceUnitAgent.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <QMutexLocker>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"

namespace {

// The caller holds m_lock. The result is a snapshot in ascending device id order, and each Agent*
// converts implicitly to Interface*, so agents attached or detached later do not change a returned
// list.
template <typename Interface, typename Agent>
std::vector<Interface*> ListOf(const std::map<qulonglong, Agent*>& agents)
{
    std::vector<Interface*> list;
    list.reserve(agents.size());
    for (const auto& [id, agent] : agents)
        list.push_back(agent);
    return list;
}

// The key is the device id at attach time, so an agent whose id changes afterwards stays under its
// old key.
template <typename Agent>
bool Attach(QMutex& lock, std::map<qulonglong, Agent*>& agents, Agent* agent)
{
    if (agent == nullptr)
        return false;
    const QMutexLocker locker(&lock);
    agents[agent->GetDeviceId()] = agent;
    return true;
}

// A linear scan that returns the first child with the id; any later child with the same id is
// never seen.
const SDeviceStatusNode* FindChild(const SDeviceStatusNode& node, qulonglong deviceId)
{
    for (const SDeviceStatusNode& child : node.children)
        if (child.id == deviceId)
            return &child;
    return nullptr;
}

// True when `key` is present; its value, read as a number, goes to `value`.
bool FindValue(const SDeviceStatusNode& child, const char* key, int& value)
{
    // On a missing key `value` is left untouched.
    const auto found = child.statuses.find(key);
    if (found == child.statuses.end())
        return false;
    value = CDeviceUnitAgent::ReadStatusValue(found->second);
    return true;
}

} // namespace

CDeviceUnitAgent::~CDeviceUnitAgent() { DetachAll(); }

int CDeviceUnitAgent::ReadStatusValue(const std::string& text)
{
    // errno is cleared first because strtoll sets it only on overflow, and a stale ERANGE would
    // push a normal number to a clamp.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Without digits `end` stays at the start, so " x12" reads as 0.
    if (end == text.c_str())
        return 0;
    // Example: "5000000000" exceeds INT_MAX and gives INT_MAX. "99999999999999999999" makes
    // strtoll return LLONG_MAX with ERANGE, also giving INT_MAX. "-3000000000" gives INT_MIN.
    if (value > INT_MAX || (errno == ERANGE && value > 0))
        return INT_MAX;
    if (value < INT_MIN || (errno == ERANGE && value < 0))
        return INT_MIN;
    // Trailing text is ignored, so "12ab" reads as 12.
    return static_cast<int>(value);
}

std::vector<ICameraAgent*> CDeviceUnitAgent::GetCameraAgents() const
{
    const QMutexLocker locker(&m_lock);
    return ListOf<ICameraAgent>(m_cameraAgents);
}

std::vector<IDIOAgent*> CDeviceUnitAgent::GetDigitalIOAgents() const
{
    const QMutexLocker locker(&m_lock);
    return ListOf<IDIOAgent>(m_dioAgents);
}

std::vector<IPTZAgent*> CDeviceUnitAgent::GetPTZAgents() const
{
    const QMutexLocker locker(&m_lock);
    return ListOf<IPTZAgent>(m_ptzAgents);
}

std::vector<IMetadataAgent*> CDeviceUnitAgent::GetMetadataAgents() const
{
    const QMutexLocker locker(&m_lock);
    return ListOf<IMetadataAgent>(m_metadataAgents);
}

std::vector<IIVSAgent*> CDeviceUnitAgent::GetIVSAgents() const
{
    const QMutexLocker locker(&m_lock);
    return ListOf<IIVSAgent>(m_ivsAgents);
}

int CDeviceUnitAgent::GetUnitKind() const
{
    const QMutexLocker locker(&m_lock);
    return m_unitKind;
}

std::string CDeviceUnitAgent::GetUnitTextB() const
{
    const QMutexLocker locker(&m_lock);
    return m_unitTextB;
}

std::string CDeviceUnitAgent::GetUnitTextA() const
{
    const QMutexLocker locker(&m_lock);
    return m_unitTextA;
}

bool CDeviceUnitAgent::HasPTZAgent() const
{
    const QMutexLocker locker(&m_lock);
    return !m_ptzAgents.empty();
}

void CDeviceUnitAgent::SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                                     uint64_t targetServerId)
{
    // The unit's own fields are set before m_lock is taken. The channels then follow in the order
    // PTZ, digital I/O, camera, metadata, analytics, all under the lock, so an attach waits until
    // every channel has the new values.
    CDeviceAgent::SetConnection(hostAddress, port, originalServerId, targetServerId);
    const QMutexLocker locker(&m_lock);
    const auto pass = [&](const auto& agents) {
        for (const auto& [id, agent] : agents)
            agent->SetConnection(hostAddress, port, originalServerId, targetServerId);
    };
    pass(m_ptzAgents);
    pass(m_dioAgents);
    pass(m_cameraAgents);
    pass(m_metadataAgents);
    pass(m_ivsAgents);
}

bool CDeviceUnitAgent::AttachCameraAgent(CCameraAgent* agent) { return Attach(m_lock, m_cameraAgents, agent); }

bool CDeviceUnitAgent::AttachDigitalIOAgent(CDIOAgent* agent) { return Attach(m_lock, m_dioAgents, agent); }

bool CDeviceUnitAgent::AttachPTZAgent(CPTZAgent* agent) { return Attach(m_lock, m_ptzAgents, agent); }

bool CDeviceUnitAgent::AttachMetadataAgent(CMetadataAgent* agent) { return Attach(m_lock, m_metadataAgents, agent); }

bool CDeviceUnitAgent::AttachIVSAgent(CIVSAgent* agent) { return Attach(m_lock, m_ivsAgents, agent); }

// Only the pointers are forgotten; the agents are neither deleted nor told.
void CDeviceUnitAgent::DetachAll()
{
    const QMutexLocker locker(&m_lock);
    m_cameraAgents.clear();
    m_dioAgents.clear();
    m_ptzAgents.clear();
    m_metadataAgents.clear();
    m_ivsAgents.clear();
}

void CDeviceUnitAgent::OnDeviceUnitStatus(const SDeviceStatusNode& node)
{
    const QMutexLocker locker(&m_lock);
    // `value` is shared across every key, but it is read only right after a FindValue that
    // returned true, so a missing key never sees a stale value.
    int value = 0;
    for (const auto& [id, ptz] : m_ptzAgents) {
        const SDeviceStatusNode* child = FindChild(node, ptz->GetDeviceId());
        if (child == nullptr || !FindValue(*child, "lock", value))
            continue;
        // Locked keeps the head's self-lock flag and unlocked clears both flags. Any other lock
        // value changes nothing and emits nothing.
        if (value == kLockLocked) {
            ptz->SetControlLock(true, ptz->IsControlLockedBySelf());
            emit UpdatePTZControlLock(ptz->GetOriginalServerId(), ptz->GetDeviceId(), true, QString());
        } else if (value == kLockUnlocked) {
            ptz->SetControlLock(false, false);
            emit UpdatePTZControlLock(ptz->GetOriginalServerId(), ptz->GetDeviceId(), false, QString());
        }
    }
    for (const auto& [id, dio] : m_dioAgents) {
        const SDeviceStatusNode* child = FindChild(node, dio->GetDeviceId());
        if (child == nullptr || !FindValue(*child, "trigger", value))
            continue;
        // An input is on only for kTriggerInputActive and an output only for kTriggerOutputOn; any
        // other value gives false. The signal is sent on every status, changed or not.
        const bool state = dio->IsInput() ? value == kTriggerInputActive : value == kTriggerOutputOn;
        dio->SetInputState(state);
        emit IOStateUpdated(dio->GetOriginalServerId(), dio->GetDeviceId(), state);
    }
    for (const auto& [id, camera] : m_cameraAgents) {
        const SDeviceStatusNode* child = FindChild(node, camera->GetDeviceId());
        if (child == nullptr)
            continue;
        const qulonglong serverId = camera->GetOriginalServerId();
        const qulonglong deviceId = camera->GetDeviceId();
        if (FindValue(*child, "connection", value)) {
            // Every value but kConnectionLost counts as connected, and the camera is updated and
            // the signal sent only when that differs from its current flag.
            const bool connected = value != kConnectionLost;
            if (connected != camera->IsConnected()) {
                camera->SetConnected(connected);
                emit UpdateConnectionStatus(serverId, deviceId, connected);
            }
        }
        if (FindValue(*child, "record", value)) {
            // Values 1 and 3 read as not recording and any other as recording. Unlike the
            // connection, this is stored and signalled on every status.
            const bool recording = value != 1 && value != 3;
            camera->SetRecording(recording);
            emit StartRecording(serverId, deviceId, recording);
        }
        if (FindValue(*child, "record2", value)) {
            const bool recording = value != 1 && value != 3;
            camera->SetSecondStreamRecording(recording);
            emit StartSecondStreamRecording(serverId, deviceId, recording);
        }
        if (FindValue(*child, "recordingType", value)) {
            // Only 1 reads as manual.
            const bool manual = value == 1;
            camera->SetManualRecording(manual);
            emit StartManualRecording(serverId, deviceId, manual);
        }
        // The lens values are stored as read and emit no signal.
        if (FindValue(*child, "Immervision-Setting", value))
            camera->SetLensSetting(value);
        if (FindValue(*child, "immervisionSDKId", value))
            camera->SetLensSdkId(value);
    }
}

// Scans every PTZ head, matching on its current device id rather than the map key. A lock keeps
// the self flag, an unlock clears it, and the signal is sent even when nothing changed. An unknown
// id does nothing.
void CDeviceUnitAgent::UpdateAttachedState(qulonglong deviceId, bool locked)
{
    const QMutexLocker locker(&m_lock);
    for (const auto& [id, ptz] : m_ptzAgents) {
        if (ptz->GetDeviceId() != deviceId)
            continue;
        ptz->SetControlLock(locked, locked ? ptz->IsControlLockedBySelf() : false);
        emit UpdatePTZControlLock(ptz->GetOriginalServerId(), ptz->GetDeviceId(), locked, QString());
    }
}

void CDeviceUnitAgent::SetUnitTextA(const std::string& text)
{
    const QMutexLocker locker(&m_lock);
    m_unitTextA = text;
}

void CDeviceUnitAgent::SetUnitTextB(const std::string& text)
{
    const QMutexLocker locker(&m_lock);
    m_unitTextB = text;
}

void CDeviceUnitAgent::SetUnitKind(int kind)
{
    const QMutexLocker locker(&m_lock);
    m_unitKind = kind;
}
