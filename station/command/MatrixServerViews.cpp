// View, tour, failover and camera-control executors of the matrix server.
#include "station/command/MatrixServer.h"
#include "station/core/Logger.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/xasp/IXASPClient.h"

namespace {

Logger* ViewLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("MATRIX_SERVER_LOGGER");
    return logger;
}

} // namespace

int CMatrixServer::StoreView(int viewIndex, int layoutType, const ViewPaneMap& panes)
{
    CScopedLock lock(m_viewListLock);
    const int count = static_cast<int>(m_views.size());
    if (viewIndex >= 0 && viewIndex < count) {
        MatrixView& view = m_views[static_cast<size_t>(viewIndex)];
        view.layoutType = layoutType;
        view.paneEntries = panes;
        return 1;
    }
    if (viewIndex > count) {
        while (static_cast<int>(m_views.size()) < viewIndex)
            m_views.emplace_back();
    }
    MatrixView view;
    view.layoutType = layoutType;
    view.paneEntries = panes;
    m_views.push_back(std::move(view));
    return 1;
}

int CMatrixServer::ChangeViewProfile(const PaneCameraInfo& camera, int viewIndex, int gridIndex)
{
    CScopedLock lock(m_viewListLock);
    if (viewIndex < 0 || viewIndex >= static_cast<int>(m_views.size()))
        return 1;
    auto& entries = m_views[static_cast<size_t>(viewIndex)].paneEntries;
    const auto entry = entries.find(gridIndex);
    if (entry == entries.end())
        return 1;
    // The profile is part of the URL; the stream itself changes with the
    // next GOTOVIEW or TOUR.
    for (PaneCameraInfo& placed : entry->second) {
        if (placed.camera.serverName == camera.camera.serverName
            && placed.camera.deviceId.Equals(camera.camera.deviceId))
            placed.camera.url = camera.camera.url;
    }
    return 1;
}

int CMatrixServer::FocusPane(int gridType, int gridIndex)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return 0;
    if (gridType == 0)
        viewMgr->SelectChannel(gridIndex, true, gridIndex, viewMgr->GetPaneChannel(gridIndex));
    else
        viewMgr->SelectChannel(gridIndex, false, gridIndex, -1);
    return 1;
}

int CMatrixServer::StartFailover(const std::string& serverName, int start, const std::string& originalAddress,
                                 const std::string& failoverAddress, int port)
{
    bool changed = false;
    {
        CScopedLock lock(m_failoverLock);
        const auto it = m_failover.find(serverName);
        if (it == m_failover.end()) {
            m_failover[serverName] = FailoverRedirection{originalAddress, failoverAddress, port, start};
            changed = start != 0;
        } else {
            changed = it->second.active != start;
            it->second = FailoverRedirection{originalAddress, failoverAddress, port, start};
        }
    }
    int matched = -1;
    std::vector<SlotRelease> logouts;
    {
        CScopedLock lock(m_slotLock);
        for (MatrixServerSlot& slot : m_slots) {
            if (slot.serverName != serverName || slot.serverKey.find(originalAddress) == std::string::npos)
                continue;
            matched = slot.index;
            if (!changed || slot.loggedIn == 0)
                continue;
            SlotRelease logout;
            logout.client = slot.client.Get();
            logout.serverKey = slot.serverKey;
            logout.loginHandle = static_cast<uint32_t>(slot.loginHandle);
            logout.logout = logout.client != nullptr && !IsFacadeCacheClient(logout.client);
            logouts.push_back(logout);
            slot.loggedIn = 0;
            slot.loginHandle = 0;
            // The next connect logs in at the new address at once rather than
            // waiting out the pause between login attempts.
            slot.lastLoginAttempt = 0;
        }
    }
    for (const SlotRelease& logout : logouts) {
        if (logout.logout)
            logout.client->Logout(logout.serverKey, logout.loginHandle, nullptr);
    }
    if (!changed || matched < 0)
        return 1;
    std::vector<int> cells;
    {
        CScopedLock lock(m_cellLock);
        for (const MatrixCameraInfo& cell : m_cells) {
            if (cell.cellIndex >= 0 && cell.slotIndex == matched)
                cells.push_back(cell.cellIndex);
        }
    }
    const bool viaConnector = IsAgentSlot(matched);
    for (int cell : cells)
        ConnectNewCell(cell, viaConnector);
    return 1;
}

void CMatrixServer::SetCurrentViewLayout(int layoutType)
{
    {
        CScopedLock lock(m_viewListLock);
        if (m_currentView >= 0 && m_currentView < static_cast<int>(m_views.size()))
            m_views[static_cast<size_t>(m_currentView)].layoutType = layoutType;
    }
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr || viewMgr->GetLayoutType() == layoutType)
        return;
    CScopedLock viewLock(m_viewLock);
    viewMgr->SetLayout(layoutType);
    m_liveView->SetScreenValue(1);
}

// The view, tour and camera-control executors below come with the view and
// camera-control methods (VIEWSETTING, GOTOVIEW, TOUR, IMV, DPTZOp, IVSOp);
// until those are served nothing queues these commands.
int CMatrixServer::ShowViewPaused(int viewIndex, int page)
{
    LogStream(ViewLogger()) << "GOTOVIEW " << viewIndex << "/" << page << " is not served by this station";
    return 1;
}

int CMatrixServer::TourStep(int viewIndex, int position, int tourIndex)
{
    LogStream(ViewLogger()) << "TOUR " << viewIndex << "/" << position << "/" << tourIndex
                            << " is not served by this station";
    return 1;
}

int CMatrixServer::StoreViewFisheye(int, const PaneFisheyeBlock&, int)
{
    return 0;
}

int CMatrixServer::ApplyFisheye(int, int, const PaneFisheyeBlock&)
{
    return 0;
}

int CMatrixServer::DigitalPtz(int, int, const DigitalPtzRequest&, float)
{
    return 0;
}

int CMatrixServer::SetPaneAnalyticsFlags(int, int, int, int, int, uint32_t)
{
    return 0;
}

void CMatrixServer::ReapplyViewFisheye()
{
}
