// CEventDispatcher: configuration-change events of the management server,
// the failover log read again, and the failover detector's decisions.
#include "agent/session/EventDispatcher.h"

#include <iostream>
#include <vector>

#include "agent/api/IRecordingServerAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/RecordingServerAgent.h"
#include "agent/session/LoginStepRunner.h"

namespace {

// Value RunSteps returns when every step of a runner has finished; any other value sends the event
// back to the queue for a retry.
constexpr int kStepsDone = 1000;
// Serve mode of a failover server.
constexpr int kServeModeFailover = 2;
// Event id used to read the server list again when a device change arrives while serverType is
// kServerOneX.
constexpr int kServerListEvent = 6033;
constexpr int kDeviceChangeEvent = 4000;

// Events after which the current role is read again; HandleModificationEvent stops early when the
// role turns out unchanged.
bool IsRoleEvent(int eventId)
{
    return eventId == 6013 || eventId == 6014 || eventId == 6017 || eventId == 6018 || eventId == 6022;
}

// Events whose only reaction is reading again what they name.
bool IsPlainReadEvent(int eventId)
{
    switch (eventId) {
    case 6000:
    case 6001:
    case 6002:
    case 6003:
    case 6004:
    case 6005:
    case 6006:
    case 6026:
    case 6027:
    case 6028:
    case 6040:
    case 6048:
    case 6052:
    case 6053:
    case 6055:
    case 6056:
    case 6057:
    case 6066:
    case 6068:
    case 6069:
    case 6072:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds a step runner for the event with the management agent's client-defined keys, or an empty
// map when there is no management agent. It is added to runningHandlers so StopRunners can reach
// it; the caller ends it with RemoveHandler or hands it to RetryRequest.
CProtocolHandler* CEventDispatcher::CreateEventRunner(const SEventInfo& event)
{
    std::map<int, std::string> names;
    if (CManagementServerAgent* management = ManagementAgent())
        names = management->GetClientDefinedKeys();
    auto* runner = new CEventProtocolHandler(deviceManager, event, names);
    runningHandlers.append(runner);
    return runner;
}

// Returns true only when handling the event changed the management agent's setting cache. `runner`
// is null on first delivery and is the queued runner on a retry, which then resumes from its
// current step.
bool CEventDispatcher::HandleModificationEvent(SEventInfo event, CProtocolHandler* runner)
{
    CManagementServerAgent* management = ManagementAgent();
    if (management == nullptr)
        return false;
    // Cleared first so the check at the end sees only changes made while this event is handled.
    management->ClearSettingCacheChanged();

    // A role event whose role re-read finds no change ends here with false, before any runner is
    // created or removed.
    if (IsRoleEvent(event.eventId)) {
        const quint64 managementId = management->GetDeviceId();
        std::cout << "MGS id : " << managementId << " / connect status A : " << management->GetConnectStatus() << std::flush;
        const bool changed = HasCurrentRoleChanged();
        std::cout << "MGS id : " << managementId << " / connect status B : " << management->GetConnectStatus() << std::flush;
        if (!changed)
            return false;
        // For kServerOneX a role change also re-reads devices through a throwaway handler that is
        // not added to runningHandlers, so StopRunners cannot stop it; its result is ignored.
        if (serverType == kServerOneX) {
            SEventInfo devices = event;
            devices.eventId = kDeviceChangeEvent;
            CEventProtocolHandler temporary(deviceManager, devices, management->GetClientDefinedKeys());
            temporary.RunSteps();
        }
    }

    if (runner != nullptr)
        std::cout << "Retry modification event " << event.eventId << ". "
                  << "Start from protocol " << runner->GetCurrentStepCode() << ". "
                  << "Host: " << address << std::flush;
    else
        runner = CreateEventRunner(event);

    // Runs the runner's remaining steps; false when they failed and the
    // event was queued again.
    const auto run = [&]() {
        // On failure the same runner is queued again with the event and stays registered; the
        // false result makes the caller return without RemoveHandler.
        if (runner->RunSteps() != kStepsDone) {
            RetryRequest(kRequestModificationEvent, QVariant::fromValue(event), runner);
            return false;
        }
        return true;
    };
    // Null when there is no device manager or the event's server has no recording agent of that
    // class.
    const auto recordingAgent = [&]() -> CRecordingServerAgent* {
        return deviceManager != nullptr
                   ? dynamic_cast<CRecordingServerAgent*>(deviceManager->GetRecordingServerAgent(event.serverId))
                   : nullptr;
    };

    // With reactions disabled no steps run at all: the runner is removed and only the
    // setting-cache check below decides the result.
    if (reactionsEnabled.load()) {
        const int id = event.eventId;
        // These events ask the recording server for its storage module status without running the
        // runner's steps.
        if (id == 3109 || id == 3110 || id == 3111) {
            if (CRecordingServerAgent* agent = recordingAgent())
                agent->RequestStorageModuleStatus();
        } else if (id == 3116) {
            if (CRecordingServerAgent* agent = recordingAgent())
                agent->RequestBookmarks();
        } else if (id == kDeviceChangeEvent || id == 6035 || id == 6036 || id == 6038 || id == 6039) {
            // For kServerOneX the server list is read first; only when that succeeds are the IP
            // checks queued.
            if (serverType == kServerOneX) {
                SEventInfo servers = event;
                servers.eventId = kServerListEvent;
                CEventProtocolHandler temporary(deviceManager, servers, management->GetClientDefinedKeys());
                if (temporary.RunSteps() == kStepsDone)
                    QueueIPConfirm(0);
                else
                    std::cout << "Get server list fail in 1.x server (" << address << ":" << port << ")" << std::flush;
            }
            if (!run())
                return false;
            // One parent id per device the device manager still knows, so devices sharing a parent
            // give repeated entries; unknown ids are skipped and no request is sent when none
            // remain.
            std::vector<qulonglong> parents;
            for (qulonglong device : event.ids) {
                if (IDeviceAgent* agent = deviceManager->GetDeviceAgent(event.serverId, device))
                    parents.push_back(agent->GetParentId());
            }
            if (!parents.empty()) {
                if (IRecordingServerAgent* agent = deviceManager->GetRecordingServerAgent(event.serverId))
                    agent->RequestDeviceStatus(parents);
            }
        } else if (IsRoleEvent(id) || id == 6025) {
            // Nothing beyond the role check.
        } else if (id == kServerListEvent) {
            if (!run())
                return false;
            QueueIPConfirm(0);
        } else if (id == 6034) {
            // The suspend callback brackets all removals, true before and false after, and is
            // skipped when not set.
            if (suspendCallback != nullptr)
                suspendCallback(true, callbackContext);
            for (qulonglong server : event.ids)
                deviceManager->RemoveServer(server);
            if (suspendCallback != nullptr)
                suspendCallback(false, callbackContext);
        } else if (id == 6037) {
            // Devices are removed before the steps run, so the steps read the server's state
            // without them.
            for (qulonglong device : event.ids)
                deviceManager->RemoveDevice(event.serverId, device);
            if (!run())
                return false;
        } else if (IsPlainReadEvent(id)) {
            if (!run())
                return false;
        } else if (id == 6047) {
            if (IRecordingServerAgent* agent = deviceManager->GetRecordingServerAgent(event.serverId)) {
                for (qulonglong device : event.ids)
                    agent->RequestFisheyeCalibration(device);
            }
        } else if (id == 6049) {
            if (!run())
                return false;
            management->PruneMetadataServerDevices();
        } else if (id == 6067) {
            if (event.ids.contains(management->GetCurrentUserId()))
                emit ServerAddressBookChanged(management->GetHostAddress(), management->GetPort());
        } else {
            // Events not listed end here with false even if the cache changed; the runner is
            // removed first.
            RemoveHandler(runner);
            return false;
        }
    }

    RemoveHandler(runner);
    // Example: an event that changed settings in the cache emits ServerSettingUpdate with the
    // management device id and this event id, then returns true.
    if (management->IsSettingCacheChanged()) {
        emit ServerSettingUpdate(management->GetDeviceId(), event.eventId);
        return true;
    }
    return false;
}

// Same retry pattern as HandleModificationEvent: a new runner on first delivery, the queued one on
// a retry; success removes it, failure queues it again.
void CEventDispatcher::ReReadFailoverLog(SEventInfo event, CProtocolHandler* runner)
{
    if (runner != nullptr)
        std::cout << "Retry re-get failover log. "
                  << "Start from protocol " << runner->GetCurrentStepCode() << ". "
                  << "Host: " << address << std::flush;
    else
        runner = CreateEventRunner(event);
    if (runner->RunSteps() == kStepsDone)
        RemoveHandler(runner);
    else
        RetryRequest(kRequestReReadFailoverLog, QVariant::fromValue(event), runner);
}

// servingNow maps a failover server id to the recording server it serves. Example: agentId 7 with
// servingNow {7→3} while not in failover gives start=true and recordingServerId=3; agentId 7
// absent while in failover gives start=false and the agent's target server. In the other two cases
// the state already matches, false is returned and the outputs are left untouched.
bool CEventDispatcher::DecideFailoverChange(quint64 agentId, bool inFailover, quint64 targetServerId,
                                            const QMap<quint64, quint64>& servingNow, bool* start,
                                            quint64* recordingServerId) const
{
    const bool serving = servingNow.contains(agentId);
    if (serving && !inFailover) {
        *start = true;
        *recordingServerId = servingNow.value(agentId);
        return true;
    }
    if (!serving && inFailover) {
        *start = false;
        *recordingServerId = targetServerId;
        return true;
    }
    return false;
}

void CEventDispatcher::OnFailoverEvent(QMap<quint64, quint64> servingNow)
{
    if (deviceManager == nullptr)
        return;
    // Only recording agents in failover serve mode that are CRecordingServerAgent objects are
    // considered; for each one whose state differs from servingNow both partners are updated.
    for (IRecordingServerAgent* agent : deviceManager->GetRecordingServerAgents()) {
        if (agent == nullptr || agent->GetServerMode() != kServeModeFailover)
            continue;
        auto* failoverAgent = dynamic_cast<CRecordingServerAgent*>(agent);
        if (failoverAgent == nullptr)
            continue;
        // The failover server is looked up by its original server id, which is also its key in
        // servingNow.
        const quint64 failoverId = failoverAgent->GetOriginalServerId();
        bool start = false;
        quint64 recordingId = 0;
        if (!DecideFailoverChange(failoverId, agent->IsFailoverActive() != 0, failoverAgent->GetTargetServerId(),
                                  servingNow, &start, &recordingId))
            continue;
        auto* recording = dynamic_cast<CRecordingServerAgent*>(deviceManager->GetRecordingServerAgent(recordingId));
        auto* failover = dynamic_cast<CRecordingServerAgent*>(deviceManager->GetRecordingServerAgent(failoverId));
        if (recording == nullptr || failover == nullptr)
            continue;
        // Starting links each side to the other's id; ending sets both partner ids to 0.
        recording->SetFailoverActive(start, start ? failoverId : 0);
        failover->SetFailoverActive(start, start ? recordingId : 0);
        // The second argument is the failover id when starting and the recording id when ending.
        deviceManager->FinishFailoverOperation(recordingId, start ? failoverId : recordingId);
        std::cout << "Failover " << (start ? "on" : "off") << ". RS sourceID:" << recordingId
                  << ", FS sourceID:" << failoverId << std::flush;
    }
}
