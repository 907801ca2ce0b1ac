#pragma once
// The ordered reads a session makes of its management server: right after
// login (post-login list), later in the background (background list), and
// for each configuration-change event just what changed (event list). Each
// step is one remote-info read of the management agent by step code
// (IRemoteInfoGetter). A runner executes its steps one after another on the
// session thread, stops at the first failure and keeps its place, so that the
// next RunSteps retries from the failed step without repeating earlier ones.
//
//   CPostLogInProtocolHandler runner(&deviceManager);
//   if (runner.RunSteps() != 1000)
//       ... retry later: runner.RunSteps() goes on at runner.GetCurrentStepCode()
#include <QtGlobal>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "agent/session/SessionEvent.h"

class IDeviceManagerOperations;
class IRemoteInfoGetter;

// One step. A plain step has empty lists, `id` 0 and `masterOnly` false.
struct SProtocolStep {
    int code = 0;
    // Codes 2 and 19: run once for each of these servers.
    std::vector<quint64> serverIds;
    // Codes 2, 3 and 19: when not 0, run once for this server only.
    quint64 id = 0;
    // Handed unchanged to every request of the step.
    std::vector<quint64> itemIds;
    // Code 19: run once, for the management server itself.
    bool masterOnly = false;

    bool operator==(const SProtocolStep&) const = default;
};

class CProtocolHandler {
public:
    static constexpr int kResultOk = 1000;
    // A step code outside 1 to 34.
    static constexpr int kResultUnknownStep = 1001;
    // No management agent to read through: nothing was read.
    static constexpr int kResultNoGetter = -1;
    static constexpr int kFirstCode = 1;
    static constexpr int kLastCode = 34;

    // `deviceManager` (not owned) lists the server agents. The reads go
    // through `getter` when given, else through the device manager's
    // management agent.
    explicit CProtocolHandler(IDeviceManagerOperations* deviceManager, IRemoteInfoGetter* getter = nullptr);
    virtual ~CProtocolHandler() = default;
    CProtocolHandler(const CProtocolHandler&) = delete;
    CProtocolHandler& operator=(const CProtocolHandler&) = delete;

    // Runs from the current step to the end: 1000 at the end; otherwise the
    // failing step's result, with the runner left on that step. After Stop
    // it returns once the step in progress is done (that step's result; the
    // runner stays on it).
    int RunSteps();
    int ExecuteStep(const SProtocolStep& step);
    // A plain step of `code` (with `id` in the second form), run at once.
    int ExecuteSingleStep(int code);
    int ExecuteSingleStep(int code, quint64 id);
    // The code of the step the next RunSteps starts with; 0 when none is left.
    int GetCurrentStepCode() const;
    bool IsStopped() const { return m_stopped.load(); }
    // May be called from any thread.
    void Stop() { m_stopped.store(true); }
    // Whether a step of the last RunSteps returned 1000.
    bool AnyStepSucceeded() const { return m_anyStepSucceeded; }
    const std::vector<SProtocolStep>& Steps() const { return m_steps; }

protected:
    void AddStep(SProtocolStep step) { m_steps.push_back(std::move(step)); }
    void AddSteps(std::initializer_list<int> codes);
    IDeviceManagerOperations* DeviceManager() const { return m_deviceManager; }

private:
    IRemoteInfoGetter* Getter() const;
    int Request(IRemoteInfoGetter& getter, const SProtocolStep& step, quint64 serverId) const;

    IDeviceManagerOperations* m_deviceManager;
    IRemoteInfoGetter* m_getter;
    std::atomic<bool> m_stopped{false};
    std::vector<SProtocolStep> m_steps;
    std::size_t m_current = 0;
    bool m_anyStepSucceeded = false;
};

// Right after login: access rights, role, servers, matrices, views, view
// profiles, layouts, event couples and actions, volume, failover log, users
// and device groups.
class CPostLogInProtocolHandler : public CProtocolHandler {
public:
    explicit CPostLogInProtocolHandler(IDeviceManagerOperations* deviceManager, IRemoteInfoGetter* getter = nullptr);
};

// The background login: metadata, device lists, associations, e-maps,
// panoramas, event actions of every server, custom and edge events, e-map
// images.
class CBgLogInProtocolHandler : public CProtocolHandler {
public:
    explicit CBgLogInProtocolHandler(IDeviceManagerOperations* deviceManager, IRemoteInfoGetter* getter = nullptr);
};

// What one configuration-change event makes the session read again, chosen
// by its event id. `clientSettingNames`: the management agent's names of its
// client-defined settings by kind (1 device groups, 2 web bookmarks, 3
// launchers). Events of any other id have no steps.
class CEventProtocolHandler : public CProtocolHandler {
public:
    CEventProtocolHandler(IDeviceManagerOperations* deviceManager, const SEventInfo& event,
                          const std::map<int, std::string>& clientSettingNames, IRemoteInfoGetter* getter = nullptr);
    const SEventInfo& Event() const { return m_event; }

private:
    // The parent ids of the event's devices, or none when one is unknown.
    std::vector<quint64> ParentIdsOfDevices() const;

    SEventInfo m_event;
};
