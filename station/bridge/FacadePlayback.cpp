// The agent facade's client-communication map: playback stream adapters per
// key, playback starts with their recording logs, camera lists.
#include <QDateTime>
#include <QTime>

#include <mutex>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/IPlaybackController.h"
#include "agent/api/IPlaybackControllerManager.h"
#include "agent/api/IRecordingServerAgent.h"
#include "platform/DateTimeFields.h"
#include "station/bridge/AgentPlaybackStreamAdapter.h"
#include "station/bridge/XaAgentFacade.h"

namespace {


// An invalid time gives a null QDate, which stops the day loop in PrefetchRecordingLogs.
QDate DateOf(const CFileDateTime& time)
{
    if (time.GetStatus() != DateTimeStatus::Valid)
        return {};
    const DateTimeFields fields = FieldsFromFileTime(time.GetTicks());
    return QDate(fields.year, fields.month, fields.day);
}

} // namespace

int64_t CXaAgentFacde::ServerTimeBias(IDeviceManager& manager)
{
    IServerAgent* server = manager.GetServerAgentByAddress(GetServerAddress(), GetServerPort());
    // The server's time-zone offset in minutes, scaled to ticks; 0 when no server agent matches
    // the facade's address and port.
    return server != nullptr ? int64_t{server->GetTimeZoneOffset()} * kTicksPerMinute : 0;
}

// Always returns a new adapter. Without a manager or a camera the adapter has no controller and is
// not registered as an observer.
IRPBClient* CXaAgentFacde::OpenPlayback(const XAPPClientKey& key)
{
    IEventDispatcher* dispatcher = m_logic.GetEventDispatcher();
    IDeviceManager* manager = dispatcher != nullptr ? dispatcher->GetDeviceManager() : nullptr;
    ICameraAgent* camera = nullptr;
    int64_t bias = 0;
    if (manager != nullptr) {
        camera = dynamic_cast<ICameraAgent*>(manager->GetDeviceAgent(key.serverId, key.deviceId));
        bias = ServerTimeBias(*manager);
    }
    // Only stream kinds 0 and 1 have a slot; any other kind gets null, and that adapter records no
    // start result.
    int* slot = key.streamKind == 0 || key.streamKind == 1 ? &m_playbackSlots[key.streamKind] : nullptr;
    auto* adapter = new CPlaybackStreamClientAdapter(key.streamKind, slot, camera, key.serverId, bias);
    if (camera != nullptr) {
        // The controller manager is fetched once and reused. The dispatcher cannot be null here,
        // because a camera was found only through its manager.
        if (m_playbackManager == nullptr)
            m_playbackManager = dispatcher->GetPlaybackControllerManager(kRemotePlayback ? 0 : 1);
        if (m_playbackManager != nullptr)
            adapter->SetController(m_playbackManager->GetControllerForWidget(adapter));
        // CloseAllClients removes this registration again.
        manager->AddDeviceManagerObserver(adapter);
    }
    return adapter;
}

// Works under the clients lock. First every playback adapter is removed as an observer. Then each
// adapter's stream and its controller's streams are detached. Only after that are the clients
// closed and the map emptied.
void CXaAgentFacde::CloseAllClients()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    IDeviceManager* manager = DeviceManager();
    for (auto& entry : m_clients) {
        auto* adapter = dynamic_cast<CPlaybackStreamClientAdapter*>(entry.second);
        if (adapter != nullptr && manager != nullptr)
            manager->RemoveDeviceManagerObserver(adapter);
    }
    for (auto& entry : m_clients) {
        auto* adapter = dynamic_cast<CPlaybackStreamClientAdapter*>(entry.second);
        if (adapter == nullptr)
            continue;
        adapter->DetachStream();
        if (adapter->Controller() != nullptr)
            adapter->Controller()->DetachAllStreams();
    }
    XAPPClientComm::CloseClients();
    m_clients.clear();
}

// Returns 1 when the start succeeds; 0 when no client has this key or the start fails. Logs are
// reset and requested before the start, so they are asked for before any seek needs them.
int CXaAgentFacde::SendPlaybackCommand(const XAPPClientKey& key, const CFileDateTime& start, const CFileDateTime& end,
                                       std::vector<PlaybackClipEntry>& clips, XaspStreamFormat& format)
{
    ClientLease client = GetClient(key);
    if (!client)
        return 0;
    if (auto* listener = dynamic_cast<ILogListener*>(client.get())) {
        listener->ResetLogs();
        PrefetchRecordingLogs(key.serverId, key.deviceId, start, end);
    }
    const int result = client->StartPlayback(start, end, clips, format) ? 1 : 0;
    // Reached only with a lease in hand; the early return above acquired none.
    ReleaseClient(client);
    return result;
}

void CXaAgentFacde::PrefetchRecordingLogs(uint64_t serverId, uint64_t deviceId, const CFileDateTime& start,
                                          const CFileDateTime& end)
{
    // The server's logs can only be asked for once it is connected (at most
    // the bounded wait of the PTZ and output operations).
    WaitUntilConnected(serverId);
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return;
    // Requests one day at a time, midnight to the next midnight, from the start's day through the
    // end's day inclusive: a start two days before the end makes three requests. An invalid date,
    // or a start after the end, requests nothing.
    const QDate last = DateOf(end);
    DeviceKeyList devices;
    devices.append(qMakePair(qulonglong{serverId}, qulonglong{deviceId}));
    for (QDate day = DateOf(start); day.isValid() && last.isValid() && day <= last; day = day.addDays(1))
        manager->GetRecordingLogs(devices, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)));
}

// Ids are narrowed to 32 bits. Names and ids are appended in step after any existing entries.
// Returns false only without a device manager.
bool CXaAgentFacde::ListCameras(std::vector<std::string>& names, std::vector<uint32_t>& ids)
{
    if (DeviceManager() == nullptr)
        return false;
    ForEachCamera([&](uint64_t, ICameraAgent& camera) {
        ids.push_back(static_cast<uint32_t>(camera.GetDeviceId()));
        names.push_back(camera.GetDisplayName().toUtf8().toStdString());
    });
    return true;
}

bool CXaAgentFacde::LogoutXAPP()
{
    // Agent objects are released and clients closed before the logout, whose result is returned.
    ReleaseAgentObjects();
    CloseAllClients();
    return Logout();
}

bool CXaAgentFacde::HasPlaybackSlot(int streamKind, int& hasSlot)
{
    // The adapters write the slots while a start holds the map.
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    // Kinds other than 0 and 1, or a slot still 0, give false and leave `hasSlot` untouched.
    if ((streamKind != 0 && streamKind != 1) || m_playbackSlots[streamKind] == 0)
        return false;
    hasSlot = 1;
    return true;
}
