// Cell operations of the matrix server: which camera stream lives in which
// cell, which server slot each cell reaches its server through, and how the
// panes of the first screen's view manager are filled.
#include <cstdio>

#include "common/HeaderReaders.h"
#include "common/Logger.h"
#include "station/command/IServerClientFactory.h"
#include "station/command/MatrixServer.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"

namespace {

// Result of ShowCamera, HideCamera and ClearPane when there is no view manager. It is kept apart
// from their 200, 403, 404 and 409 results.
constexpr int kNoViewManager = 500;

// A slot's server key: the camera URL up to, not including, the first
// "/live". A URL without "/live" gives the empty key.
std::string ServerKeyOf(const std::string& url)
{
    // The first "/live" anywhere in the URL ends the key, so everything before it, scheme, host
    // and port included, identifies the server.
    const size_t live = url.find("/live");
    return live == std::string::npos ? std::string() : url.substr(0, live);
}

// A slot stands for one recording server: its server key and its command
// port. Recorders behind one address on different ports (port forwarding)
// are different servers, each with its own login and account.
bool IsSlotOf(const MatrixServerSlot& slot, const std::string& key, int port)
{
    // An empty key never matches, so cameras whose URL lacks "/live" never share a slot.
    return !key.empty() && slot.serverKey == key && slot.port == port;
}

bool IsAgentServer(const std::string& serverType)
{
    return serverType == kAgentServerType;
}

bool ShowsCamera(const ViewChannelInfo& record, int slot, const DeviceUniqueId& deviceId)
{
    return record.slotIndex == slot && record.deviceId.Equals(deviceId);
}

} // namespace

int CMatrixServer::FindServerSlot(const MatrixCameraInfo& camera)
{
    // The first slot with the camera's key and port. Failing that, the first empty slot: the one
    // AcquireServerSlot would fill. -1 when every slot is taken by another server.
    const std::string key = ServerKeyOf(camera.url);
    CScopedLock lock(m_slotLock);
    for (const MatrixServerSlot& slot : m_slots) {
        if (IsSlotOf(slot, key, camera.port))
            return slot.index;
    }
    for (const MatrixServerSlot& slot : m_slots) {
        if (slot.serverKey.empty())
            return slot.index;
    }
    return -1;
}

int CMatrixServer::FindCell(int slot, const DeviceUniqueId& deviceId, bool count, int gridType, int gridIndex)
{
    CScopedLock lock(m_cellLock);
    for (MatrixCameraInfo& cell : m_cells) {
        // Only cells in use (cellIndex >= 0) of this slot and device count. The first match is
        // returned.
        if (cell.cellIndex < 0 || cell.slotIndex != slot || !cell.deviceId.Equals(deviceId))
            continue;
        // With count set, a placement is counted only when the target pane does not already show
        // this camera, so showing the same camera twice in one pane counts once. ViewMgr and
        // GetPaneRecord run here while m_cellLock is held.
        if (count) {
            ViewChannelInfo record;
            IViewMgr* viewMgr = ViewMgr();
            const bool shown = viewMgr != nullptr && viewMgr->GetPaneRecord(gridType, gridIndex, record)
                && ShowsCamera(record, slot, deviceId);
            if (!shown)
                ++cell.paneCount;
        }
        return cell.cellIndex;
    }
    return -1;
}

int CMatrixServer::AllocateCell()
{
    CScopedLock lock(m_cellLock);
    // The first free cell is claimed by setting its cellIndex. Its camera fields stay as they were
    // until SetCellCamera fills them. Returns -1 when all kCellCount cells are in use.
    for (int index = 0; index < kCellCount; ++index) {
        MatrixCameraInfo& cell = m_cells[static_cast<size_t>(index)];
        if (cell.cellIndex >= 0)
            continue;
        cell.cellIndex = index;
        cell.paneCount = 0;
        cell.viewKeys.clear();
        return index;
    }
    return -1;
}

void CMatrixServer::SetCellCamera(int cell, const PaneCameraInfo& camera)
{
    if (!IsCell(cell))
        return;
    // Copies the stream identity and slot index only. Alarm state, paneCount, viewKeys and the
    // reconnect flag keep their values. ShowCamera later overwrites slotIndex with the slot
    // actually acquired.
    const MatrixCameraInfo& from = camera.camera;
    CScopedLock lock(m_cellLock);
    MatrixCameraInfo& to = m_cells[static_cast<size_t>(cell)];
    to.port = from.port;
    to.url = from.url;
    to.serverName = from.serverName;
    to.cameraName = from.cameraName;
    to.cameraType = from.cameraType;
    to.deviceId = from.deviceId;
    to.currentProfile = from.currentProfile;
    to.timeZoneBias = from.timeZoneBias;
    to.streamProtocolVersion = from.streamProtocolVersion;
    to.slotIndex = from.slotIndex;
}

void CMatrixServer::SetCellAlarm(int cell, int value, const std::string& text, int gridType, int gridIndex)
{
    if (!IsCell(cell))
        return;
    CScopedLock lock(m_cellLock);
    MatrixCameraInfo& camera = m_cells[static_cast<size_t>(cell)];
    // A nonzero value raises the alarm and remembers the pane that raised it.
    if (value != 0) {
        camera.alarmFlag = value;
        camera.alarmText = text;
        camera.alarmPane = GridPane{gridType, gridIndex};
        return;
    }
    // A clear only takes effect from the pane that raised the alarm; a clear from any other pane
    // leaves it.
    if (camera.alarmPane.gridType != gridType || camera.alarmPane.gridIndex != gridIndex)
        return;
    camera.alarmFlag = 0;
    camera.alarmText.clear();
    camera.alarmPane = GridPane{};
}

void CMatrixServer::ReleaseCell(int cell, bool force, bool* freedSlot)
{
    if (freedSlot != nullptr)
        *freedSlot = false;
    if (!IsCell(cell))
        return;
    int slotIndex = -1;
    {
        CScopedLock lock(m_cellLock);
        MatrixCameraInfo& camera = m_cells[static_cast<size_t>(cell)];
        if (camera.cellIndex < 0)
            return;
        // Unforced, one placement is counted off and the cell is freed only when none is left:
        // paneCount 2 becomes 1 and the cell stays; 1 becomes 0 and the cell is freed. A forced
        // release frees it at once.
        if (!force)
            --camera.paneCount;
        if (!force && camera.paneCount >= 1)
            return;
        slotIndex = camera.slotIndex;
        camera.Reset();
    }
    // The slot user is dropped after m_cellLock is released. freedSlot reports whether the whole
    // slot was cleared.
    const bool freed = ReleaseSlotUser(slotIndex);
    if (freedSlot != nullptr)
        *freedSlot = freed;
}

bool CMatrixServer::ReleaseSlotUser(int slotIndex)
{
    if (!IsSlot(slotIndex))
        return false;
    SlotRelease release;
    {
        CScopedLock lock(m_slotLock);
        MatrixServerSlot& slot = m_slots[static_cast<size_t>(slotIndex)];
        // cellCount counts the cells using the slot. At zero or below the slot is cleared under
        // the lock, and the release is finished outside it.
        if (--slot.cellCount > 0)
            return false;
        release = ClearServerSlot(slot);
    }
    FinishSlotRelease(release);
    return true;
}

int CMatrixServer::AcquireServerSlot(const PaneCameraInfo& camera)
{
    const std::string& url = camera.camera.url;
    const std::string key = ServerKeyOf(url);
    CScopedLock lock(m_slotLock);
    MatrixServerSlot* target = nullptr;
    MatrixServerSlot* firstEmpty = nullptr;
    // One pass finds both the slot with this key and port and the first empty slot. An empty key
    // matches nothing, so such a camera always takes a new empty slot.
    for (MatrixServerSlot& slot : m_slots) {
        if (IsSlotOf(slot, key, camera.camera.port)) {
            target = &slot;
            break;
        }
        if (firstEmpty == nullptr && slot.serverKey.empty())
            firstEmpty = &slot;
    }
    // A matched slot with a login handle is shared: it only gains a user.
    if (target != nullptr && target->loginHandle != 0) {
        ++target->cellCount;
        return target->index;
    }
    // A matched slot without a login handle is refilled with this request's login and keeps its
    // client. A new slot gets a client from the factory, when one is set.
    const bool refill = target != nullptr;
    if (target == nullptr)
        target = firstEmpty;
    // No matching slot and no empty slot: -1, and nothing is counted.
    if (target == nullptr)
        return -1;
    if (!refill && m_clientFactory != nullptr) {
        ServerClientSpec spec;
        spec.url = url;
        GetUrlHost(url, spec.host);
        spec.port = camera.camera.port;
        spec.serverName = camera.camera.serverName;
        spec.serverType = camera.serverType;
        spec.userName = camera.userName;
        spec.password = camera.password;
        m_clientFactory->CreateClient(spec, target->client);
    }
    target->serverKey = key;
    target->serverName = camera.camera.serverName;
    target->userName = camera.userName;
    target->password = camera.password;
    target->port = camera.camera.port;
    target->serverType = camera.serverType;
    // Each successful acquire adds one user; ReleaseSlotUser takes it back.
    ++target->cellCount;
    return target->index;
}

void CMatrixServer::RefillSlotLogin(int slot, const PaneCameraInfo& camera)
{
    // An empty user name never replaces the stored login.
    if (!IsSlot(slot) || camera.userName.empty())
        return;
    CScopedLock lock(m_slotLock);
    MatrixServerSlot& target = m_slots[static_cast<size_t>(slot)];
    // A logged-in slot keeps its session; the pause between two logins
    // stays, the next attempt just uses what the operator sent last.
    if (target.loggedIn != 0 || target.loginHandle != 0)
        return;
    target.userName = camera.userName;
    target.password = camera.password;
}

bool CMatrixServer::IsAgentSlot(int slot)
{
    if (!IsSlot(slot))
        return false;
    CScopedLock lock(m_slotLock);
    return IsAgentServer(m_slots[static_cast<size_t>(slot)].serverType);
}

void CMatrixServer::ConnectNewCell(int cell, bool viaConnector)
{
    // Agent servers are reached through the connector's action queue; the others reconnect
    // directly.
    if (viaConnector)
        m_connector.PostCellAction(cell, CXASPConnector::kReconnect);
    else
        ReconnectCell(cell, 0);
}

void CMatrixServer::ReconnectCellVia(int cell, int force)
{
    // An invalid cell leaves slot at -1. IsAgentSlot then reports false, so the cell takes the
    // direct path.
    int slot = -1;
    {
        CScopedLock lock(m_cellLock);
        if (IsCell(cell))
            slot = m_cells[static_cast<size_t>(cell)].slotIndex;
    }
    if (IsAgentSlot(slot))
        m_connector.PostCellAction(cell, force ? CXASPConnector::kForceReconnect : CXASPConnector::kReconnect);
    else
        ReconnectCell(cell, force);
}

void CMatrixServer::DisconnectCellChannel(int cell)
{
    if (m_liveView != nullptr)
        m_liveView->DisconnectChannel(cell);
}

int CMatrixServer::ReconnectFlaggedCell(int cell)
{
    {
        CScopedLock lock(m_cellLock);
        if (!IsCell(cell))
            return 0;
        const MatrixCameraInfo& camera = m_cells[static_cast<size_t>(cell)];
        // Only a cell in use with its reconnect flag set is reconnected, and always forced.
        // Returns 1 when that reconnect was started.
        if (camera.cellIndex < 0 || camera.reconnectFlag == 0)
            return 0;
    }
    ReconnectCellVia(cell, 1);
    return 1;
}

bool CMatrixServer::GetRedirection(const std::string& serverName, FailoverRedirection& redirection)
{
    // Redirections are keyed by server name and copied out under m_failoverLock.
    CScopedLock lock(m_failoverLock);
    const auto it = m_failover.find(serverName);
    if (it == m_failover.end())
        return false;
    redirection = it->second;
    return true;
}

bool CMatrixServer::GetCellCamera(int cell, MatrixCameraInfo& camera)
{
    if (!IsCell(cell))
        return false;
    std::string slotServerName;
    {
        // Locks nest m_cellLock, then m_slotLock, the same order GetCellLoginHandle uses.
        CScopedLock lock(m_cellLock);
        camera = m_cells[static_cast<size_t>(cell)];
        if (IsSlot(camera.slotIndex)) {
            CScopedLock slotLock(m_slotLock);
            slotServerName = m_slots[static_cast<size_t>(camera.slotIndex)].serverName;
        }
    }
    FailoverRedirection redirection;
    // The failover is applied only to the returned copy; the stored cell keeps its URL and port.
    if (GetRedirection(slotServerName, redirection) && redirection.active != 0
        && !redirection.failoverAddress.empty()) {
        // Only the first occurrence of the original address is replaced. The port becomes 5150
        // even when the URL held no original address.
        const size_t at = camera.url.find(redirection.originalAddress);
        if (!redirection.originalAddress.empty() && at != std::string::npos)
            camera.url.replace(at, redirection.originalAddress.size(), redirection.failoverAddress);
        camera.port = 5150;
    }
    return true;
}

bool CMatrixServer::FindCellByDevice(int slot, const DeviceUniqueId& deviceId, MatrixCameraInfo& camera)
{
    // An invalid device id never matches a cell.
    if (!deviceId.IsValid())
        return false;
    CScopedLock lock(m_cellLock);
    for (const MatrixCameraInfo& cell : m_cells) {
        if (cell.cellIndex >= 0 && cell.slotIndex == slot && cell.deviceId.Equals(deviceId)) {
            camera = cell;
            return true;
        }
    }
    return false;
}

bool CMatrixServer::GetCellLogin(int slot, std::string& userName, std::string& password)
{
    // Takes a slot index and returns that slot's stored login.
    if (!IsSlot(slot))
        return false;
    CScopedLock lock(m_slotLock);
    userName = m_slots[static_cast<size_t>(slot)].userName;
    password = m_slots[static_cast<size_t>(slot)].password;
    return true;
}

int CMatrixServer::GetCellLoginHandle(int cell)
{
    if (!IsCell(cell))
        return 0;
    CScopedLock lock(m_cellLock);
    // Maps cell to slot to login handle. Returns 0 when either index is invalid.
    const int slot = m_cells[static_cast<size_t>(cell)].slotIndex;
    if (!IsSlot(slot))
        return 0;
    CScopedLock slotLock(m_slotLock);
    return m_slots[static_cast<size_t>(slot)].loginHandle;
}

void CMatrixServer::SetCellReconnectFlag(int cell, int value)
{
    if (!IsCell(cell))
        return;
    CScopedLock lock(m_cellLock);
    MatrixCameraInfo& camera = m_cells[static_cast<size_t>(cell)];
    // A free cell keeps its flag unchanged.
    if (camera.cellIndex >= 0)
        camera.reconnectFlag = value;
}

int CMatrixServer::IsSlotLoggedIn(int slot)
{
    if (!IsSlot(slot))
        return 0;
    CScopedLock lock(m_slotLock);
    return m_slots[static_cast<size_t>(slot)].loggedIn;
}

void CMatrixServer::SetSlotLoggedOut(int slot)
{
    if (!IsSlot(slot))
        return;
    CScopedLock lock(m_slotLock);
    m_slots[static_cast<size_t>(slot)].loggedIn = 0;
}

CMatrixServer::SlotState CMatrixServer::GetSlotState(int slot)
{
    // A snapshot copy; an invalid slot gives a default-built SlotState.
    SlotState state;
    if (!IsSlot(slot))
        return state;
    CScopedLock lock(m_slotLock);
    const MatrixServerSlot& from = m_slots[static_cast<size_t>(slot)];
    state.cellCount = from.cellCount;
    state.serverKey = from.serverKey;
    state.serverName = from.serverName;
    state.serverType = from.serverType;
    state.port = from.port;
    state.loggedIn = from.loggedIn;
    state.loginHandle = from.loginHandle;
    // Reports only whether the slot holds a client object.
    state.hasClient = static_cast<bool>(from.client);
    return state;
}

int CMatrixServer::UsedCellCount()
{
    CScopedLock lock(m_cellLock);
    // Counts the cells in use.
    int used = 0;
    for (const MatrixCameraInfo& cell : m_cells)
        used += cell.cellIndex >= 0 ? 1 : 0;
    return used;
}

// --- panes ------------------------------------------------------------------

ViewChannelInfo CMatrixServer::MakeChannelRecord(const PaneCameraInfo& camera, int slot, int recordIndex) const
{
    // The view-manager record of the camera: device, record index and slot, plus the stored
    // fisheye view. View type and position are stored unsigned and converted to int here.
    ViewChannelInfo record;
    record.deviceId = camera.camera.deviceId;
    record.channel = recordIndex;
    record.slotIndex = slot;
    FishEyeParameter& fisheye = record.dewarp.parameter;
    fisheye.viewType = static_cast<int>(camera.fisheye.viewType);
    fisheye.cameraPosition = static_cast<int>(camera.fisheye.position);
    for (int i = 0; i < 4; ++i) {
        fisheye.pan[i] = camera.fisheye.pan[i];
        fisheye.tilt[i] = camera.fisheye.tilt[i];
        fisheye.zoom[i] = camera.fisheye.zoom[i];
    }
    return record;
}

void CMatrixServer::PlaceRecord(IViewMgr& viewMgr, int recordIndex, const PaneCameraInfo& camera)
{
    // The record is placed at the same grid index in every layout with enough panes. Grid 5 is
    // placed in layouts of more than 5 panes and skipped in smaller ones; a negative grid index is
    // placed nowhere.
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        if (camera.gridIndex < 0 || LayoutPaneCount(layout) <= camera.gridIndex)
            continue;
        viewMgr.AssignRecordToPane(layout, recordIndex, camera.gridIndex);
        viewMgr.SetPaneOverlayRect(layout, camera.gridIndex, camera.drawZone, camera.drawLine, camera.drawCounter,
                                   static_cast<int>(camera.displayFlags));
    }
}

void CMatrixServer::ClearGridIndexEverywhere(IViewMgr& viewMgr, int gridIndex)
{
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        // Clears the grid index in every layout that has it, as PlaceRecord placed it.
        if (gridIndex >= 0 && gridIndex < LayoutPaneCount(layout))
            viewMgr.ClearPaneInLayout(layout, gridIndex, false);
    }
}

void CMatrixServer::RemoveCameraFromPane(IViewMgr& viewMgr, const ViewChannelInfo& record, int cell, int gridIndex,
                                         bool disconnect)
{
    // cell must be a valid cell index; the callers take it from a successful FindCell.
    int paneCount = 0;
    {
        CScopedLock lock(m_cellLock);
        paneCount = m_cells[static_cast<size_t>(cell)].paneCount;
    }
    ClearGridIndexEverywhere(viewMgr, gridIndex);
    // A count of 1 or less means this pane holds the camera's last placement.
    if (paneCount <= 1) {
        // The camera's last pane: its dewarper, record and stream go too.
        viewMgr.ReleasePostProcess(record.channel);
        viewMgr.RemoveChannel(record.channel);
        viewMgr.UpdateAutoScan();
        if (disconnect)
            DisconnectCellChannel(cell);
        ReleaseCell(cell, false);
        return;
    }
    // Another pane still shows the camera through the same record and the
    // same stream: only this pane is emptied. Its placement is counted off,
    // so the last HIDE of the camera frees the cell and its stream.
    viewMgr.UpdateAutoScan();
    ReleaseCell(cell, false);
}

// Gives the live view the server type, version and client of the cell's stream.
void CMatrixServer::BindChannelServer(int cell, int slot, const PaneCameraInfo& camera)
{
    if (m_liveView == nullptr)
        return;
    int version[4] = {0, 0, 0, 0};
    // The version is read as up to four comma-separated integers; missing fields stay 0. "3,1"
    // gives {3,1,0,0}.
    std::sscanf(camera.serverVersion.c_str(), "%d,%d,%d,%d", &version[0], &version[1], &version[2], &version[3]);
    m_liveView->SetChannelServer(cell, camera.serverType, version);
    IXASPClient* client = nullptr;
    if (IsSlot(slot)) {
        CScopedLock lock(m_slotLock);
        // The client is looked up under m_slotLock; it stays null for an invalid slot.
        client = m_slots[static_cast<size_t>(slot)].client.Get();
    }
    m_liveView->SetChannelClient(cell, client);
}

void CMatrixServer::RecordInView(const PaneCameraInfo& camera, int recordInView, int gridIndex)
{
    IViewMgr* viewMgr = ViewMgr();
    // With no view manager the pane count is 0, so the key is just the grid index.
    const int paneCount = viewMgr != nullptr ? LayoutPaneCount(viewMgr->GetLayoutType()) : 0;
    CScopedLock lock(m_viewListLock);
    MatrixView* view = CurrentView();
    if (view == nullptr)
        return;
    const MatrixCameraInfo& info = camera.camera;
    if (recordInView != 0 && info.modifyUrlFlag == 0 && info.forceReconnectFlag == 0)
        view->paneEntries[m_currentPage * paneCount + gridIndex] = {camera};
    // Alarm shows are kept per grid type and index, so HideCamera can tell an alarm placement from
    // a normal one.
    if (info.alarmFlag != 0)
        view->alarmPlacements[camera.gridType][gridIndex] = camera;
}

// --- executors --------------------------------------------------------------

int CMatrixServer::ShowCamera(const PaneCameraInfo& camera, int recordInView, int viewKey)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return kNoViewManager;
    const MatrixCameraInfo& info = camera.camera;
    const int gridType = camera.gridType;
    const int gridIndex = camera.gridIndex;
    const bool viaConnector = IsAgentServer(camera.serverType);
    // 200 unless no cell is free (403) or no slot can be acquired (409).
    int result = 200;
    {
        CScopedLock viewLock(m_viewLock);
        // For a server not yet in a slot, this is the empty slot it would take; -1 when there is
        // none.
        int slot = FindServerSlot(info);

        // The pane shows another camera: take it off the pane first.
        ViewChannelInfo shown;
        const bool paneUsed = viewMgr->GetPaneRecord(gridType, gridIndex, shown);
        // Another camera leaves the pane first. Its alarm for this pane is cleared, and its stream
        // is disconnected only when viewKey is negative.
        if (paneUsed && !ShowsCamera(shown, slot, info.deviceId)) {
            const int oldCell = FindCell(shown.slotIndex, shown.deviceId, false, gridType, gridIndex);
            if (oldCell >= 0) {
                SetCellAlarm(oldCell, 0, std::string(), gridType, gridIndex);
                RemoveCameraFromPane(*viewMgr, shown, oldCell, gridIndex, viewKey < 0);
                // The removal may clear a slot, which can change the empty slot this camera would
                // take, so the lookup is repeated.
                slot = FindServerSlot(info);
            }
        }

        // A counting lookup: an existing cell gains a placement unless the pane already shows the
        // camera.
        int cell = FindCell(slot, info.deviceId, true, gridType, gridIndex);
        if (cell >= 0)
            RefillSlotLogin(slot, camera);
        // The stream moves to the request's URL and profile. It reconnects only when the camera
        // has a record; nothing happens when the camera has no cell or slot.
        if (info.modifyUrlFlag != 0) {
            // The camera's stream moves to another URL (profile change).
            ViewChannelInfo existing;
            if (slot >= 0 && cell >= 0) {
                DisconnectCellChannel(cell);
                if (viewMgr->FindRecord(existing, info.deviceId, slot)) {
                    {
                        CScopedLock cellLock(m_cellLock);
                        m_cells[static_cast<size_t>(cell)].url = info.url;
                        m_cells[static_cast<size_t>(cell)].currentProfile = info.currentProfile;
                    }
                    ConnectNewCell(cell, viaConnector);
                }
            }
        } else if (cell < 0) {
            cell = AllocateCell();
            if (cell < 0)
                return 403;
            ViewChannelInfo record;
            int recordIndex = -1;
            // The pane already shows the camera's record, so it is reused instead of adding a
            // second one.
            if (paneUsed && ShowsCamera(shown, slot, info.deviceId)) {
                recordIndex = shown.channel;
            } else {
                // A new record goes at the end, so its index equals its position in the channel
                // list.
                recordIndex = viewMgr->GetChannelCount();
                viewMgr->AddChannel(std::make_unique<ViewChannelInfo>(MakeChannelRecord(camera, slot, recordIndex)));
            }
            viewMgr->BindLiveChannel(slot, info.deviceId, cell);
            PlaceRecord(*viewMgr, recordIndex, camera);
            SetCellCamera(cell, camera);
            if (info.alarmFlag != 0)
                SetCellAlarm(cell, info.alarmFlag, info.alarmText, gridType, gridIndex);
            const int key = PlacementKey(viewKey);
            // Placements are made before the slot is acquired. If acquiring fails, the cell and
            // the pane's record stay, with paneCount 0, and the result is 409.
            slot = AcquireServerSlot(camera);
            if (slot < 0) {
                result = 409;
            } else {
                BindChannelServer(cell, slot, camera);
                {
                    CScopedLock cellLock(m_cellLock);
                    MatrixCameraInfo& target = m_cells[static_cast<size_t>(cell)];
                    ++target.paneCount;
                    target.viewKeys.push_back(key);
                    target.slotIndex = slot;
                }
                ConnectNewCell(cell, viaConnector);
            }
        } else {
            // The camera already has a cell; its alarm, when flagged, is raised from this pane.
            if (info.alarmFlag != 0)
                SetCellAlarm(cell, info.alarmFlag, info.alarmText, gridType, gridIndex);
            // Same camera in the same pane: a forced reconnect runs only outside an alarm show,
            // and only the view key is recorded.
            if (paneUsed && ShowsCamera(shown, slot, info.deviceId)) {
                if (info.alarmFlag == 0 && info.forceReconnectFlag != 0) {
                    DisconnectCellChannel(cell);
                    ConnectNewCell(cell, viaConnector);
                }
                const int key = PlacementKey(viewKey);
                CScopedLock cellLock(m_cellLock);
                m_cells[static_cast<size_t>(cell)].viewKeys.push_back(key);
            } else {
                // The camera is shown elsewhere: its existing record is placed in this pane as
                // well, or a new record is added when none exists.
                ViewChannelInfo existing;
                int recordIndex = -1;
                if (viewMgr->FindRecord(existing, info.deviceId, slot)) {
                    recordIndex = existing.channel;
                } else {
                    recordIndex = viewMgr->GetChannelCount();
                    viewMgr->AddChannel(
                        std::make_unique<ViewChannelInfo>(MakeChannelRecord(camera, slot, recordIndex)));
                }
                PlaceRecord(*viewMgr, recordIndex, camera);
            }
        }
    }
    // These steps run after m_viewLock is released, because ApplyFisheye takes that lock itself.
    // 16 is the set-view operation.
    RecordInView(camera, recordInView, gridIndex);
    if (camera.fisheye.operation == 16 && camera.fisheye.viewType != 0)
        ApplyFisheye(gridType, gridIndex, camera.fisheye);
    return result;
}

int CMatrixServer::HideCamera(const PaneCameraInfo& camera, int gridType, int gridIndex)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return kNoViewManager;
    const MatrixCameraInfo& info = camera.camera;
    bool placed = false;
    {
        // Removes the alarm placement of exactly this pane when it holds this server name and
        // device. placed records whether this hide undoes an alarm show.
        CScopedLock lock(m_viewListLock);
        if (MatrixView* view = CurrentView()) {
            auto& placements = view->alarmPlacements;
            const auto type = placements.find(gridType);
            if (type != placements.end()) {
                const auto entry = type->second.find(gridIndex);
                if (entry != type->second.end() && entry->second.camera.serverName == info.serverName
                    && entry->second.camera.deviceId.Equals(info.deviceId)) {
                    type->second.erase(entry);
                    placed = true;
                }
            }
        }
    }
    CScopedLock viewLock(m_viewLock);
    const int slot = FindServerSlot(info);
    ViewChannelInfo shown;
    // The pane must show this camera in the current layout. Otherwise the result is 404, though an
    // alarm placement may already be removed.
    if (!viewMgr->GetPaneRecord(gridType, gridIndex, shown) || !ShowsCamera(shown, slot, info.deviceId))
        return 404;
    const int cell = FindCell(slot, info.deviceId, false, gridType, gridIndex);
    if (cell < 0)
        return 404;
    // The alarm is cleared only when this pane raised it, and only for an alarm hide.
    if (placed && info.alarmFlag != 0)
        DisableAlarm(gridType, gridIndex, camera);
    RemoveCameraFromPane(*viewMgr, shown, cell, gridIndex, true);
    // A normal hide also drops the pane's stored entry, when its first camera is this one.
    if (!placed) {
        const int paneCount = LayoutPaneCount(viewMgr->GetLayoutType());
        // m_viewListLock is taken here while m_viewLock is held: the order is view lock, then
        // view-list lock.
        CScopedLock lock(m_viewListLock);
        if (MatrixView* view = CurrentView()) {
            auto& entries = view->paneEntries;
            const auto entry = entries.find(m_currentPage * paneCount + gridIndex);
            if (entry != entries.end() && !entry->second.empty()
                && entry->second.front().camera.serverName == info.serverName
                && entry->second.front().camera.deviceId.Equals(info.deviceId))
                entries.erase(entry);
        }
    }
    return 200;
}

int CMatrixServer::ClearPane(int gridType, int gridIndex)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return kNoViewManager;
    CScopedLock viewLock(m_viewLock);
    ViewChannelInfo shown;
    // An empty pane, or a camera without a cell, still returns 200. The stored view list is not
    // changed here.
    if (!viewMgr->GetPaneRecord(gridType, gridIndex, shown))
        return 200;
    const int cell = FindCell(shown.slotIndex, shown.deviceId, false, gridType, gridIndex);
    if (cell < 0)
        return 200;
    SetCellAlarm(cell, 0, std::string(), gridType, gridIndex);
    RemoveCameraFromPane(*viewMgr, shown, cell, gridIndex, true);
    return 200;
}

int CMatrixServer::SwitchPanes(int gridIndex1, int gridIndex2)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return -1;
    const int layout = viewMgr->GetLayoutType();
    const int paneCount = LayoutPaneCount(layout);
    {
        CScopedLock viewLock(m_viewLock);
        ViewChannelInfo shown;
        if (!viewMgr->GetPaneRecord(layout, gridIndex1, shown))
            return 200;
        // Moves the live pane on screen 0. gridIndex1 is then cleared in every other layout that
        // has it.
        m_liveView->MovePane(0, gridIndex1, gridIndex2);
        for (int other = 0; other < kLayoutTypeCount; ++other) {
            if (other != layout && gridIndex1 < LayoutPaneCount(other))
                viewMgr->ClearPaneInLayout(other, gridIndex1, false);
        }
    }
    std::vector<PaneCameraInfo> reapply;
    {
        CScopedLock lock(m_viewListLock);
        if (MatrixView* view = CurrentView()) {
            auto& entries = view->paneEntries;
            const int k1 = m_currentPage * paneCount + gridIndex1;
            const int k2 = m_currentPage * paneCount + gridIndex2;
            const auto first = entries.find(k1);
            const auto second = entries.find(k2);
            // Stored entries: moved when only the first pane has one, swapped when both have,
            // unchanged when only the second has one.
            if (first != entries.end() && second == entries.end()) {
                entries[k2] = std::move(first->second);
                entries.erase(k1);
            } else if (first != entries.end() && second != entries.end()) {
                std::swap(first->second, second->second);
                // Fisheye views are re-applied only after a swap, first pane then second, each
                // with its new grid index.
                for (const auto* list : {&first->second, &second->second}) {
                    if (!list->empty())
                        reapply.push_back(list->front());
                }
                if (!first->second.empty())
                    reapply[0].gridIndex = gridIndex1;
                if (reapply.size() > 1)
                    reapply[1].gridIndex = gridIndex2;
            }
        }
    }
    for (const PaneCameraInfo& moved : reapply) {
        // Re-applies only blocks with the set-view operation and a nonzero view type, after
        // m_viewListLock is released.
        if (moved.fisheye.operation == 16 && moved.fisheye.viewType != 0)
            ApplyFisheye(layout, moved.gridIndex, moved.fisheye);
    }
    return 200;
}

int CMatrixServer::EnableAlarm(const PaneCameraInfo& camera, const std::string& alarmText)
{
    const int slot = FindServerSlot(camera.camera);
    CScopedLock lock(m_cellLock);
    for (MatrixCameraInfo& cell : m_cells) {
        // Raises the alarm on the first cell in use with this camera. The pane that raised an
        // earlier alarm is kept.
        if (cell.cellIndex >= 0 && cell.slotIndex == slot && cell.deviceId.Equals(camera.camera.deviceId)) {
            cell.alarmFlag = 1;
            cell.alarmText = alarmText;
            return 200;
        }
    }
    return 404;
}

int CMatrixServer::DisableAlarm(int gridType, int gridIndex, const PaneCameraInfo& camera)
{
    const int slot = FindServerSlot(camera.camera);
    CScopedLock lock(m_cellLock);
    for (MatrixCameraInfo& cell : m_cells) {
        if (cell.cellIndex < 0 || cell.slotIndex != slot || !cell.deviceId.Equals(camera.camera.deviceId))
            continue;
        // Cleared only when the alarm was raised from this pane. The result is 200 whenever the
        // camera has a cell, cleared or not.
        if (cell.alarmPane.gridType == gridType && cell.alarmPane.gridIndex == gridIndex) {
            cell.alarmFlag = 0;
            cell.alarmText.clear();
            cell.alarmPane = GridPane{};
        }
        return 200;
    }
    return 404;
}
