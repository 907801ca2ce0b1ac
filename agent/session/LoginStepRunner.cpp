/*
 * Runs step lists against the management agent's remote-info reads and builds those lists.
 * RunSteps walks m_steps from m_current and only moves past a step that returned 1000, so a failed
 * or stopped run resumes where it ended. ExecuteStep checks the code range, finds a getter, then
 * turns codes 1, 2, 3, 6 and 19 into one request per server id and sends every other code through
 * GetRemoteInfo. The derived constructors only append steps; their order is the order of the
 * reads.
 */
#include "agent/session/LoginStepRunner.h"

#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IServerAgent.h"
#include "agent/servers/DeviceManagerOperations.h"

// ---- the runner ----

CProtocolHandler::CProtocolHandler(IDeviceManagerOperations* deviceManager, IRemoteInfoGetter* getter)
    : m_deviceManager(deviceManager), m_getter(getter)
{
}

void CProtocolHandler::AddSteps(std::initializer_list<int> codes)
{
    for (int code : codes) {
        SProtocolStep step;
        step.code = code;
        AddStep(std::move(step));
    }
}

int CProtocolHandler::RunSteps()
{
    // Only this flag is reset; m_current is kept, so a retry skips steps that already passed.
    m_anyStepSucceeded = false;
    while (m_current < m_steps.size()) {
        const int result = ExecuteStep(m_steps[m_current]);
        if (result == kResultOk)
            m_anyStepSucceeded = true;
        // Returning before the increment means a step that succeeded just as Stop arrived is run
        // again by the next RunSteps.
        if (IsStopped() || result != kResultOk)
            return result;
        ++m_current;
    }
    return kResultOk;
}

int CProtocolHandler::GetCurrentStepCode() const
{
    // 0 can mean "none left" because kFirstCode is 1, so no real step has code 0.
    return m_current < m_steps.size() ? m_steps[m_current].code : 0;
}

int CProtocolHandler::ExecuteSingleStep(int code)
{
    SProtocolStep step;
    step.code = code;
    return ExecuteStep(step);
}

int CProtocolHandler::ExecuteSingleStep(int code, quint64 id)
{
    SProtocolStep step;
    step.code = code;
    step.id = id;
    return ExecuteStep(step);
}

IRemoteInfoGetter* CProtocolHandler::Getter() const
{
    if (m_getter)
        return m_getter;
    if (!m_deviceManager)
        return nullptr;
    // Null when there is no management agent or when it is not an IRemoteInfoGetter; ExecuteStep
    // then answers kResultNoGetter.
    return dynamic_cast<IRemoteInfoGetter*>(m_deviceManager->GetManagementServerAgent());
}

int CProtocolHandler::Request(IRemoteInfoGetter& getter, const SProtocolStep& step, quint64 serverId) const
{
    // The step's itemIds go with every request; only the server id changes between the requests of
    // one step.
    SRemoteInfoRequest request;
    request.code = step.code;
    request.ids = step.itemIds;
    request.id = serverId;
    return getter.RequestRemoteInfo(request);
}

int CProtocolHandler::ExecuteStep(const SProtocolStep& step)
{
    // The range is checked before the getter, so an unknown code gives 1001 even when no agent is
    // reachable.
    if (step.code < kFirstCode || step.code > kLastCode)
        return kResultUnknownStep;
    IRemoteInfoGetter* getter = Getter();
    if (!getter)
        return kResultNoGetter;

    // One request per server id; the first result other than 1000 ends it.
    auto forEach = [&](const std::vector<quint64>& serverIds) {
        // An empty id list sends nothing and still gives 1000.
        for (quint64 id : serverIds) {
            const int result = Request(*getter, step, id);
            if (result != kResultOk)
                return result;
        }
        return kResultOk;
    };
    auto allServers = [&] {
        std::vector<quint64> ids;
        // Null agents are skipped; without a device manager the list is empty and the step passes
        // without a read.
        if (m_deviceManager)
            for (IServerAgent* agent : m_deviceManager->GetAllServerAgents())
                if (agent)
                    ids.push_back(agent->GetDeviceId());
        return ids;
    };

    switch (step.code) {
    case 1:
    case 6:
        // These codes make a single request with server id 0.
        return Request(*getter, step, 0);
    case 2: {
        // A non-zero id takes precedence over serverIds.
        if (step.id != 0)
            return Request(*getter, step, step.id);
        if (step.serverIds.empty())
            return forEach(allServers());
        // Servers the device manager does not know are skipped.
        std::vector<quint64> known;
        // Known-ness is checked at run time, so a server that was added after the step was built
        // is included.
        for (quint64 id : step.serverIds)
            if (m_deviceManager && m_deviceManager->GetServerAgent(id))
                known.push_back(id);
        return forEach(known);
    }
    case 3:
        if (step.id != 0)
            return Request(*getter, step, step.id);
        return forEach(allServers());
    case 19: {
        if (step.id != 0)
            return Request(*getter, step, step.id);
        if (step.masterOnly) {
            IManagementServerAgent* management = m_deviceManager ? m_deviceManager->GetManagementServerAgent() : nullptr;
            // Without a management agent the request goes out with server id 0.
            return Request(*getter, step, management ? management->GetDeviceId() : 0);
        }
        if (step.serverIds.empty())
            return forEach(allServers());
        return forEach(step.serverIds);
    }
    default:
        // For these codes serverIds, id and itemIds are not used.
        return getter->GetRemoteInfo(step.code);
    }
}

// ---- the step lists ----

CPostLogInProtocolHandler::CPostLogInProtocolHandler(IDeviceManagerOperations* deviceManager,
                                                     IRemoteInfoGetter* getter)
    : CProtocolHandler(deviceManager, getter)
{
    // Code 19 is inserted between 18 and 20 with masterOnly, so this list reads it for the
    // management server alone, while the background list's plain 19 covers every server.
    AddSteps({7, 8, 1, 6, 9, 10, 11, 12, 13, 18});
    SProtocolStep master;
    master.code = 19;
    master.masterOnly = true;
    AddStep(master);
    AddSteps({20, 24, 25, 30, 32});
}

CBgLogInProtocolHandler::CBgLogInProtocolHandler(IDeviceManagerOperations* deviceManager, IRemoteInfoGetter* getter)
    : CProtocolHandler(deviceManager, getter)
{
    AddSteps({27, 28, 2, 4, 5, 14, 15, 19, 21, 22, 16, 17});
}

CEventProtocolHandler::CEventProtocolHandler(IDeviceManagerOperations* deviceManager, const SEventInfo& event,
                                             const std::map<int, std::string>& clientSettingNames,
                                             IRemoteInfoGetter* getter)
    : CProtocolHandler(deviceManager, getter), m_event(event)
{
    // The vector follows the iteration order of event.ids.
    const std::vector<quint64> eventIds(event.ids.begin(), event.ids.end());
    auto step = [](int code) {
        SProtocolStep s;
        s.code = code;
        return s;
    };
    switch (event.eventId) {
    case 4000:
    case 6035:
    case 6036:
    case 6038:
    case 6039: {
        SProtocolStep devices = step(2);
        devices.id = event.serverId;
        // An empty itemIds here comes from ParentIdsOfDevices when a device is unknown, and it
        // leads to the whole device list being read.
        devices.itemIds = ParentIdsOfDevices();
        AddStep(devices);
        AddSteps({4, 5, 19, 21, 22});
        break;
    }
    case 6000:
        AddSteps({21});
        break;
    case 6001:
    case 6066:
        AddSteps({19});
        break;
    case 6002:
        AddSteps({13});
        break;
    case 6003:
        AddSteps({9});
        break;
    case 6004:
        AddSteps({10});
        break;
    case 6005:
        AddSteps({11});
        break;
    case 6006:
        AddSteps({12});
        break;
    case 6013:
    case 6014:
    case 6017:
    case 6018:
    case 6022:
        AddSteps({8});
        break;
    case 6026:
    case 6027:
    case 6028: {
        SProtocolStep matrices = step(6);
        matrices.itemIds = eventIds;
        AddStep(matrices);
        break;
    }
    case 6033: {
        // The event's ids serve twice: as itemIds of the code 1 read and as the servers whose
        // devices code 2 reads.
        SProtocolStep servers = step(1);
        servers.itemIds = eventIds;
        AddStep(servers);
        AddSteps({27, 28});
        SProtocolStep devices = step(2);
        devices.serverIds = eventIds;
        AddStep(devices);
        AddSteps({4, 5, 18, 19, 20, 21});
        break;
    }
    case 6037: {
        SProtocolStep devices = step(2);
        devices.id = event.serverId;
        AddStep(devices);
        AddSteps({5});
        break;
    }
    case 6040:
        AddSteps({5});
        break;
    case 6048:
        AddSteps({27, 28, 2});
        break;
    case 6049:
        AddSteps({27, 28});
        break;
    case 6052:
        AddSteps({4});
        break;
    case 6053:
        AddSteps({15});
        break;
    case 6055:
        AddSteps({14});
        break;
    case 6056:
        AddSteps({16});
        break;
    case 6057:
        AddSteps({17});
        break;
    case 6068:
    case 6069:
        // Each text naming a client-defined setting re-reads that setting.
        for (const std::string& text : event.texts)
            for (const auto& [kind, name] : clientSettingNames) {
                // A text that appears twice adds its step twice; kinds other than 1 to 3 add
                // nothing.
                if (name != text)
                    continue;
                if (kind == 1)
                    AddSteps({32});
                else if (kind == 2)
                    AddSteps({33});
                else if (kind == 3)
                    AddSteps({34});
            }
        break;
    case 6072:
        AddSteps({22});
        break;
    case 7000:
    case 7001:
        AddSteps({25});
        break;
    default:
        break;
    }
}

std::vector<quint64> CEventProtocolHandler::ParentIdsOfDevices() const
{
    std::vector<quint64> parents;
    // Without a device manager no parent can be found, so the list stays empty.
    if (!DeviceManager())
        return parents;
    for (qulonglong id : m_event.ids) {
        IDeviceAgent* device = DeviceManager()->GetDeviceAgent(m_event.serverId, id);
        // One unknown device: the whole device list of the server is read.
        if (!device)
            return {};
        parents.push_back(device->GetParentId());
    }
    return parents;
}
