// View, tour, failover and auto-scan operations of the matrix server: which
// cells stay connected when the wall changes to another view, page or tour
// step, which are released, and which are connected in advance so that the
// next step is on the wall at once.
//
// A view position is page x pane count + pane index; a view key is view index
// x 100 + page. Positions and keys are worked out in 64 bits: pages and
// positions come from the client, and no number it sends may overflow.
#include <algorithm>
#include <limits>

#include "common/Logger.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/command/IServerClientFactory.h"
#include "station/command/MatrixServer.h"
#include "station/command/MatrixServerLog.h"
#include "station/core/MatrixConfig.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"
#include "xasp/IXASPClient.h"

namespace {

// True only for layout types 0 up to kLayoutTypeCount - 1. GoToView switches the wall to a stored
// layout only when it passes this test.
bool IsLayoutType(int layoutType)
{
    return layoutType >= 0 && layoutType < kLayoutTypeCount;
}

// The map key of a position, when the position fits one.
bool AsPosition(int64_t position, int& key)
{
    // Pane lists and tour indexes are looked up by int key. A 64-bit position outside that range
    // is refused, so ListAt returns null instead of truncating to some other pane's key. For
    // example, page 30,000,000 with 100 panes gives position 3,000,000,000, which is refused.
    if (position < std::numeric_limits<int>::min() || position > std::numeric_limits<int>::max())
        return false;
    key = static_cast<int>(position);
    return true;
}

// The cameras at a position; null when the view has no list there.
const std::vector<PaneCameraInfo>* ListAt(const MatrixView& view, int64_t position)
{
    int key = 0;
    if (!AsPosition(position, key))
        return nullptr;
    const auto entry = view.paneEntries.find(key);
    return entry == view.paneEntries.end() ? nullptr : &entry->second;
}

// view x 100 + page, wrapped into an int as the cells keep it.
int ViewKey(int64_t viewIndex, int64_t page)
{
    // The product is taken in 64 bits and only its low 32 bits are kept, so a huge page from the
    // client wraps instead of overflowing. View 3, page 2 gives 302.
    return static_cast<int>(static_cast<uint32_t>(viewIndex * 100 + page));
}

bool Contains(const std::vector<int>& cells, int cell)
{
    // Linear search; the keep lists hold at most one page of cells plus two tour cameras.
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

} // namespace

void CMatrixServer::SetMainWindowPoster(MainWindowPoster poster)
{
    // Guarded by m_posterLock, so a poster can be swapped while another thread posts.
    std::lock_guard<std::mutex> lock(m_posterLock);
    m_mainWindow = std::move(poster);
}

bool CMatrixServer::HasMainWindow()
{
    std::lock_guard<std::mutex> lock(m_posterLock);
    return static_cast<bool>(m_mainWindow);
}

// The poster is copied under the lock and called after the lock is released. A poster that calls
// back into SetMainWindowPoster or HasMainWindow therefore does not block on m_posterLock. If no
// poster is set, nothing is posted.
void CMatrixServer::PostMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    MainWindowPoster poster;
    {
        std::lock_guard<std::mutex> lock(m_posterLock);
        poster = m_mainWindow;
    }
    if (poster)
        poster(message, wParam, lParam);
}

// --- the view list ------------------------------------------------------------

int CMatrixServer::StoreView(int viewIndex, int layoutType, const ViewPaneMap& panes)
{
    // Returns 0 for a refused index and 1 when the view is stored.
    if (viewIndex > kMaxViewIndex) {
        LogStream(MatrixServerLogger()) << "VIEWSETTING of view " << viewIndex << " refused: views go up to "
                                        << kMaxViewIndex;
        return 0;
    }
    CScopedLock lock(m_viewListLock);
    const int count = static_cast<int>(m_views.size());
    // An existing view is updated in place, so tourIndexes and alarmPlacements are left untouched.
    if (viewIndex >= 0 && viewIndex < count) {
        // Tour indexes and alarm placements of the view stay.
        MatrixView& view = m_views[static_cast<size_t>(viewIndex)];
        view.layoutType = layoutType;
        view.paneEntries = panes;
        return 1;
    }
    // Gaps are filled with default views. With 2 views stored and index 5, empty views 2, 3 and 4
    // are appended, and the new view lands at 5.
    while (static_cast<int>(m_views.size()) < viewIndex)
        m_views.emplace_back();
    MatrixView view;
    view.layoutType = layoutType;
    view.paneEntries = panes;
    m_views.push_back(std::move(view));
    return 1;
}

// Returns a copy, or a default view for an index outside the list, so callers can use it after
// m_viewListLock is released.
MatrixView CMatrixServer::GetView(int viewIndex)
{
    CScopedLock lock(m_viewListLock);
    if (viewIndex < 0 || viewIndex >= static_cast<int>(m_views.size()))
        return MatrixView{};
    return m_views[static_cast<size_t>(viewIndex)];
}

std::pair<int, int> CMatrixServer::GetCurrentViewPage()
{
    CScopedLock lock(m_viewListLock);
    return {m_currentView, m_currentPage};
}

// Returns the stored tour index only when the position has both a stored index and a list, and the
// index is still inside that list; otherwise it returns 0. With a list of 3 and a stored 5 (left
// over after a shorter VIEWSETTING), it gives 0. Callers use the result to index a non-empty list.
int CMatrixServer::GetTourIndex(const MatrixView& view, int position)
{
    const auto stored = view.tourIndexes.find(position);
    const auto list = view.paneEntries.find(position);
    if (stored == view.tourIndexes.end() || list == view.paneEntries.end())
        return 0;
    const int index = stored->second;
    return index >= 0 && index < static_cast<int>(list->second.size()) ? index : 0;
}

// A position that was never toured gives 0, the same as its current index, so ShowViewPage
// preconnects nothing there. With a stored index of 2 in a list of 3, next is 3, which wraps to 0.
int CMatrixServer::GetNextTourIndex(const MatrixView& view, int position)
{
    const auto list = view.paneEntries.find(position);
    if (view.tourIndexes.count(position) == 0 || list == view.paneEntries.end())
        return 0;
    const int next = GetTourIndex(view, position) + 1;
    return next < static_cast<int>(list->second.size()) ? next : 0;
}

// Pages run up to the highest stored position: pages = ceil((highest key + 1) / paneCount). With 4
// panes and highest key 9, there are 3 pages. Page 1 steps to page 2; page 2 steps to page 0 of
// the next view, and after the last view it goes back to view 0. int64_t{1} keeps m_currentPage +
// 1 from overflowing.
std::pair<int, int> CMatrixServer::NextTourStep()
{
    CScopedLock lock(m_viewListLock);
    const int count = static_cast<int>(m_views.size());
    if (m_currentView < 0 || m_currentView >= count)
        return {0, 0};
    const MatrixView& view = m_views[static_cast<size_t>(m_currentView)];
    const int64_t paneCount = LayoutPaneCount(view.layoutType);
    const int64_t end = view.paneEntries.empty() ? 0 : int64_t{view.paneEntries.rbegin()->first} + 1;
    const int64_t pages = paneCount > 0 && end > 0 ? (end + paneCount - 1) / paneCount : 0;
    if (m_currentPage + int64_t{1} < pages)
        return {m_currentView, m_currentPage + 1};
    const int next = m_currentView + 1;
    return {next >= count ? 0 : next, 0};
}

// --- cells of views ---------------------------------------------------------

int CMatrixServer::FindCameraCell(const PaneCameraInfo& camera)
{
    // A negative result means no cell is connected for the camera; every caller tests for cell >=
    // 0.
    const int slot = FindServerSlot(camera.camera);
    return FindCell(slot, camera.camera.deviceId, false, -1, -1);
}

void CMatrixServer::CollectShownCells(const MatrixView& view, int page, std::vector<int>& cells,
                                      int skippedPosition)
{
    const int64_t paneCount = LayoutPaneCount(view.layoutType);
    // page * paneCount is taken in 64 bits because paneCount is int64_t, so a large client page
    // cannot overflow here. Callers with nothing to skip pass -1.
    for (int64_t position = page * paneCount; position < (page + 1) * paneCount; ++position) {
        if (position == skippedPosition)
            continue;
        const std::vector<PaneCameraInfo>* list = ListAt(view, position);
        if (list == nullptr || list->empty())
            continue;
        // The list is non-empty here, and GetTourIndex only returns indexes inside it.
        const int cell = FindCameraCell((*list)[static_cast<size_t>(GetTourIndex(view, static_cast<int>(position)))]);
        if (cell >= 0)
            cells.push_back(cell);
    }
}

void CMatrixServer::ReleaseCellsExcept(const std::vector<int>& keep)
{
    std::vector<std::pair<int, MatrixCameraInfo>> release;
    {
        // Cells are gathered under m_cellLock and released after it is dropped, so m_cells is not
        // walked while ReleaseCell and DisconnectCellChannel run.
        CScopedLock lock(m_cellLock);
        for (const MatrixCameraInfo& cell : m_cells) {
            if (cell.cellIndex >= 0 && !Contains(keep, cell.cellIndex))
                release.emplace_back(cell.cellIndex, cell);
        }
    }
    IViewMgr* viewMgr = ViewMgr();
    for (const auto& [cell, camera] : release) {
        ViewChannelInfo record;
        // The view manager's channel is removed before the cell is disconnected. A cell with no
        // view record is still disconnected and released.
        if (viewMgr != nullptr && viewMgr->FindRecord(record, camera.deviceId, camera.slotIndex)) {
            viewMgr->ReleasePostProcess(record.channel);
            viewMgr->RemoveChannel(record.channel);
            viewMgr->UpdateAutoScan();
        }
        DisconnectCellChannel(cell);
        ReleaseCell(cell, true);
    }
}

void CMatrixServer::PreconnectCamera(const PaneCameraInfo& camera)
{
    const int slot = AcquireServerSlot(camera);
    if (slot < 0)
        return;
    // The slot counted one more user; a camera that needs no cell of its own
    // gives it back at once, or the slot would never be cleared.
    if (FindCell(slot, camera.camera.deviceId, false, -1, -1) >= 0) {
        ReleaseSlotUser(slot);
        return;
    }
    // If no free cell exists, the slot user taken above is given back as well.
    const int cell = AllocateCell();
    if (cell < 0) {
        ReleaseSlotUser(slot);
        return;
    }
    // The cell is bound, given its camera and slot index, and bound to the live channel before
    // ConnectNewCell runs, so the connect starts on a fully set up cell.
    BindChannelServer(cell, slot, camera);
    SetCellCamera(cell, camera);
    {
        CScopedLock lock(m_cellLock);
        m_cells[static_cast<size_t>(cell)].slotIndex = slot;
    }
    // The live channel is bound to the camera now, so the pane that shows it
    // later draws its pictures without a new connect.
    if (IViewMgr* viewMgr = ViewMgr())
        viewMgr->BindLiveChannel(slot, camera.camera.deviceId, cell);
    ConnectNewCell(cell, camera.serverType == kAgentServerType);
}

// --- panes of views -----------------------------------------------------------

bool CMatrixServer::PaneCell(IViewMgr& viewMgr, int layout, int pane, ViewChannelInfo& record, int& cell)
{
    // True only when the pane has a view record and a connected cell matches that record's slot,
    // device, layout and pane.
    if (!viewMgr.GetPaneRecord(layout, pane, record))
        return false;
    cell = FindCell(record.slotIndex, record.deviceId, false, layout, pane);
    return cell >= 0;
}

void CMatrixServer::ClearViewPanes(IViewMgr& viewMgr, int layout)
{
    // Called from GoToView while it holds m_viewListLock. Here m_viewLock is taken first and
    // m_cellLock second, and both are held when the pane counts are reset. Cells are not released
    // here; ReleaseCellsExcept in GoToView does that.
    CScopedLock viewLock(m_viewLock);
    for (int pane = 0; pane < LayoutPaneCount(layout); ++pane) {
        ViewChannelInfo record;
        int cell = -1;
        if (!PaneCell(viewMgr, layout, pane, record, cell))
            continue;
        // Calls SetCellAlarm with 0 and an empty text for this layout and pane before the pane is
        // cleared.
        SetCellAlarm(cell, 0, std::string(), layout, pane);
        viewMgr.ReleasePostProcess(record.channel);
        viewMgr.ClearPane(pane);
    }
    // No pane shows a cell any more: the next view counts its placements
    // afresh, so hiding a camera there frees its cell again.
    CScopedLock cellLock(m_cellLock);
    for (MatrixCameraInfo& cell : m_cells) {
        if (cell.cellIndex >= 0)
            cell.paneCount = 0;
    }
}

void CMatrixServer::ReleasePanesExcept(IViewMgr& viewMgr, int layout, const std::vector<int>& keep)
{
    CScopedLock viewLock(m_viewLock);
    // Each pane is read afresh: removing a record renumbers those after it.
    for (int pane = 0; pane < LayoutPaneCount(layout); ++pane) {
        ViewChannelInfo record;
        int cell = -1;
        // Panes without a connected cell, and panes whose cell the new page shows again, stay as
        // they are.
        if (!PaneCell(viewMgr, layout, pane, record, cell) || Contains(keep, cell))
            continue;
        viewMgr.ReleasePostProcess(record.channel);
        viewMgr.RemoveChannel(record.channel);
        viewMgr.UpdateAutoScan();
        DisconnectCellChannel(cell);
        ReleaseCell(cell, true);
    }
}

void CMatrixServer::ClearAlarmPlacements(IViewMgr& viewMgr, const MatrixView& view, int layout)
{
    // Nothing is locked when the layout has no alarm placements.
    const auto placements = view.alarmPlacements.find(layout);
    if (placements == view.alarmPlacements.end())
        return;
    CScopedLock viewLock(m_viewLock);
    for (const auto& [gridIndex, camera] : placements->second) {
        const int cell = FindCameraCell(camera);
        if (cell >= 0)
            SetCellAlarm(cell, 0, std::string(), layout, gridIndex);
        // The pane is cleared even when no cell is found for the placed camera.
        viewMgr.ClearPane(gridIndex);
    }
}

void CMatrixServer::ShowViewPage(const MatrixView& view, int viewIndex, int page)
{
    const int layout = view.layoutType;
    const int64_t paneCount = LayoutPaneCount(layout);
    // Every camera of the page is shown under the same view key, the one PlacementKey computes for
    // the current view and page.
    const int key = ViewKey(viewIndex, page);
    for (int pane = 0; pane < paneCount; ++pane) {
        // With 4 panes, page 2 and pane 1, the stored position is 9.
        const int64_t position = page * paneCount + pane;
        const std::vector<PaneCameraInfo>* list = ListAt(view, position);
        if (list == nullptr || list->empty())
            continue;
        const int tour = GetTourIndex(view, static_cast<int>(position));
        PaneCameraInfo shown = (*list)[static_cast<size_t>(tour)];
        shown.gridType = layout;
        // Stored with its view position; on the wall it goes into the pane.
        shown.gridIndex = pane;
        ShowCamera(shown, 0, key);
        const int next = GetNextTourIndex(view, static_cast<int>(position));
        // The next camera of a touring pane is connected in advance, so TourStep can show it at
        // once.
        if (next != tour)
            PreconnectCamera((*list)[static_cast<size_t>(next)]);
    }
    const auto placements = view.alarmPlacements.find(layout);
    if (placements == view.alarmPlacements.end())
        return;
    for (const auto& [gridIndex, placed] : placements->second) {
        // Placements outside the layout's pane range are skipped. Their gridIndex is already a
        // pane index, so it is used as it is.
        if (gridIndex < 0 || gridIndex >= paneCount)
            continue;
        PaneCameraInfo shown = placed;
        shown.gridType = layout;
        ShowCamera(shown, 0, key);
    }
}

// Runs after GoToView has set m_currentView and m_currentPage, which NextTourStep reads. If the
// next view is out of range, GetView yields an empty view and nothing is connected.
void CMatrixServer::PreconnectNextStep()
{
    const auto [viewIndex, page] = NextTourStep();
    const MatrixView view = GetView(viewIndex);
    const int64_t paneCount = LayoutPaneCount(view.layoutType);
    for (int64_t position = page * paneCount; position < (page + 1) * paneCount; ++position) {
        const std::vector<PaneCameraInfo>* list = ListAt(view, position);
        if (list != nullptr && !list->empty())
            PreconnectCamera((*list)[static_cast<size_t>(GetTourIndex(view, static_cast<int>(position)))]);
    }
}

// --- executors ----------------------------------------------------------------

int CMatrixServer::ShowViewPaused(int viewIndex, int page)
{
    // The wall is not drawn half changed.
    if (m_liveView != nullptr)
        m_liveView->PausePreviewThread();
    // Returns what GoToView returns; the preview thread is started again whatever the result.
    const int result = GoToView(viewIndex, page);
    if (m_liveView != nullptr)
        m_liveView->StartPreviewThread();
    return result;
}

// Reads m_views without a lock. Callers hold m_viewListLock, and the pointer stays valid only
// while they hold it.
MatrixView* CMatrixServer::CurrentView()
{
    if (m_currentView < 0 || m_currentView >= static_cast<int>(m_views.size()))
        return nullptr;
    return &m_views[static_cast<size_t>(m_currentView)];
}

// A non-negative key is used as given. A negative one stands for the current view and page, e.g.
// view 1, page 0 gives 100.
int CMatrixServer::PlacementKey(int viewKey)
{
    if (viewKey >= 0)
        return viewKey;
    CScopedLock listLock(m_viewListLock);
    return ViewKey(m_currentView, m_currentPage);
}

// Returns 0 for an unknown view or when there is no view manager, and 1 once the page is shown.
int CMatrixServer::GoToView(int viewIndex, int page)
{
    CScopedLock listLock(m_viewListLock);
    IViewMgr* viewMgr = ViewMgr();
    if (viewIndex < 0 || viewIndex >= static_cast<int>(m_views.size()) || viewMgr == nullptr)
        return 0;
    // A copy: showing cameras records alarm placements in the view list.
    const MatrixView view = m_views[static_cast<size_t>(viewIndex)];
    const int shownLayout = viewMgr->GetLayoutType();

    // On the same view with the same layout, panes whose cells are not on the new page are
    // released. If the layout was changed, only the alarm placements of the shown layout are
    // cleared.
    if (viewIndex == m_currentView) {
        if (shownLayout == view.layoutType) {
            // Another page of the shown view: keep what it shows again.
            std::vector<int> keep;
            CollectShownCells(view, page, keep, -1);
            ReleasePanesExcept(*viewMgr, shownLayout, keep);
        } else {
            // The layout was changed by CHANGEGRID.
            ClearAlarmPlacements(*viewMgr, view, shownLayout);
        }
    } else {
        // For another view, the old panes are cleared and every cell the new page does not show is
        // released. This includes cells preconnected for the old view's next tour step.
        if (CurrentView() != nullptr)
            ClearViewPanes(*viewMgr, shownLayout);
        std::vector<int> keep;
        CollectShownCells(view, page, keep, -1);
        ReleaseCellsExcept(keep);
    }

    // SetLayout runs under m_viewLock, like the other pane changes.
    if (IsLayoutType(view.layoutType) && viewMgr->GetLayoutType() != view.layoutType) {
        {
            CScopedLock viewLock(m_viewLock);
            viewMgr->SetLayout(view.layoutType);
        }
        m_liveView->SetScreenValue(1);
        PostMainWindow(kMsgScreenLayout, kScreenLayoutChanged, view.layoutType);
    }
    // Set before ShowViewPage and PreconnectNextStep: NextTourStep works out the next step from
    // these values.
    m_currentView = viewIndex;
    m_currentPage = page;
    ShowViewPage(view, viewIndex, page);
    PreconnectNextStep();
    return 1;
}

// Changes the stored layout, then shows page 0 of the current view. GoToView sees the same view
// with a new layout and takes the branch that clears alarm placements. m_viewListLock is released
// before GoToView takes it again.
void CMatrixServer::SetCurrentViewLayout(int layoutType)
{
    int current = 0;
    {
        CScopedLock lock(m_viewListLock);
        if (MatrixView* view = CurrentView())
            view->layoutType = layoutType;
        current = m_currentView;
    }
    GoToView(current, 0);
}

// Returns 0 to leave the command waiting and 1 once it is done, including when the position is not
// on the shown page.
int CMatrixServer::TourStep(int viewIndex, int position, int tourIndex)
{
    CScopedLock listLock(m_viewListLock);
    // Waits in the queue until the view is shown.
    if (viewIndex != m_currentView)
        return 0;
    const MatrixView* stored = CurrentView();
    if (stored == nullptr)
        return 0;
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return 1;
    // The pane range uses the wall's layout. With 4 panes on page 2, positions 8 to 11 map to
    // panes 0 to 3, so position 10 is pane 2.
    const int64_t paneCount = LayoutPaneCount(viewMgr->GetLayoutType());
    const int64_t first = m_currentPage * paneCount;
    if (position < first || position >= first + paneCount)
        return 1;
    const std::vector<PaneCameraInfo>* found = ListAt(*stored, position);
    if (found == nullptr)
        return 1;
    // A copy, so the cameras stay valid while cameras are shown and the view list is written.
    const std::vector<PaneCameraInfo> list = *found;
    const int count = static_cast<int>(list.size());
    // A tour index outside the list leaves the pane as it is (and the
    // command waits for a VIEWSETTING that makes the list longer).
    if (tourIndex < 0 || tourIndex >= count)
        return 0;
    // The next index wraps: with 3 cameras, index 2 is followed by 0. With a single camera, next
    // equals tourIndex, so nothing is preconnected.
    const int next = tourIndex + 1 < count ? tourIndex + 1 : 0;
    const int pane = static_cast<int>(position - first);
    const MatrixView view = *stored;

    {
        CScopedLock viewLock(m_viewLock);
        ViewChannelInfo record;
        int cell = -1;
        if (PaneCell(*viewMgr, view.layoutType, pane, record, cell)) {
            SetCellAlarm(cell, 0, std::string(), view.layoutType, pane);
            viewMgr->ClearPane(pane);
        }
    }
    std::vector<int> keep;
    // The pane's old camera is skipped, so its cell is released unless it is the current or next
    // tour camera or is shown in another pane.
    CollectShownCells(view, m_currentPage, keep, position);
    for (int wanted : {tourIndex, next}) {
        const int cell = FindCameraCell(list[static_cast<size_t>(wanted)]);
        if (cell >= 0)
            keep.push_back(cell);
    }
    ReleaseCellsExcept(keep);

    PaneCameraInfo shown = list[static_cast<size_t>(tourIndex)];
    shown.gridType = view.layoutType;
    shown.gridIndex = pane;
    ShowCamera(shown, 0, ViewKey(m_currentView, m_currentPage));
    if (next != tourIndex)
        PreconnectCamera(list[static_cast<size_t>(next)]);
    // Stored only after the step is shown; GetTourIndex and GetNextTourIndex read it for later
    // pages and steps.
    m_views[static_cast<size_t>(m_currentView)].tourIndexes[position] = tourIndex;
    return 1;
}

// The gridIndex is used as a view position key. Every matching camera gets the new URL, matched by
// server name and device id. The result is 1 even when nothing matches.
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
    // Grid type 0 selects the pane together with its channel; any other type selects the pane with
    // -1 as the channel.
    if (gridType == 0)
        viewMgr->SelectChannel(gridIndex, true, gridIndex, viewMgr->GetPaneChannel(gridIndex));
    else
        viewMgr->SelectChannel(gridIndex, false, gridIndex, -1);
    return 1;
}

int CMatrixServer::StartFailover(const std::string& serverName, int start, const std::string& originalAddress,
                                 const std::string& failoverAddress, int port)
{
    // A change is a new entry with start set, or a start value that differs from the stored one.
    // Only a change logs slots out and reconnects cells.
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
            // Slots are matched by server name and by an address contained in the server key. If
            // several slots match, matched keeps the last one.
            if (slot.serverName != serverName || slot.serverKey.find(originalAddress) == std::string::npos)
                continue;
            matched = slot.index;
            if (!changed || slot.loggedIn == 0)
                continue;
            SlotRelease logout;
            logout.client = slot.client.Get();
            logout.serverKey = slot.serverKey;
            logout.loginHandle = static_cast<uint32_t>(slot.loginHandle);
            // No logout call is made for a null client or a facade cache client, but the slot is
            // still marked logged out.
            logout.logout = logout.client != nullptr && !IsFacadeCacheClient(logout.client);
            logouts.push_back(logout);
            slot.loggedIn = 0;
            slot.loginHandle = 0;
            // The next connect logs in at the new address at once rather than
            // waiting out the pause between login attempts.
            slot.lastLoginAttempt = 0;
        }
    }
    // Logouts run after m_slotLock is released.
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
    // Only the cells of the matched slot are reconnected, through the connector when that slot is
    // an agent slot.
    const bool viaConnector = IsAgentSlot(matched);
    for (int cell : cells)
        ConnectNewCell(cell, viaConnector);
    return 1;
}

// --- auto-scan ----------------------------------------------------------------

void CMatrixServer::SetAutoScan(int enable)
{
    if (IViewMgr* viewMgr = ViewMgr()) {
        CScopedLock viewLock(m_viewLock);
        // Enabling saves the pane tables of every layout. Disabling restores them only if they
        // were saved, and then rebuilds the panes.
        if (enable != 0) {
            for (int layout = 0; layout < kLayoutTypeCount; ++layout)
                viewMgr->GetPaneIndexes(layout, m_savedPaneTables[static_cast<size_t>(layout)]);
            m_paneTablesSaved = true;
        } else if (m_paneTablesSaved) {
            // Only tables auto-scan saved go back: without them every pane
            // would be rebuilt from an empty table.
            for (int layout = 0; layout < kLayoutTypeCount; ++layout)
                viewMgr->SetPaneIndexes(m_savedPaneTables[static_cast<size_t>(layout)], layout);
            viewMgr->RebuildPanes();
        }
        // View mode 2 is set while auto-scan runs, and 1 otherwise.
        viewMgr->SetViewMode(enable != 0 ? 2 : 1);
    }
    if (m_config == nullptr)
        return;
    // The config's auto-scan state is reset and set under the config's own lock, even when there
    // is no view manager.
    CScopedLock configLock(m_config->ConfigLock());
    m_config->ResetAutoScan();
    m_config->SetAutoScanRunning(enable != 0);
}
