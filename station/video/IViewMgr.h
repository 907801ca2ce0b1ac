#pragma once
// What the matrix server, the main window and the screen window ask of the
// view manager of one screen (CViewMgr). The view manager decides which
// channel record each pane of each of the 18 layout types shows, binds records
// to live channels and keeps the per-pane digital zoom and dewarpers.
//
// Every operation takes the view manager's own locks (layout, then pane, then
// record), so any thread may call it; callers may hold their own locks around
// a call (the matrix server holds its view lock and cell lock), never the
// other way round.
//
// Terms: a pane is a position of a layout (0 .. LayoutPaneCount - 1); a
// record is a ViewChannelInfo in the manager's ordered list, addressed by its
// position (its index). The displayed layout is the one drawn and addressed
// by the operations without a layout argument.
//
// How the view manager reads the record fields the station builds (the
// named accessors are in ViewChannelFields.h):
//   ViewChannelInfo::channel    the record's index in the list (kept in step
//                               by the manager when records leave the list)
//   ViewChannelInfo::slotIndex  the record's channel number: the key under
//                               which BindLiveChannel binds its live channel
//                               (the matrix server's server slot)
//   ViewChannelInfo::useCount   the number of panes that show the record; a
//                               record no pane shows is 0 ("not kept")
//   ViewChannelInfo::viewManagerWord  the record's channel id: what
//                               auto-scan cycles through and the preview
//                               hands back for dewarping (-1 none)
//   ViewChannelInfo::paneFlagA  1 while a dewarp view is kept on the pane
#include <cstdint>
#include <memory>
#include <vector>

#include "station/command/ViewChannelInfo.h"
#include "station/video/PaneLayout.h"
#include "station/video/PreviewTypes.h"
#include "xasp/DeviceUniqueId.h"

class IViewMgr {
public:
    virtual ~IViewMgr() = default;

    // --- layouts -------------------------------------------------------------
    // The displayed layout type 0..17.
    virtual int GetLayoutType() = 0;
    // Makes the layout type the screen layout and the displayed one (the
    // previous screen layout is remembered); marks the panes changed.
    virtual void SetLayout(int layoutType) = 0;
    // 1 normal, 2 auto-scan. The matrix server switches auto-scan on and off.
    virtual int GetViewMode() = 0;
    virtual void SetViewMode(int mode) = 0;

    // --- records and panes ---------------------------------------------------
    virtual int GetChannelCount() = 0;
    // Copy of record `index`; false when out of range.
    virtual bool GetChannel(int index, ViewChannelInfo& record) = 0;
    // Copy of the record shown in the pane of that layout; false, `record`
    // untouched, for a pane outside the layout or an empty pane.
    virtual bool GetPaneRecord(int layoutType, int pane, ViewChannelInfo& record) = 0;
    // Copy of the first record with that identity and channel number (the
    // record's slotIndex); false when none.
    virtual bool FindRecord(ViewChannelInfo& record, const DeviceUniqueId& deviceId, int channelNumber) = 0;
    // Appends the record, which the manager owns from now on (owner count + 1);
    // nothing for null. Its index is the count before the call.
    virtual void AddChannel(std::unique_ptr<ViewChannelInfo> record) = 0;
    // Puts record `recordIndex` into `pane` of the layout (whatever the pane
    // showed is replaced) and returns 0; with pane -1 into the first free
    // pane, returning 1 when there was one. The centre pane of layouts 11 and
    // 12 is never filled (0). A negative record index returns 0.
    virtual int AssignRecordToPane(int layoutType, int recordIndex, int pane) = 0;
    // Empties the pane of the displayed layout and removes its record from
    // every layout and from the list.
    virtual void ClearPane(int pane) = 0;
    // Empties the pane; with `everywhere` the record also leaves every other
    // pane and the list.
    virtual void ClearPaneInLayout(int layoutType, int pane, bool everywhere) = 0;
    // Removes record `index` from the list and from every pane that shows it.
    // Auto-scan is not updated: the caller follows with UpdateAutoScan.
    virtual void RemoveChannel(int index) = 0;
    // Index of the record in the pane of the displayed layout; -1 when out of
    // range or empty.
    virtual int GetPaneChannel(int pane) = 0;
    // Binds live channel 0..255 to the camera (identity, key = the record's
    // channel number).
    virtual void BindLiveChannel(int key, const DeviceUniqueId& deviceId, int liveChannel) = 0;
    // For each pane of the layout the shown record's index (-1 empty).
    virtual void GetPaneIndexes(int layoutType, std::vector<int>& indexes) = 0;
    // Stores the layout's saved pane assignment (pane-count entries are used).
    virtual void SetPaneIndexes(const std::vector<int>& indexes, int layoutType) = 0;
    // Rebuilds every pane from the saved assignments.
    virtual void RebuildPanes() = 0;
    // Stores the four analytics overlay switches of the pane's record; 1 when
    // stored, 0 for an empty pane.
    virtual int SetPaneOverlayRect(int layoutType, int pane, int drawZone, int drawLine, int drawCounter,
                                   int displayFlags) = 0;

    // --- selection -----------------------------------------------------------
    // The selected pane, -1 for none (the camera-control operations set it).
    virtual int GetSelectedPane() = 0;
    virtual void SetSelectedPane(int pane) = 0;
    // Show set: record `recordIndex` alone in the one-pane layout; show clear:
    // back to the previous layout.
    virtual void SelectChannel(int value, bool show, int savedPane, int recordIndex) = 0;

    // --- per-pane state of the displayed layout ------------------------------
    virtual int GetPaneFlagA(int pane) = 0;
    virtual void SetPaneFlagA(int pane, int value) = 0;
    // 1 when the pane shows a record.
    virtual int GetPaneFlagB(int pane) = 0;
    virtual int IsDigitalZoomPane(int pane) = 0;
    virtual void SetDigitalZoomPane(int pane, int value) = 0;
    virtual void ZoomIn(float factor, int pane) = 0;
    virtual void ZoomOut(float factor, int pane) = 0;
    virtual void PanZoomed(int pane, int dx, int dy) = 0;
    // (x offset / picture width, y offset / picture height, 1 / zoom factor).
    virtual void GetZoomState(int pane, float& x, float& y, float& scale) = 0;
    // The pane's corner box in client pixels; empty for an empty pane.
    virtual void GetPaneInnerRect(int pane, PaneRect& rect) = 0;

    // --- auto-scan -----------------------------------------------------------
    virtual void UpdateAutoScan() = 0;
    // One step in auto-scan mode; 1 when a step was taken.
    virtual int AutoScanStep() = 0;

    // --- dewarping, by record index ------------------------------------------
    virtual bool CreatePostProcess(int index, int lensType) = 0;
    virtual void ReleasePostProcess(int index) = 0;
    virtual bool IsPostProcessOpened(int index) = 0;
    virtual void SetDewarpEnabled(int index, int on) = 0;
    virtual void SetDewarpMount(int index, int cameraPosition) = 0;
    virtual void SetDewarpViewType(int index, int viewType) = 0;
    virtual bool GetDewarpViewType(int index, int& viewType) = 0;
    // Sub-view 1..4; 1 when an opened dewarper took or gave the position.
    virtual int MoveDewarpView(int index, float pan, float tilt, float zoom, int subView) = 0;
    virtual int GetDewarpPosition(int index, float& pan, float& tilt, float& zoom, int subView) = 0;
    // Moves a sub-view by steps.
    virtual void ZoomDewarpView(int index, float pan, float tilt, float zoom, int subView) = 0;
    // The GPU-dewarp setting for one record's dewarper or for every one.
    virtual bool SetDewarpOption(int index, int value) = 0;
    virtual void SetDewarpOptionAll(int value) = 0;
};
