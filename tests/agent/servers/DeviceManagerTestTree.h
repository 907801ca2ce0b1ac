#pragma once
// The device manager of the tests of its updates and states: the test agents
// of DeviceManagerTestAgents.h, with RecordingTestAgent as every recording
// agent (operations written down, canned device status) and a metadata
// server whose plug-in table holds "plugin"; a standard tree and a recorder
// of the device manager's signals.
#include <QObject>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/agent/servers/DeviceManagerTestAgents.h"
#include "tests/agent/servers/RecordingTestAgent.h"

namespace xatest {

class RecordingTestDeviceManager : public TestDeviceManager {
public:
    explicit RecordingTestDeviceManager(std::shared_ptr<ILogCacheClock> clock = nullptr)
        : TestDeviceManager(std::move(clock))
    {
        makeMetadata = [] {
            auto* agent = new PluginMetadataServerAgent();
            agent->plugins["plugin"] = "plugin information";
            return agent;
        };
    }

    // The recording agent made for a server id, or null.
    RecordingTestAgent* Recording(quint64 id) { return m_recordingAgents.count(id) ? m_recordingAgents[id] : nullptr; }

protected:
    CRecordingServerAgent* MakeRecordingAgent(int, const SServerListItem& item) override
    {
        auto* agent = new RecordingTestAgent(false);
        m_recordingAgents[item.id] = agent;
        return agent;
    }

private:
    std::map<quint64, RecordingTestAgent*> m_recordingAgents;
};

inline SServerListItem ServerItem(int kind, quint64 id, const std::string& host, uint32_t port, int serveMode = 1,
                                  quint64 attached = 0)
{
    SServerListItem item = ServerEntry(kind, id, "server " + std::to_string(id), host, port);
    item.serveMode = serveMode;
    item.attachedServerId = attached;
    return item;
}

inline SDeviceListItem DeviceItem(int kind, quint64 id, std::vector<SDeviceListItem> children = {})
{
    return DeviceEntry(kind, id, "device " + std::to_string(id), std::move(children));
}

inline SDeviceListItem PtzItem(quint64 id, quint64 cameraId)
{
    SDeviceListItem item = DeviceItem(kEntityPTZMotor, id);
    item.cameraId = cameraId;
    return item;
}

// Ids of the standard tree: management server 1 on 10.0.0.1:80; recording
// server 5 on 10.0.0.5:85 with unit 100 holding cameras 101 and 103, PTZ
// heads 102 (moving camera 101) and 104 (no camera), input 105, relay 106;
// failover server 9 (serve mode 2) on 10.0.0.9:89 without units.
constexpr quint64 kManagementId = 1;
constexpr quint64 kServerId = 5;
constexpr quint64 kFailoverId = 9;
constexpr quint64 kUnitId = 100;

inline void BuildStandardTree(RecordingTestDeviceManager& manager,
                              int managementKind = CDeviceManager::kManagementXaProtocol)
{
    manager.selectManagementAgent(managementKind);
    if (auto* management = dynamic_cast<CDeviceAgent*>(manager.GetManagementServerAgent()))
        management->SetConnection("10.0.0.1", 80, kManagementId, kManagementId);
    manager.UpdateServers({ServerItem(kEntityManagementServer, kManagementId, "10.0.0.1", 80),
                           ServerItem(kEntityRecordingServer, kServerId, "10.0.0.5", 85),
                           ServerItem(kEntityRecordingServer, kFailoverId, "10.0.0.9", 89, 2)});
    manager.UpdateDevices(kServerId,
                          {DeviceItem(kEntityVideoDevice, kUnitId,
                                      {DeviceItem(kEntityCamera, 101), PtzItem(102, 101),
                                       DeviceItem(kEntityCamera, 103), PtzItem(104, 0),
                                       DeviceItem(kEntityDigitalInput, 105), DeviceItem(kEntityOutputRelay, 106)})});
}

// Records the calls of a signal (as text) with the thread each came on.
class SignalLog {
public:
    void Add(const std::string& line)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        m_threads.insert(std::this_thread::get_id());
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::set<std::thread::id> Threads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }
    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_lines.clear();
        m_threads.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::set<std::thread::id> m_threads;
};

inline std::string Ids(const char* name, quint64 a, quint64 b, bool state)
{
    return std::string(name) + " " + std::to_string(a) + " " + std::to_string(b) + (state ? " on" : " off");
}

// Writes the device manager's state signals into `log`, one line a call:
// "AlarmChanged 5 101 on", "StartRecording 5 101 off", ...
inline void LogStateSignals(CDeviceManager& manager, SignalLog& log)
{
    const auto direct = Qt::DirectConnection;
    QObject::connect(
        &manager, &IDeviceManager::AlarmChanged, &manager,
        [&log](qulonglong s, qulonglong d, bool on) { log.Add(Ids("AlarmChanged", s, d, on)); }, direct);
    QObject::connect(
        &manager, &IDeviceManager::StartRecording, &manager,
        [&log](qulonglong s, qulonglong d, bool on) { log.Add(Ids("StartRecording", s, d, on)); }, direct);
    QObject::connect(
        &manager, &IDeviceManager::StartSecondStreamRecording, &manager,
        [&log](qulonglong s, qulonglong d, bool on) { log.Add(Ids("StartSecondStreamRecording", s, d, on)); },
        direct);
    QObject::connect(
        &manager, &IDeviceManager::StartManualRecording, &manager,
        [&log](qulonglong s, qulonglong d, bool on) { log.Add(Ids("StartManualRecording", s, d, on)); }, direct);
    QObject::connect(
        &manager, &IDeviceManager::IOStateUpdated, &manager,
        [&log](qulonglong s, qulonglong d, bool on) { log.Add(Ids("IOStateUpdated", s, d, on)); }, direct);
    QObject::connect(
        &manager, &IDeviceManager::UpdatePTZControlLock, &manager,
        [&log](qulonglong s, qulonglong d, bool on, QString) { log.Add(Ids("UpdatePTZControlLock", s, d, on)); },
        direct);
    QObject::connect(
        &manager, &IDeviceManager::failoverOperationFinished, &manager,
        [&log](qulonglong id) { log.Add("failoverOperationFinished " + std::to_string(id)); }, direct);
    QObject::connect(
        &manager, &IDeviceManager::HandleServerStorageStatus, &manager,
        [&log](qulonglong id, uint status) {
            log.Add("HandleServerStorageStatus " + std::to_string(id) + " " + std::to_string(status));
        },
        direct);
    QObject::connect(
        &manager, &IDeviceManager::ServerConnectionChanged, &manager,
        [&log](qulonglong id) { log.Add("ServerConnectionChanged " + std::to_string(id)); }, direct);
}

} // namespace xatest
