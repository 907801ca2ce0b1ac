// Server slots of the matrix server: logging a slot's server in, the connect
// road of a cell, and the late deletion of clients taken out of slots (a
// connect worker or the stream connector may still be using one).
#include <algorithm>
#include <chrono>

#include "common/GridText.h"
#include "common/Logger.h"
#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/command/CloseLanes.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/command/IServerClientFactory.h"
#include "station/command/ISlotTextSession.h"
#include "station/command/MatrixServer.h"
#include "station/command/MatrixServerLog.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "station/video/ILiveView.h"
#include "xasp/IXASPClient.h"
#include "xasp/IXaspTextSession.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

CMatrixServer::SlotRelease CMatrixServer::ClearServerSlot(MatrixServerSlot& slot)
{
    SlotRelease release;
    release.serverKey = slot.serverKey;
    release.loginHandle = static_cast<uint32_t>(slot.loginHandle);
    release.client = slot.client.Release();
    release.logout = slot.loggedIn != 0 && release.client != nullptr && !IsFacadeCacheClient(release.client);
    if (slot.loggedIn != 0)
        release.textSession = slot.textSession;
    slot.cellCount = 0;
    slot.serverName.clear();
    slot.serverKey.clear();
    slot.userName.clear();
    slot.password.clear();
    slot.serverType.clear();
    slot.port = 5150;
    slot.fisheyeCameras.clear();
    slot.fisheyeMounts.clear();
    slot.fisheyeLensTypes.clear();
    slot.loggedIn = 0;
    slot.loginHandle = 0;
    slot.lastLoginAttempt = 0;
    slot.privacyMasks.clear();
    if (m_ivsManager != nullptr)
        m_ivsManager->RequestClear(slot.index);
    return release;
}

void CMatrixServer::SetLiveView(ILiveView* liveView)
{
    m_liveView = liveView;
    m_closeLanes = liveView != nullptr ? liveView->CloseLanes() : nullptr;
}

void CMatrixServer::FinishSlotRelease(SlotRelease& release)
{
    // Outside the slot lock: the session holds its observer lock while an
    // observer runs, and the observers take the slot lock.
    if (release.textSession) {
        release.textSession->SetPrivacyMaskObserver(nullptr, nullptr);
        release.textSession->SetIVSObserver(nullptr, nullptr);
    }
    IXASPClient* client = release.client;
    if (client == nullptr) {
        release = SlotRelease{};
        return;
    }
    // The text session stays with the slot for its next server, so it ends
    // here and now (a send and a close, no wait for the server); only the
    // USERLOGOUT request, which waits for its reply, goes to the lane.
    if (release.logout && release.textSession) {
        if (IXaspTextSession* session = release.textSession->Session()) {
            session->Logout();
            session->Disconnect();
        }
    }
    CCloseLanes::Job job;
    if (release.logout) {
        job.work = [client, key = release.serverKey, handle = release.loginHandle] {
            client->Logout(key, handle, nullptr);
        };
        job.cancel = [client] { client->CancelRequests(); };
    }
    job.release = [this, client] { RetireClient(client); };
    release = SlotRelease{};
    if (m_closeLanes != nullptr)
        m_closeLanes->Post(client, std::move(job));
    else
        CCloseLanes::RunHere(job);
}

void CMatrixServer::DrainCloseLanes()
{
    if (m_closeLanes == nullptr)
        return;
    if (!m_closeLanes->Drain(kStopCloseWaitMs))
        LogStream(MatrixServerLogger()) << "servers that did not answer within " << kStopCloseWaitMs
                                        << " ms: their TEARDOWN or USERLOGOUT was abandoned";
}

void CMatrixServer::ClearAllSlots()
{
    std::vector<SlotRelease> releases;
    {
        CScopedLock lock(m_slotLock);
        for (MatrixServerSlot& slot : m_slots)
            releases.push_back(ClearServerSlot(slot));
    }
    for (SlotRelease& release : releases)
        FinishSlotRelease(release);
}

void CMatrixServer::RetireClient(IXASPClient* client)
{
    if (client == nullptr)
        return;
    // A login still waiting on it fails now rather than use it after the
    // reaper; the cache's facades stay in its service.
    if (!IsFacadeCacheClient(client))
        client->CancelRequests();
    CScopedLock lock(m_retireLock);
    for (IXASPClient* retired : m_retiredClients) {
        if (retired == client)
            return;
    }
    m_retiredClients.push_back(client);
    m_retireTimes.push_back(m_ticks());
}

void CMatrixServer::ReapRetiredClients()
{
    CScopedLock lock(m_retireLock);
    const uint32_t now = m_ticks();
    for (size_t i = 0; i < m_retiredClients.size(); ++i) {
        if (platform::TicksSince(m_retireTimes[i], now) <= kRetireDelayMs)
            continue;
        IXASPClient* client = m_retiredClients[i];
        // A session it made may still be closing through it.
        if (m_closeLanes != nullptr && m_closeLanes->Busy(client))
            continue;
        // The cache owns its facades.
        if (!IsFacadeCacheClient(client))
            delete client;
        m_retiredClients.erase(m_retiredClients.begin() + static_cast<std::ptrdiff_t>(i));
        m_retireTimes.erase(m_retireTimes.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void CMatrixServer::DeleteRetiredClients()
{
    CScopedLock lock(m_retireLock);
    for (IXASPClient* client : m_retiredClients) {
        if (!IsFacadeCacheClient(client))
            delete client;
    }
    m_retiredClients.clear();
    m_retireTimes.clear();
}

size_t CMatrixServer::RetiredClientCount()
{
    CScopedLock lock(m_retireLock);
    return m_retiredClients.size();
}

void CMatrixServer::SetTextSessionMaker(const TextSessionMaker& maker)
{
    CScopedLock lock(m_slotLock);
    for (MatrixServerSlot& slot : m_slots) {
        slot.textSession = maker ? maker() : nullptr;
        if (slot.textSession)
            slot.textSession->SetServerId(slot.index);
    }
}

std::shared_ptr<ISlotTextSession> CMatrixServer::GetSlotTextSession(int slot)
{
    if (!IsSlot(slot))
        return nullptr;
    CScopedLock lock(m_slotLock);
    return m_slots[static_cast<size_t>(slot)].textSession;
}

int CMatrixServer::ConnectCellServer(int slotIndex)
{
    if (!IsSlot(slotIndex))
        return -1;
    MatrixServerSlot& slot = m_slots[static_cast<size_t>(slotIndex)];
    XaspLoginRequest request;
    std::string url;
    std::string userName;
    std::string password;
    int port = 0;
    IXASPClient* client = nullptr;
    std::string serverName;
    std::shared_ptr<ISlotTextSession> session;
    {
        CScopedLock lock(m_slotLock);
        if (slot.lastLoginAttempt != 0 && platform::TicksSince(slot.lastLoginAttempt, m_ticks()) <= m_loginRetryMs)
            return 0;
        slot.loginHandle = 0;
        url = slot.serverKey;
        userName = slot.userName;
        password = slot.password;
        port = slot.port;
        client = slot.client.Get();
        serverName = slot.serverName;
        session = slot.textSession;
    }
    if (session) {
        // Stopped without the slot lock: the session's observers take it.
        session->Disconnect();
        void* context = &m_sessionContexts[static_cast<size_t>(slotIndex)];
        session->SetServerId(slotIndex);
        session->SetPrivacyMaskObserver(&CMatrixServer::OnSessionPrivacyMask, context);
        session->SetIVSObserver(&CMatrixServer::OnSessionIvs, context);
    }
    FailoverRedirection redirection;
    if (GetRedirection(serverName, redirection) && redirection.active != 0) {
        url = "xasp://" + redirection.failoverAddress;
        port = 5150;
        request.failoverLoginServer = redirection.originalAddress;
        request.failoverLoginServerPort = redirection.port;
    }
    if (client == nullptr)
        return 0;

    // No lock while the client talks to its server: the slot cannot lose
    // this client meanwhile without retiring it, and retired clients live on
    // for a while.
    client->SetCommandPort(port);
    client->SetConnectTimeout(kLoginConnectTimeoutMs);
    uint32_t handle = 0;
    std::string dualPassword;
    XaspLoginV1Lists v1Lists;
    XaspLoginReply reply;
    const int result = client->Login(url, userName, password, dualPassword, handle,
                                     session ? session->Session() : nullptr, request, v1Lists, reply, false);
    // Every login of a server slot ends in one line of the station's log.
    {
        LogStream line(MatrixServerLogger());
        line << "login to " << FormatHostPort(url, static_cast<unsigned>(port));
        if (!userName.empty())
            line << " as " << userName;
        if (result == 0)
            line << ": logged in (server slot " << slotIndex << ")";
        else
            line << " failed (" << result << ")";
    }
    // The server's privacy masks come with every login.
    PrivacyMaskMap masks;
    if (result == 0) {
        std::string maskText;
        if (client->GetPrivacyMaskInfo(url, handle, maskText))
            ParsePrivacyMaskReply(maskText, masks);
    }

    CScopedLock lock(m_slotLock);
    if (slot.client.Get() != client)
        return 0;  // the slot was cleared meanwhile
    slot.loginHandle = result == 0 ? static_cast<int>(handle) : 0;
    slot.loggedIn = result == 0 ? 1 : 0;
    const uint32_t now = m_ticks();
    slot.lastLoginAttempt = now == 0 ? 1 : now;
    if (result != 0)
        return 0;
    // The fisheye cameras of the server with their mounts and lens types.
    slot.fisheyeCameras = reply.cameraIds;
    slot.fisheyeMounts = reply.lensPositions;
    slot.fisheyeLensTypes = reply.lensTypes;
    ApplySlotFisheyeMounts(slot);
    StoreSlotPrivacyMasks(slot, masks);
    return 1;
}

int CMatrixServer::ReconnectCell(int cell, int force)
{
    if (!IsCell(cell) || m_liveView == nullptr)
        return 0;
    MatrixCameraInfo camera;
    GetCellCamera(cell, camera);
    if (!IsCell(camera.cellIndex))
        return 1;
    const int slot = camera.slotIndex;
    if (!IsSlot(slot))
        return 0;
    if (force != 0 || camera.reconnectFlag != 0)
        DisconnectCellChannel(cell);
    SetCellReconnectFlag(cell, 0);
    if (IsSlotLoggedIn(slot) == 0) {
        if (!LogInSlot(slot, cell)) {
            // The login goes on without the queue; the cell is connected
            // once it succeeds, or by the main window's scan after it failed.
            SetCellReconnectFlag(cell, 1);
            return 0;
        }
        if (IsSlotLoggedIn(slot) != 0 && m_queue)
            m_queue->SetLoginsChanged();
    }
    uint32_t handle = 0;
    IXASPClient* client = nullptr;
    bool loggedIn = false;
    {
        CScopedLock lock(m_slotLock);
        const MatrixServerSlot& from = m_slots[static_cast<size_t>(slot)];
        loggedIn = from.loggedIn != 0;
        handle = static_cast<uint32_t>(from.loginHandle);
        client = from.client.Get();
    }
    if (!loggedIn) {
        // The main window's scan tries again later.
        SetCellReconnectFlag(cell, 1);
        return 0;
    }
    m_liveView->SetChannelClient(cell, client);
    const DeviceUniqueId& id = camera.deviceId;
    if (m_liveView->Connect(handle, cell, camera.url, camera.port, id.serverNumber, id.deviceNumber, force) == 0)
        return 1;
    DisconnectCellChannel(cell);
    return 0;
}

void CMatrixServer::StartSlotLogin(int slotIndex)
{
    if (!IsSlot(slotIndex))
        return;
    std::lock_guard lock(m_loginLock);
    StartSlotLoginLocked(slotIndex);
}

bool CMatrixServer::StartSlotLoginLocked(int slotIndex)
{
    SlotLogin& login = m_slotLogins[static_cast<size_t>(slotIndex)];
    if (login.running)
        return false;
    // An ended thread has nothing left to do but return.
    if (login.thread.joinable())
        login.thread.join();
    login.running = true;
    login.thread = std::thread([this, slotIndex] { RunSlotLogin(slotIndex); });
    return true;
}

bool CMatrixServer::LogInSlot(int slotIndex, int cell)
{
    if (!IsSlot(slotIndex))
        return true;
    std::unique_lock lock(m_loginLock);
    SlotLogin& login = m_slotLogins[static_cast<size_t>(slotIndex)];
    // Only the command that started the login waits for it; the reconnect
    // scan's commands of a slot whose login hangs go by at once.
    if (StartSlotLoginLocked(slotIndex) &&
        m_loginEnded.wait_for(lock, std::chrono::milliseconds(m_loginQueueWaitMs), [&] { return !login.running; }))
        return true;
    if (std::find(login.waitingCells.begin(), login.waitingCells.end(), cell) == login.waitingCells.end())
        login.waitingCells.push_back(cell);
    return false;
}

void CMatrixServer::RunSlotLogin(int slotIndex)
{
    ConnectCellServer(slotIndex);
    const bool loggedIn = IsSlotLoggedIn(slotIndex) != 0;
    std::vector<int> cells;
    {
        std::lock_guard lock(m_loginLock);
        SlotLogin& login = m_slotLogins[static_cast<size_t>(slotIndex)];
        cells.swap(login.waitingCells);
        login.running = false;
    }
    m_loginEnded.notify_all();
    if (!loggedIn || cells.empty())
        return;
    if (m_queue)
        m_queue->SetLoginsChanged();
    for (int cell : cells)
        EnqueueReconnect(cell);
}

void CMatrixServer::EndSlotLogins()
{
    {
        std::lock_guard lock(m_loginLock);
        CScopedLock slots(m_slotLock);
        for (size_t i = 0; i < m_slotLogins.size(); ++i) {
            IXASPClient* client = m_slots[i].client.Get();
            if (m_slotLogins[i].running && client != nullptr && !IsFacadeCacheClient(client))
                client->CancelRequests();
        }
    }
    for (SlotLogin& login : m_slotLogins) {
        std::thread thread;
        {
            std::lock_guard lock(m_loginLock);
            thread = std::move(login.thread);
            login.waitingCells.clear();
        }
        if (thread.joinable())
            thread.join();
    }
}
