// A folder of recorded files opened as if it were a logged-in server: one
// recording server whose channels are the local player's devices, grouped
// into device units; and the fisheye calibrations stored beside the files.
#include "agent/session/EventDispatcher.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <map>

#include "agent/api/ClientEngine.h"
#include "agent/api/IPlaybackControllerManager.h"
#include "agent/devices/CameraAgent.h"
#include "agent/export/FishEyeFile.h"
#include "agent/playback/LocalPlaybackController.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerListItem.h"

namespace {

// How deep below the opened folder calibration files are looked for.
constexpr int kMaxFolderDepth = 16;

// Reads the 32 bits as signed before printing, so 0xFFFFFFFF becomes "-1". The result serves as a
// fallback name for a unit or a channel whose name part is empty.
std::string SignedDecimal(quint32 value)
{
    return std::to_string(static_cast<qint32>(value));
}

// The record's name, read within its 144 bytes.
std::string RecordName(const SLocalDeviceRecord& record)
{
    // strnlen stops at the first NUL. When the array has none, it stops at the array's end, so an
    // unterminated name is cut at the array size rather than read past it.
    return std::string(record.name, strnlen(record.name, sizeof record.name));
}

// Calls `load` on every folder below `folder` (no symbolic links, at most
// kMaxFolderDepth deep), each after the folders below it, in name order.
void WalkFolders(const QString& folder, int depth, const std::function<void(const QString&)>& load)
{
    // The top call passes depth 0, so children are listed down to depth 15. Folders up to 16
    // levels below the opened one are loaded, and deeper ones are ignored.
    if (depth >= kMaxFolderDepth)
        return;
    const QFileInfoList children =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& child : children) {
        // This is a second guard beside the NoSymLinks filter: a link is neither entered nor
        // loaded.
        if (child.isSymLink())
            continue;
        // The recursion runs before `load`, so the deepest folders are loaded first and each
        // folder after all of its descendants.
        WalkFolders(child.filePath(), depth + 1, load);
        load(child.filePath());
    }
}

} // namespace

// Groups records into device units by the high 32 bits of deviceId, and the low 32 bits are the
// channel. For example, deviceId 0x0000000500000002 with name "Lobby\nDoor" gives unit 5 "Lobby"
// holding camera "Door". A name without '\n' is used whole for both parts. Records sharing a
// deviceId each become a separate camera.
std::vector<SDeviceListItem> LocalSourceDeviceList(const std::vector<SLocalDeviceRecord>& records)
{
    // The std::map makes the returned list ascend by key, while each unit's uiOrder keeps the
    // order in which its key first appeared.
    std::map<quint32, SDeviceListItem> groups;
    int made = 0;
    for (const SLocalDeviceRecord& record : records) {
        const quint32 key = static_cast<quint32>(record.deviceId >> 32);
        const quint32 channel = static_cast<quint32>(record.deviceId);
        const std::string name = RecordName(record);
        const size_t feed = name.find('\n');
        std::string groupName = feed == std::string::npos ? name : name.substr(0, feed);
        std::string deviceName = feed == std::string::npos ? name : name.substr(feed + 1);
        if (groupName.empty())
            groupName = SignedDecimal(key);
        if (deviceName.empty())
            deviceName = SignedDecimal(channel);
        auto group = groups.find(key);
        if (group == groups.end()) {
            SDeviceListItem unit;
            unit.kind = kEntityVideoDevice;
            unit.enable = true;
            unit.id = key;
            unit.name = groupName;
            unit.uiOrder = made++;
            group = groups.emplace(key, std::move(unit)).first;
        }
        SDeviceListItem camera;
        camera.kind = kEntityCamera;
        camera.enable = true;
        // The camera keeps the full 64-bit deviceId, whereas the unit's id is only the high half.
        camera.id = record.deviceId;
        camera.name = deviceName;
        // The camera's uiOrder is its position within its unit, counted in record order.
        camera.uiOrder = static_cast<int32_t>(group->second.childList.size());
        group->second.childList.push_back(std::move(camera));
    }
    std::vector<SDeviceListItem> list;
    list.reserve(groups.size());
    for (auto& [key, unit] : groups)
        list.push_back(std::move(unit));
    return list;
}

void CEventDispatcher::OpenLocalSource(const std::string& folder, int filterA, int filterB,
                                       const std::string& serverName)
{
    // 1. A 2.x management agent stands for the folder.
    serverType = kServerTwoX;
    // The folder is served by the 2.x management agent. UniqueConnection keeps repeated opens from
    // connecting the signal twice.
    deviceManager->selectManagementAgent(CDeviceManager::kManagementTwoX);
    if (CManagementServerAgent* agent = ManagementAgent())
        connect(agent, &IServerAgent::CompareUserMatrixPriorityFinished, this,
                &IEventDispatcher::CompareUserMatrixPriorityFinished, Qt::UniqueConnection);
    // 2.
    if (suspendCallback)
        suspendCallback(true, callbackContext);
    // Devices are cleared between suspend true and false. This happens even when the folder is
    // empty, so an empty path just empties the device list.
    deviceManager->Clear();
    if (suspendCallback)
        suspendCallback(false, callbackContext);
    // 3.
    if (folder.empty() || playbackControllerManager == nullptr)
        return;
    // Only a default controller that implements ILocalPlaybackController can open the folder; any
    // other kind stops here.
    auto* controller = dynamic_cast<ILocalPlaybackController*>(playbackControllerManager->GetDefaultController());
    if (controller == nullptr)
        return;
    // 4.
    const QString path = QString::fromStdString(folder);
    controller->OpenLocalFileA(path, filterA, filterB);
    // 5.
    SServerListItem refresh;
    refresh.kind = kEntityManagementServer;
    refresh.enable = true;
    refresh.id = 0;
    deviceManager->UpdateServers({refresh});
    CManagementServerAgent* agent = ManagementAgent();
    if (agent)
        agent->SetConnection("0.0.0.0", 0, agent->GetOriginalServerId(), agent->GetTargetServerId());
    // 6. The device records come from the local controller's own operation.
    auto* local = dynamic_cast<CLocalPlaybackController*>(controller);
    int count = 0;
    // This is a two-call pattern: the first call with a null buffer only reports the count, and
    // the second fills the buffer.
    if (local == nullptr || !local->GetLocalDevices(nullptr, &count) || count <= 0)
        return;
    std::vector<SLocalDeviceRecord> records(static_cast<size_t>(count));
    if (!local->GetLocalDevices(records.data(), &count) || count <= 0)
        return;
    // If the second call reports fewer records, the vector shrinks to that count. The min keeps it
    // from growing if more are reported.
    records.resize(static_cast<size_t>(std::min<size_t>(records.size(), static_cast<size_t>(count))));
    // 7.
    const quint64 serverId = records.front().serverId;
    SServerListItem server;
    server.kind = kEntityRecordingServer;
    server.enable = true;
    server.id = serverId;
    server.name = serverName;
    deviceManager->UpdateServers({server});
    // 8.
    deviceManager->UpdateDevices(serverId, LocalSourceDeviceList(records));
    // 9.
    WalkFolders(path, 0, [this](const QString& sub) { LoadFishEyeCalibration(sub.toStdString()); });
    // The opened folder itself is loaded last, after every subfolder the walk reached.
    LoadFishEyeCalibration(folder);
}

void CEventDispatcher::LoadFishEyeCalibration(const std::string& folder)
{
    // Each camera agent of the given serverId is handed to the calibration loader; non-camera
    // agents of that server are skipped.
    const QString path = QString::fromStdString(folder) + "/" + kFishEyeFileName;
    ::LoadFishEyeCalibration(path, [this](quint64 serverId) {
        std::vector<CCameraAgent*> cameras;
        for (IDeviceAgent* agent : deviceManager->GetDeviceAgentsOfServer(serverId))
            if (auto* camera = dynamic_cast<CCameraAgent*>(agent))
                cameras.push_back(camera);
        return cameras;
    });
}
