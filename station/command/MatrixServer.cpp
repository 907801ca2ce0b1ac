/*
 * Runs the station's command service: each accepted connection gets a CMatrixResponder, which
 * calls the session methods (Login, Logout, Ping) and the Enqueue methods. Those turn a request
 * into a MatrixCommand pushed onto m_queue for the queue handler to carry out, and do nothing
 * while no queue exists. One user session is held as m_sessionNumber plus its last-activity tick
 * under m_sessionLock. OnIdle ends the session after m_sessionTimeoutMs without activity and
 * requests a reset. Start builds a fresh queue each time, while Shutdown and the destructor take
 * things down in one order: accepting, slot logins, queue, connector, then the slots' clients.
 */
#include "station/command/MatrixServer.h"

#include <cstdio>

#include "common/Logger.h"
#include "common/SoftwareVersion.h"
#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/command/MatrixResponder.h"
#include "station/command/MatrixServerLog.h"
#include "station/command/MatrixSession.h"
#include "station/core/MatrixConfig.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"

namespace {

// "a.b.c.d" with four numbers 0..255 and nothing after them.
bool ParseIPv4(const std::string& text, uint32_t& address)
{
    int part[4] = {};
    char extra = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &part[0], &part[1], &part[2], &part[3], &extra) != 4)
        return false;
    address = 0;
    for (int value : part) {
        if (value < 0 || value > 255)
            return false;
        address = (address << 8) | static_cast<uint32_t>(value);
    }
    return true;
}

} // namespace

CMatrixServer::CMatrixServer()
{
    // Each slot learns its own index and gets a SessionContext pointing back here; m_views starts
    // with one empty view, the same state ResetViewList restores.
    SetPort(kDefaultPort);
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_slots[static_cast<size_t>(i)].index = i;
        m_sessionContexts[static_cast<size_t>(i)] = SessionContext{this, i};
    }
    m_views.emplace_back();
}

CMatrixServer::~CMatrixServer()
{
    // The accept thread and the responders call into this object.
    CTCPService::Stop();
    // Slot login threads queue reconnects on m_queue, so they end before the queue stops; retired
    // clients are deleted last, once nothing can reach them.
    EndSlotLogins();
    StopQueue();
    StopConnector();
    DrainCloseLanes();
    DeleteRetiredClients();
}

void CMatrixServer::SetTickSource(platform::TickSource ticks)
{
    m_ticks = std::move(ticks);
}

IViewMgr* CMatrixServer::ViewMgr() const
{
    return m_liveView != nullptr ? m_liveView->GetFirstViewMgr() : nullptr;
}

// --- life cycle -------------------------------------------------------------

int CMatrixServer::Start()
{
    // On a failed listen nothing else is touched and 0 is returned.
    if (!Listen())
        return 0;
    // A login thread queues its cells' reconnects on the queue replaced
    // below; after the reset that precedes a restart none has a slot left.
    EndSlotLogins();
    StopQueue();
    StopConnector();
    // Pane tables are zero-filled per layout only when a view manager exists, and
    // m_paneTablesSaved is cleared so they do not count as saved.
    if (ViewMgr() != nullptr) {
        CScopedLock lock(m_viewLock);
        for (int layout = 0; layout < kLayoutTypeCount; ++layout)
            m_savedPaneTables[static_cast<size_t>(layout)].assign(static_cast<size_t>(LayoutPaneCount(layout)), 0);
        m_paneTablesSaved = false;
    }
    // A new queue on every Start, after the old one was stopped above.
    m_queue = std::make_unique<CMatrixQueueHandler>(*this, m_ticks);
    m_queue->Start();
    m_connector.Start();
    {
        CScopedLock lock(m_sessionLock);
        m_sessionNumber.clear();
        m_lastActivity = m_ticks();
    }
    // m_running is set before accepting, so the first PING answers 200 rather than 412.
    m_running.Set();
    if (m_facadeCache != nullptr)
        m_facadeCache->LoginAll();
    return StartAccepting() ? 1 : 0;
}

void CMatrixServer::Stop()
{
    // Only with a logged-in session does Stop wait, up to m_stopWaitMs, for that PING before
    // dropping the session; without one it closes the service at once.
    if (!GetSessionNumber().empty()) {
        // The client's next PING is answered 412 and sets the event again, so
        // the management client learns that the station goes away.
        m_running.ResetEvent();
        m_running.Wait(m_stopWaitMs);
        CScopedLock lock(m_sessionLock);
        m_sessionNumber.clear();
        m_lastActivity = m_ticks();
    }
    CTCPService::Stop();
}

void CMatrixServer::StopQueue()
{
    // Does nothing without a queue, so Shutdown and the destructor may both call it.
    if (!m_queue)
        return;
    m_queue->ForceStop();
    m_queue.reset();
}

void CMatrixServer::StopConnector()
{
    if (m_connector.HasThread())
        m_connector.Stop();
}

void CMatrixServer::Shutdown()
{
    // Agent logins end at once, also those of servers that never answer:
    // the slot login threads are joined below.
    if (m_facadeCache != nullptr)
        m_facadeCache->StopLogins();
    // Stop drops the session before the slot logins end and the queue goes, the same order the
    // destructor keeps.
    Stop();
    EndSlotLogins();
    StopQueue();
    StopConnector();
    // The channels' sessions were opened through the slots' clients, which
    // are deleted below: they close first (the power button and the exit
    // signal do so already).
    if (m_liveView != nullptr)
        m_liveView->DisconnectAll();
    {
        // Cells are reset under m_cellLock before ClearAllSlots, as Reset does.
        CScopedLock lock(m_cellLock);
        for (MatrixCameraInfo& cell : m_cells)
            cell.Reset();
    }
    ClearAllSlots();
    DrainCloseLanes();
    DeleteRetiredClients();
    CScopedLock lock(m_viewLock);
    // The tables are emptied here, not zero-filled; the next Start sizes them again.
    for (auto& table : m_savedPaneTables)
        table.clear();
    m_paneTablesSaved = false;
}

void CMatrixServer::SetAllowList(bool allowAll, const std::vector<std::string>& addresses)
{
    IPFilterSettings settings;
    settings.allowListMode = allowAll ? 0 : 1;
    if (!allowAll) {
        for (const std::string& text : addresses) {
            uint32_t address = 0;
            if (!ParseIPv4(text, address)) {
                LogStream(MatrixServerLogger()) << "allow list: \"" << text << "\" is no IPv4 address; skipped";
                continue;
            }
            settings.ranges.push_back(IPAddressRange{address, address, 1});
        }
    }
    SetAddressRanges(settings);
}

std::unique_ptr<CTCPResponder> CMatrixServer::CreateResponder()
{
    return std::make_unique<CMatrixResponder>(*this);
}

// --- session ----------------------------------------------------------------

std::string CMatrixServer::GetSessionNumber() const
{
    CScopedLock lock(m_sessionLock);
    // A copy taken under the lock; empty means nobody is logged in.
    return m_sessionNumber;
}

int CMatrixServer::Login(const std::string& clientVersion, std::string& sessionNumber)
{
    {
        CScopedLock lock(m_sessionLock);
        // 407 while a session exists comes before 410 for a client version unlike the station's;
        // on either refusal sessionNumber is left untouched.
        if (!m_sessionNumber.empty())
            return 407;
        if (clientVersion != GetStationSoftwareVersion())
            return 410;
        m_sessionNumber = MakeSessionNumber();
        sessionNumber = m_sessionNumber;
    }
    // The activity tick is set after the number is issued, so the timeout counts from this login.
    CScopedLock lock(m_sessionLock);
    m_lastActivity = m_ticks();
    return 200;
}

int CMatrixServer::Logout(const std::string& sessionNumber)
{
    CScopedLock lock(m_sessionLock);
    // Only the current number ends the session; an empty number matches while nobody is logged in
    // and still answers 200.
    if (sessionNumber != m_sessionNumber)
        return 408;
    m_sessionNumber.clear();
    return 200;
}

int CMatrixServer::Ping()
{
    {
        CScopedLock lock(m_sessionLock);
        // Every PING refreshes the activity tick, with or without a session, including one
        // answered 412.
        m_lastActivity = m_ticks();
    }
    if (m_running.IsSet())
        return 200;
    // Stop waits for this: the client now knows the service is going.
    m_running.Set();
    return 412;
}

void CMatrixServer::ClearSession()
{
    {
        // The session ends and the wall is reset at once on this thread, unlike the idle timeout,
        // which only requests a reset.
        CScopedLock lock(m_sessionLock);
        m_sessionNumber.clear();
        m_lastActivity = m_ticks();
    }
    Reset();
}

void CMatrixServer::OnIdle()
{
    bool reset = false;
    {
        // The tick is read under the lock that PING stores its tick under, so
        // the activity is never later than `now`; one that still is (a PING
        // that raced in on another path) is fresh, not 49 days old.
        CScopedLock lock(m_sessionLock);
        const uint32_t now = m_ticks();
        const uint32_t idle = platform::TicksSince(m_lastActivity, now);
        // A zero m_lastActivity never times out. With a 60000 ms timeout, activity at tick 1000
        // and now at 61001, idle is 60001 and the session ends.
        if (!m_sessionNumber.empty() && m_lastActivity != 0 && !platform::TickIsBefore(now, m_lastActivity)
            && idle > m_sessionTimeoutMs) {
            LogStream(MatrixServerLogger()) << "user session timed out after " << m_sessionTimeoutMs
                                            << " ms without LOGIN or PING; the wall is reset";
            m_sessionNumber.clear();
            reset = true;
        }
    }
    // The reset is requested after the session lock is released.
    if (reset)
        RequestReset();
    // Retired clients are reaped on every idle pass, whether or not a session exists.
    ReapRetiredClients();
}

int CMatrixServer::RequestReset()
{
    // The queue carries out the wall reset later, but the view list is reset here at once. The
    // answer is always 200, even without a queue.
    if (m_queue)
        m_queue->PushReset();
    ResetViewList();
    return 200;
}

void CMatrixServer::ResetViewList()
{
    CScopedLock lock(m_viewListLock);
    // Always leaves one empty view, with view and page back at 0.
    m_views.clear();
    m_views.emplace_back();
    m_currentView = 0;
    m_currentPage = 0;
}

int CMatrixServer::Reset()
{
    {
        CScopedLock lock(m_cellLock);
        for (MatrixCameraInfo& cell : m_cells)
            cell.Reset();
    }
    if (m_config != nullptr)
        m_config->ResetAutoScan();
    // View manager failures are logged and swallowed, so the slots are still cleared and the
    // logins cancelled below.
    try {
        if (IViewMgr* viewMgr = ViewMgr()) {
            CScopedLock lock(m_viewLock);
            const int layout = viewMgr->GetLayoutType();
            // Each pane of the current layout that has a record gets its post-processing released
            // and its grid index cleared; panes without a record are skipped.
            for (int pane = 0; pane < LayoutPaneCount(layout); ++pane) {
                ViewChannelInfo record;
                if (!viewMgr->GetPaneRecord(layout, pane, record))
                    continue;
                viewMgr->ReleasePostProcess(record.channel);
                ClearGridIndexEverywhere(*viewMgr, pane);
            }
            // Channels are removed from the last index down, so each removal leaves the lower
            // indices still to visit unchanged.
            for (int index = viewMgr->GetChannelCount() - 1; index >= 0; --index)
                viewMgr->RemoveChannel(index);
            viewMgr->UpdateAutoScan();
        }
        if (m_liveView != nullptr)
            m_liveView->DisconnectAll();
    } catch (const std::exception& error) {
        LogStream(MatrixServerLogger()) << "reset: clearing the panes failed (" << error.what() << ")";
    } catch (...) {
        LogStream(MatrixServerLogger()) << "reset: clearing the panes failed";
    }
    ClearAllSlots();
    // The slots' agent logins still waiting for their servers end now; the
    // next SHOW logs in again.
    if (m_facadeCache != nullptr)
        m_facadeCache->CancelLogins();
    // 200 even when clearing the panes failed.
    return 200;
}

// --- enqueue operations -----------------------------------------------------

namespace {

std::unique_ptr<MatrixCommand> NewCommand(int type, const PaneCameraInfo& pane)
{
    auto command = std::make_unique<MatrixCommand>();
    command->type = type;
    command->paneCamera = pane;
    return command;
}

} // namespace

void CMatrixServer::EnqueueShowHide(const PaneCameraInfo& request, bool show)
{
    if (!m_queue)
        return;
    // fetch_add returns the old value, so sequences start at 1 and grow with each SHOW or HIDE.
    // The cancel pushed below carries sequence - 1, the number just before this command's.
    const uint64_t sequence = m_commandSequence.fetch_add(1) + 1;
    auto command = NewCommand(show ? MATRIX_CMD_SHOW_CAMERA : MATRIX_CMD_HIDE_CAMERA, request);
    command->sequenceNumber = sequence;
    if (!show) {
        // A HIDE carries no server texts.
        command->paneCamera.serverType.clear();
        command->paneCamera.serverVersion.clear();
        command->paneCamera.userName.clear();
        command->paneCamera.password.clear();
    }
    // The newest SHOW or HIDE of a pane wins over older SHOWs still waiting.
    if (show)
        m_queue->PushCancelShows(sequence - 1, request.viewIndex, request.gridType, request.gridIndex);
    else
        m_queue->PushCancelShowsOfUrl(sequence - 1, request.viewIndex, request.gridType, request.gridIndex,
                                      request.camera.url);
    // The cancel is always pushed ahead of the command itself.
    m_queue->Push(std::move(command));
}

void CMatrixServer::EnqueueSwitch(int gridIndex1, int gridIndex2)
{
    if (!m_queue)
        return;
    // A switch carries only the two grid indices; every other field keeps PaneCameraInfo's
    // defaults.
    PaneCameraInfo pane;
    pane.gridIndex = gridIndex1;
    pane.secondGridIndex = gridIndex2;
    m_queue->Push(NewCommand(MATRIX_CMD_SWITCH_CAMERA, pane));
}

void CMatrixServer::EnqueueDisableAlarm(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_DISABLE_ALARM, request));
}

void CMatrixServer::EnqueueFocus(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_FOCUS_CAMERA, request));
}

void CMatrixServer::EnqueueChangeProfile(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_CHANGE_PROFILE, request));
}

void CMatrixServer::EnqueueFailover(const FailoverRequest& request)
{
    if (!m_queue)
        return;
    // Failover data travels in the command's own fields, with an empty pane.
    auto command = NewCommand(MATRIX_CMD_FAILOVER, PaneCameraInfo{});
    command->failoverServerName = request.serverName;
    command->failoverStart = request.start;
    command->failoverOriginalAddress = request.originalAddress;
    command->failoverAddress = request.failoverAddress;
    command->failoverPort = request.failoverPort;
    m_queue->Push(std::move(command));
}

void CMatrixServer::EnqueueChangeGrid(int gridType)
{
    // Grid changes use their own queue call rather than a MatrixCommand built here.
    if (m_queue)
        m_queue->PushChangeGrid(gridType);
}

void CMatrixServer::EnqueueViewSetting(int viewIndex, int layoutType, const ViewPaneMap& panes)
{
    if (!m_queue)
        return;
    auto command = NewCommand(MATRIX_CMD_VIEW_SETTING, PaneCameraInfo{});
    command->viewSettingViewIndex = viewIndex;
    command->viewSettingLayoutType = layoutType;
    command->viewSettingPanes = panes;
    m_queue->Push(std::move(command));
}

void CMatrixServer::EnqueueGoToView(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_GOTO_VIEW, request));
}

void CMatrixServer::EnqueueTour(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_TOUR, request));
}

void CMatrixServer::EnqueueImv(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_IMV_OPERATION, request));
}

void CMatrixServer::EnqueueDigitalPtz(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_DPTZ_OPERATION, request));
}

void CMatrixServer::EnqueueIvs(const PaneCameraInfo& request)
{
    if (m_queue)
        m_queue->Push(NewCommand(MATRIX_CMD_IVS_OPERATION, request));
}

void CMatrixServer::EnqueueReconnect(int cell)
{
    if (!m_queue)
        return;
    auto command = NewCommand(MATRIX_CMD_RECONNECT, PaneCameraInfo{});
    // A reconnect names only the cell; its pane stays empty.
    command->reconnectCell = cell;
    m_queue->Push(std::move(command));
}

// --- views ------------------------------------------------------------------

MatrixView CMatrixServer::GetCurrentView()
{
    CScopedLock lock(m_viewListLock);
    // A copy taken under m_viewListLock; an empty MatrixView when there is no current view.
    const MatrixView* view = CurrentView();
    return view != nullptr ? *view : MatrixView{};
}

int CMatrixServer::ViewCount()
{
    CScopedLock lock(m_viewListLock);
    // 1 right after construction or ResetViewList.
    return static_cast<int>(m_views.size());
}
