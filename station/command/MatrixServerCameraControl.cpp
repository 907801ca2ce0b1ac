// Camera-control operations of the matrix server: fisheye dewarping (IMV),
// digital PTZ (DPTZOp) and the analytics overlay switches (IVSOp) of the
// panes of the first screen, the fisheye queries of GETIMVINFO and
// GETALLIMVINFO, and the fisheye mounts the servers report for their cameras.
//
// Sub-views are 0..3 in the protocol and in the view list, 1..4 for the
// dewarper.
#include <cmath>

#include "station/command/MatrixServer.h"
#include "station/core/MatrixConfig.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"

namespace {

// Operation code of a block that carries a whole view: a view type plus pan, tilt and zoom for all
// four sub-views. The step operations are 1..6. StoreViewFisheye keeps only blocks with this code.
constexpr int kSetView = 16;
// View type that, in a set-view block, turns dewarping off for the pane. Set-view blocks with any
// other view type outside 1..4 change nothing.
constexpr uint32_t kDewarpOff = 0xFFFFFFFFu;
// Factor handed to ZoomIn and ZoomOut for one digital-zoom step (operations 5 and 6).
constexpr float kZoomStep = 1.1f;

// -1 for "Disabled" and any other text: no dewarping.
int MountCode(const std::string& mount)
{
    // Exact, case-sensitive compares, so "wall" or " Wall" map to -1 like "Disabled".
    if (mount == "Wall")
        return 0;
    if (mount == "Ceiling")
        return 1;
    if (mount == "Ground")
        return 2;
    return -1;
}

// Inverse of MountCode for 0..2. Every other code, -1 included, becomes "Disabled", which
// MountCode turns back into -1, so a code stored as text reads back unchanged.
const char* MountText(int code)
{
    switch (code) {
    case 0: return "Wall";
    case 1: return "Ceiling";
    case 2: return "Ground";
    default: return "Disabled";
    }
}

// The fisheye camera of the slot with the record's two numbers (the server
// text is not compared); -1 when none. The caller holds the slot lock.
int FindFisheyeCamera(const MatrixServerSlot& slot, uint64_t serverNumber, uint64_t deviceNumber)
{
    // The three vectors are parallel and share one index. When their lengths differ, the slot
    // counts as having no fisheye camera, which keeps the callers' indexing of mounts and lens
    // types by the returned index inside the vectors.
    const size_t count = slot.fisheyeCameras.size();
    if (slot.fisheyeMounts.size() != count || slot.fisheyeLensTypes.size() != count)
        return -1;
    // Linear search: with duplicate ids the first entry wins.
    for (size_t i = 0; i < count; ++i) {
        const DeviceUniqueId& camera = slot.fisheyeCameras[i];
        if (camera.serverNumber == serverNumber && camera.deviceNumber == deviceNumber)
            return static_cast<int>(i);
    }
    return -1;
}

// A move of the zoomed picture never needs more pixels than this (no screen
// is wider); larger speeds move to the edge.
constexpr double kMaxStepPixels = 65536.0;

// speed x 10 as the whole pixels of one digital-PTZ move.
int StepPixels(float speed)
{
    // Truncates toward zero. Speed 2.57 gives 25.7, then 25 pixels; speed -0.05 gives 0.
    const double pixels = std::trunc(static_cast<double>(speed) * 10.0);
    // NaN is the only value unequal to itself, so a NaN speed gives no move instead of an
    // undefined float-to-int conversion.
    if (!(pixels == pixels))
        return 0;
    // Clamps before the int conversion so infinities and huge speeds cannot overflow it. Speed 1e9
    // gives 1e10, clamped to 65536; -1e9 gives -65536.
    return static_cast<int>(std::fmax(-kMaxStepPixels, std::fmin(kMaxStepPixels, pixels)));
}

} // namespace

// --- the pane and its place in the current view -------------------------------

int64_t CMatrixServer::CurrentPosition(IViewMgr& viewMgr, int gridIndex) const
{
    // Key of the pane in the view's paneEntries, computed in 64 bits: page × panes of the layout +
    // grid index. Page 2 of a 16-pane layout at grid 5 gives 37.
    return int64_t{m_currentPage} * LayoutPaneCount(viewMgr.GetLayoutType()) + gridIndex;
}

std::vector<PaneCameraInfo>* CMatrixServer::CurrentPaneList(IViewMgr& viewMgr, int gridIndex)
{
    // The caller holds m_viewListLock. The returned pointer points into paneEntries and is only
    // valid while that lock is held.
    MatrixView* view = CurrentView();
    if (view == nullptr)
        return nullptr;
    auto& entries = view->paneEntries;
    const int64_t position = CurrentPosition(viewMgr, gridIndex);
    // Entry keys are int, so a position outside int can have no entry.
    if (position != static_cast<int>(position))
        return nullptr;
    const auto entry = entries.find(static_cast<int>(position));
    return entry == entries.end() ? nullptr : &entry->second;
}

bool CMatrixServer::FindViewCamera(IViewMgr& viewMgr, int gridIndex, const ViewChannelInfo& record,
                                   PaneCameraInfo& camera)
{
    // Copies the list under the lock and searches the copy after releasing it, so FindServerSlot,
    // which takes m_slotLock, never runs inside m_viewListLock here.
    std::vector<PaneCameraInfo> list;
    {
        CScopedLock lock(m_viewListLock);
        const std::vector<PaneCameraInfo>* found = CurrentPaneList(viewMgr, gridIndex);
        if (found == nullptr)
            return false;
        list = *found;
    }
    for (const PaneCameraInfo& candidate : list) {
        // A candidate matches on device id and on the slot its URL and port resolve to now. The
        // first match is copied out.
        if (candidate.camera.deviceId.Equals(record.deviceId)
            && FindServerSlot(candidate.camera) == record.slotIndex) {
            camera = candidate;
            return true;
        }
    }
    return false;
}

IViewMgr* CMatrixServer::ShownPane(int gridType, int gridIndex, ViewChannelInfo& record) const
{
    // Only the view manager's current layout counts. A request for another grid type, or for a
    // pane without a record, gets nullptr; otherwise record holds the pane's record.
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr || viewMgr->GetLayoutType() != gridType)
        return nullptr;
    return viewMgr->GetPaneRecord(gridType, gridIndex, record) ? viewMgr : nullptr;
}

// --- executors ----------------------------------------------------------------

int CMatrixServer::StoreViewFisheye(int gridIndex, const PaneFisheyeBlock& fisheye, int tourIndex)
{
    // Returns 1 for a valid pane entry even when the block is not a set-view block, leaving the
    // entry unchanged. Returns 0 with no view manager, no stored list, or tourIndex outside the
    // list.
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return 0;
    // The lock stays held through the write, because list points into paneEntries.
    CScopedLock lock(m_viewListLock);
    std::vector<PaneCameraInfo>* list = CurrentPaneList(*viewMgr, gridIndex);
    if (list == nullptr || tourIndex < 0 || tourIndex >= static_cast<int>(list->size()))
        return 0;
    if (fisheye.operation == kSetView)
        (*list)[static_cast<size_t>(tourIndex)].fisheye = fisheye;
    return 1;
}

int CMatrixServer::ApplyFisheye(int gridType, int gridIndex, const PaneFisheyeBlock& fisheye)
{
    // m_viewLock is held for the whole operation. ShowCamera, SwitchPanes and ReapplyViewFisheye
    // therefore call this only after releasing their own locks.
    CScopedLock viewLock(m_viewLock);
    ViewChannelInfo record;
    IViewMgr* viewMgr = ShownPane(gridType, gridIndex, record);
    if (viewMgr == nullptr)
        return 0;
    // record.channel is the record index that every dewarp call takes; gridIndex is used only for
    // pane calls.
    const int index = record.channel;
    viewMgr->SetSelectedPane(gridIndex);

    if (fisheye.operation == kSetView && fisheye.viewType >= 1 && fisheye.viewType <= 4) {
        // Pane flag A marks a dewarping pane. The step operations below act only while it is
        // nonzero.
        viewMgr->SetPaneFlagA(gridIndex, 1);
        // A dewarper is built only for a record that has none: post-processing is enabled on the
        // camera's cell and a dewarper is created with the slot's lens type (-1 when unreported).
        // If creation fails dewarping is switched off, yet the mount, view type and positions
        // below are still sent.
        if (!record.dewarp.dewarper) {
            const int cell = FindCell(record.slotIndex, record.deviceId, false, gridType, gridIndex);
            if (cell >= 0 && m_liveView != nullptr)
                m_liveView->EnablePostProcess(viewMgr, cell);
            int lensType = -1;
            GetFisheyeLensType(record.slotIndex, record, lensType);
            if (viewMgr->CreatePostProcess(index, lensType)) {
                viewMgr->SetDewarpEnabled(index, 1);
                // GPU dewarping (option 1) is the default when no config exists.
                viewMgr->SetDewarpOption(index, m_config == nullptr || m_config->GetGpuDewarp() ? 1 : 0);
            } else {
                viewMgr->SetDewarpEnabled(index, 0);
            }
        }
        // The mount is read again on every set-view, so a mount a server changed after the
        // dewarper was made still applies. A -1 (unreported or "Disabled") leaves the dewarper's
        // mount as it was.
        int lensType = -1;
        int mount = -1;
        GetFisheyeMount(record.slotIndex, record, lensType, mount);
        if (mount != -1)
            viewMgr->SetDewarpMount(index, mount);
        viewMgr->SetDewarpViewType(index, static_cast<int>(fisheye.viewType));
        // All four sub-view positions are sent whatever the view type, as dewarper sub-views 1..4.
        for (int view = 0; view < 4; ++view)
            viewMgr->MoveDewarpView(index, fisheye.pan[view], fisheye.tilt[view], fisheye.zoom[view], view + 1);
        return 1;
    }
    if (fisheye.operation == kSetView && fisheye.viewType == kDewarpOff) {
        viewMgr->SetPaneFlagA(gridIndex, 0);
        viewMgr->ReleasePostProcess(index);
        viewMgr->SetDewarpEnabled(index, 0);
        return 1;
    }
    // Steps on a pane that is not dewarping, and unknown operations, change nothing but still
    // return 1 after selecting the pane.
    if (fisheye.operation >= 1 && fisheye.operation <= 6 && viewMgr->GetPaneFlagA(gridIndex) != 0) {
        // In the quad view a step moves the named sub-view, else the first.
        int displayMode = 0;
        // If the view type cannot be read, displayMode stays 0 and the step goes to sub-view 1.
        viewMgr->GetDewarpViewType(index, displayMode);
        // viewIndex is checked against 1..4 as given. Display mode 2 with viewIndex 3 moves
        // sub-view 3; mode 1 with viewIndex 3 moves sub-view 1.
        const bool named = displayMode == 2 && fisheye.viewIndex >= 1 && fisheye.viewIndex <= 4;
        const int subView = named ? static_cast<int>(fisheye.viewIndex) : 1;
        const float step = fisheye.speed;
        float pan = 0.0f;
        float tilt = 0.0f;
        float zoom = 0.0f;
        // 1/2 pan by +/-speed, 3/4 tilt by +/-speed, 5 zooms by -speed. The range check above
        // leaves only 6 for the default, which zooms by +speed.
        switch (fisheye.operation) {
        case 1: pan = step; break;
        case 2: pan = -step; break;
        case 3: tilt = step; break;
        case 4: tilt = -step; break;
        case 5: zoom = -step; break;
        default: zoom = step; break;
        }
        viewMgr->ZoomDewarpView(index, pan, tilt, zoom, subView);
    }
    return 1;
}

int CMatrixServer::DigitalPtz(int gridType, int gridIndex, const DigitalPtzRequest& request, float speed)
{
    CScopedLock viewLock(m_viewLock);
    ViewChannelInfo record;
    IViewMgr* viewMgr = ShownPane(gridType, gridIndex, record);
    if (viewMgr == nullptr)
        return 0;
    viewMgr->SetSelectedPane(gridIndex);
    // A request whose enable differs from the pane's state only toggles digital zoom, even if it
    // also names a move. Moves run only once enable already matches and is nonzero.
    if (request.enable != viewMgr->IsDigitalZoomPane(gridIndex)) {
        // One pane at a time zooms digitally.
        viewMgr->SetDigitalZoomPane(gridIndex, request.enable);
        // Every other pane of the layout is switched off, on disable as well, so at most one pane
        // zooms.
        for (int pane = 0; pane < LayoutPaneCount(gridType); ++pane) {
            if (pane != gridIndex)
                viewMgr->SetDigitalZoomPane(pane, 0);
        }
        return 1;
    }
    if (request.enable == 0)
        return 1;
    // Speed 3.0 gives 30 pixels per move.
    const int pixels = StepPixels(speed);
    switch (request.operation) {
    // Operation 1 moves by +x and 2 by -x. Operation 3 moves by -y and 4 by +y. Unknown operations
    // do nothing.
    case 1: viewMgr->PanZoomed(gridIndex, pixels, 0); break;
    case 2: viewMgr->PanZoomed(gridIndex, -pixels, 0); break;
    case 3: viewMgr->PanZoomed(gridIndex, 0, -pixels); break;
    case 4: viewMgr->PanZoomed(gridIndex, 0, pixels); break;
    case 5: viewMgr->ZoomIn(kZoomStep, gridIndex); break;
    case 6: viewMgr->ZoomOut(kZoomStep, gridIndex); break;
    default: break;
    }
    return 1;
}

int CMatrixServer::SetPaneAnalyticsFlags(int gridType, int gridIndex, int drawZone, int drawLine, int drawCounter,
                                         uint32_t displayFlags)
{
    // Two locks are taken in turn, never nested: m_viewLock for the live pane, then m_viewListLock
    // to copy the flags into the stored view. PlaceRecord re-sends those stored flags when the
    // camera is placed again.
    ViewChannelInfo record;
    IViewMgr* viewMgr = nullptr;
    {
        CScopedLock viewLock(m_viewLock);
        viewMgr = ShownPane(gridType, gridIndex, record);
        if (viewMgr == nullptr)
            return 0;
        viewMgr->SetSelectedPane(gridIndex);
        viewMgr->SetPaneOverlayRect(gridType, gridIndex, drawZone, drawLine, drawCounter,
                                    static_cast<int>(displayFlags));
    }
    CScopedLock lock(m_viewListLock);
    std::vector<PaneCameraInfo>* list = CurrentPaneList(*viewMgr, gridIndex);
    // With no stored list the live pane is already changed, so this still reports success.
    if (list == nullptr)
        return 1;
    // Every stored entry of this camera in the pane's list is updated, not just the first.
    for (PaneCameraInfo& camera : *list) {
        if (!camera.camera.deviceId.Equals(record.deviceId) || FindServerSlot(camera.camera) != record.slotIndex)
            continue;
        camera.drawZone = drawZone;
        camera.drawLine = drawLine;
        camera.drawCounter = drawCounter;
        camera.displayFlags = displayFlags;
    }
    return 1;
}

void CMatrixServer::ReapplyViewFisheye()
{
    // Only the front entry of each pane counts, and only when its view type is nonzero. Blocks are
    // gathered under m_viewListLock and applied after it is released, because ApplyFisheye takes
    // m_viewLock.
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return;
    const int layout = viewMgr->GetLayoutType();
    std::vector<std::pair<int, PaneFisheyeBlock>> panes;
    {
        CScopedLock lock(m_viewListLock);
        for (int pane = 0; pane < LayoutPaneCount(layout); ++pane) {
            const std::vector<PaneCameraInfo>* list = CurrentPaneList(*viewMgr, pane);
            if (list == nullptr || list->empty())
                continue;
            const PaneFisheyeBlock& fisheye = list->front().fisheye;
            if (fisheye.viewType != 0)
                panes.emplace_back(pane, fisheye);
        }
    }
    for (const auto& [pane, fisheye] : panes)
        ApplyFisheye(layout, pane, fisheye);
}

// --- queries ------------------------------------------------------------------

int CMatrixServer::GetPaneFisheyeInfo(int gridType, int gridIndex, int& lensType, PaneFisheyeBlock& fisheye)
{
    ViewChannelInfo record;
    // Unlike the executors, this query takes neither m_viewLock nor, around ShownPane,
    // m_viewListLock.
    IViewMgr* viewMgr = ShownPane(gridType, gridIndex, record);
    if (viewMgr == nullptr)
        return 0;
    PaneCameraInfo camera;
    // The camera must also be in the current view's stored list. Otherwise the result is 0 and the
    // outputs are untouched.
    if (!FindViewCamera(*viewMgr, gridIndex, record, camera))
        return 0;
    viewMgr->SetSelectedPane(gridIndex);
    // Only a camera its server reports as a mounted fisheye has fisheye
    // state; for any other the outputs stay as they were.
    int lens = -1;
    int mount = -1;
    GetFisheyeMount(record.slotIndex, record, lens, mount);
    if (mount == -1)
        return 0;
    lensType = lens;
    // position carries the mount code 0..2.
    fisheye.position = static_cast<uint32_t>(mount);
    int viewType = 0;
    // If the dewarper gives no view type, the block keeps the view type it came with.
    if (viewMgr->GetDewarpViewType(record.channel, viewType))
        fisheye.viewType = static_cast<uint32_t>(viewType);
    for (int view = 0; view < 4; ++view)
        viewMgr->GetDewarpPosition(record.channel, fisheye.pan[view], fisheye.tilt[view], fisheye.zoom[view], view + 1);
    return 1;
}

int CMatrixServer::GetPaneDigitalZoom(int gridType, int gridIndex, int& enabled)
{
    ViewChannelInfo record;
    IViewMgr* viewMgr = ShownPane(gridType, gridIndex, record);
    if (viewMgr == nullptr)
        return 0;
    viewMgr->SetSelectedPane(gridIndex);
    // Selects the pane as a side effect of the query.
    enabled = viewMgr->IsDigitalZoomPane(gridIndex);
    return 1;
}

bool CMatrixServer::GetCellFisheyePosition(int gridType, int gridIndex, int& state)
{
    CScopedLock viewLock(m_viewLock);
    ViewChannelInfo record;
    IViewMgr* viewMgr = ShownPane(gridType, gridIndex, record);
    if (viewMgr == nullptr)
        return false;
    // Remembers the last pane queried, only when that pane is shown.
    m_ptzPane.store(gridIndex);
    state = viewMgr->IsDigitalZoomPane(gridIndex);
    return true;
}

bool CMatrixServer::FisheyePtz(int gridType, int gridIndex, int enable, int operation, float speed)
{
    // Digital PTZ, not dewarping: returns true when DigitalPtz returns 1, which is every case with
    // a shown pane.
    return DigitalPtz(gridType, gridIndex, DigitalPtzRequest{enable, operation}, speed) != 0;
}

bool CMatrixServer::GetPaneRecordType(int gridType, int gridIndex, int recordIndex, int& recordType)
{
    ViewChannelInfo record;
    if (ShownPane(gridType, gridIndex, record) == nullptr)
        return false;
    // The live view is keyed by slot index and device number; recordIndex is passed through.
    recordType = m_liveView->GetRecordType(static_cast<uint32_t>(record.slotIndex),
                                           static_cast<uint32_t>(record.deviceId.deviceNumber), recordIndex);
    return true;
}

// --- fisheye mounts of the servers --------------------------------------------

bool CMatrixServer::FindSlotFisheye(int slot, const ViewChannelInfo& record, int& lensType, std::string& mount)
{
    // lensType and mount are written only on success.
    if (!IsSlot(slot))
        return false;
    CScopedLock lock(m_slotLock);
    const MatrixServerSlot& from = m_slots[static_cast<size_t>(slot)];
    const int camera = FindFisheyeCamera(from, record.deviceId.serverNumber, record.deviceId.deviceNumber);
    if (camera < 0)
        return false;
    lensType = from.fisheyeLensTypes[static_cast<size_t>(camera)];
    mount = from.fisheyeMounts[static_cast<size_t>(camera)];
    return true;
}

bool CMatrixServer::GetFisheyeMount(int slot, const ViewChannelInfo& record, int& lensType, int& mountCode)
{
    // Returns true for any valid slot, even when the camera is no listed fisheye. The callers
    // therefore test mountCode (-1 then, with lensType untouched), not the return value.
    mountCode = -1;
    std::string mount;
    if (FindSlotFisheye(slot, record, lensType, mount))
        mountCode = MountCode(mount);
    return IsSlot(slot);
}

bool CMatrixServer::GetFisheyeLensType(int slot, const ViewChannelInfo& record, int& lensType)
{
    std::string mount;
    // lensType stays unchanged when the camera is no listed fisheye of the slot.
    return FindSlotFisheye(slot, record, lensType, mount);
}

void CMatrixServer::ApplySlotFisheyeMounts(const MatrixServerSlot& slot)
{
    IViewMgr* viewMgr = ViewMgr();
    if (viewMgr == nullptr)
        return;
    // Walks every record of the view manager. Records of other slots, and cameras not in the
    // slot's fisheye list, are left alone.
    for (int index = 0; index < viewMgr->GetChannelCount(); ++index) {
        ViewChannelInfo record;
        if (!viewMgr->GetChannel(index, record) || record.slotIndex != slot.index)
            continue;
        const int camera = FindFisheyeCamera(slot, record.deviceId.serverNumber, record.deviceId.deviceNumber);
        if (camera < 0)
            continue;
        const int mount = MountCode(slot.fisheyeMounts[static_cast<size_t>(camera)]);
        // A known mount is set on the dewarper. "Disabled" or unknown text drops the record's
        // dewarper and turns dewarping off.
        if (mount >= 0) {
            viewMgr->SetDewarpMount(record.channel, mount);
        } else {
            viewMgr->ReleasePostProcess(record.channel);
            viewMgr->SetDewarpEnabled(record.channel, 0);
        }
    }
}

void CMatrixServer::UpdateFisheyeMount(int slot, uint64_t serverNumber, uint64_t deviceNumber, int mountCode)
{
    // Needs a view manager, though it only changes the stored text. A caller applies it to the
    // panes through ApplySlotFisheyeMounts.
    if (!IsSlot(slot) || ViewMgr() == nullptr)
        return;
    CScopedLock lock(m_slotLock);
    MatrixServerSlot& to = m_slots[static_cast<size_t>(slot)];
    // The camera must be known to the slot, and it must already be in the fisheye list: no entry
    // is added. Codes outside 0..2 are stored as "Disabled".
    if (!SlotCameraId(to, serverNumber, deviceNumber).IsValid())
        return;
    const int camera = FindFisheyeCamera(to, serverNumber, deviceNumber);
    if (camera >= 0)
        to.fisheyeMounts[static_cast<size_t>(camera)] = MountText(mountCode);
}
