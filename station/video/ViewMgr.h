#pragma once
// The view manager of one screen: which channel record each pane of each of
// the 18 layout types shows, which live channel (0..255) carries each
// record's stream, the selection, auto-scan, and the per-pane digital zoom
// and dewarpers. The preview asks it once per render tick for the screen's
// pane table (FillPaneTable) and for each drawn pane's zoom (GetPaneZoom),
// and hands it the pictures of dewarped channels (DewarpPostProcess).
//
// Records are shared: each holds an owner count and is deleted when it drops
// to 0. A record's index is its position in the list.
//
// Locks, always taken in this order: the layout lock (displayed layout type,
// client size and the pane rectangles while they are recomputed; released
// before the pane lock is taken), the pane lock (pane -> record arrays,
// identity copies, the live-channel table, the records' zoom fields, the
// auto-scan), the record lock (record list, owner counts, dewarpers). The
// rectangle arrays are allocated once and never move, so the preview keeps
// pointers to them.
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "common/XaThread.h"
#include "station/video/AutoScanMgr.h"
#include "station/video/IViewMgr.h"
#include "station/video/PreviewTypes.h"

class CXaPreview;
class FishEyeProcess;

// Told when dewarping of a pane had to stop: 1 the ImmerVision lens needs
// pictures of at least 640 x 480 and dewarping was switched off; 2 the
// dewarper could not be opened or failed on a picture and was released.
using DewarpStatusProc = void (*)(int status, void* context);

class CViewMgr : public IViewMgr {
public:
    static constexpr int kModeNormal = 1;
    static constexpr int kModeAutoScan = 2;
    static constexpr int kDewarpNeedsLargerPicture = 1;
    static constexpr int kDewarpFailed = 2;

    // `screen` is the screen index the preview knows this manager by.
    explicit CViewMgr(int screen = 0);
    ~CViewMgr() override;
    CViewMgr(const CViewMgr&) = delete;
    CViewMgr& operator=(const CViewMgr&) = delete;

    // ---- layouts and geometry
    int GetLayoutType() override;
    void SetLayout(int layoutType) override;
    int GetViewMode() override { return m_viewMode; }
    void SetViewMode(int mode) override { m_viewMode = mode; }
    int GetScreenLayout() { return m_screenLayout; }
    int GetPreviousLayout() { return m_previousLayout; }
    // 1 when the screen layout has 25 or more panes (7, 8, 9, 10, 17).
    int IsLargeLayout();
    void RefreshView();
    // Recomputes every layout's rectangles for a client area; 0 when a side
    // is below 1. The same size again changes nothing. With a preview, the
    // manager's two callbacks are (re)installed in it for this screen.
    int LayoutPanes(int width, int height);
    void GetPaneRect(int pane, PaneRect& rect);
    void GetPaneInnerRect(int pane, PaneRect& rect) override;
    int GetPaneAt(int x, int y);
    // Address of the pane's rectangle in the displayed layout (also stored
    // in *out); null for a pane outside it.
    const PaneRect* GetPaneRectPointer(int ignored, int pane, const PaneRect** out);
    // Makes the layout the displayed one; the rectangle of the first pane
    // whose record shows the device, or null.
    const PaneRect* ShowLayoutFindDevice(int layoutType, int ignored, const DeviceUniqueId& deviceId,
                                         const PaneRect** out);
    // Live channel of the pane under the point (centre pane skipped); -1.
    int GetChannelAt(int x, int y);
    int FindFreePane();

    // ---- records and panes
    int GetChannelCount() override;
    bool GetChannel(int index, ViewChannelInfo& record) override;
    bool GetPaneRecord(int layoutType, int pane, ViewChannelInfo& record) override;
    bool FindRecord(ViewChannelInfo& record, const DeviceUniqueId& deviceId, int channelNumber) override;
    void AddChannel(std::unique_ptr<ViewChannelInfo> record) override;
    // Replaces the whole list; the panes that showed the old records are
    // emptied. Follow with RebuildPanes.
    bool SetChannels(std::vector<std::unique_ptr<ViewChannelInfo>> records);
    int AssignRecordToPane(int layoutType, int recordIndex, int pane) override;
    void MoveChannel(int layoutType, int recordIndex, int targetPane);
    void ClearPane(int pane) override;
    void ClearPaneInLayout(int layoutType, int pane, bool everywhere) override;
    void RemoveChannel(int index) override;
    int GetPaneChannel(int pane) override;
    void BindLiveChannel(int key, const DeviceUniqueId& deviceId, int liveChannel) override;
    // Live channel bound to the record's device under `key` (any key for
    // -1); -1 when none or the record's identity is not valid.
    int FindLiveChannel(const ViewChannelInfo& record, int key);
    int NextInstanceNumber(const DeviceUniqueId& deviceId, int channelNumber);
    // First record with both that no pane of the layout shows; null.
    ViewChannelInfo* FindChannelRecord(int layoutType, int channelNumber, const DeviceUniqueId& deviceId);
    void RenumberChannels();
    void GetPaneIndexes(int layoutType, std::vector<int>& indexes) override;
    void SetPaneIndexes(const std::vector<int>& indexes, int layoutType) override;
    void RebuildPanes() override;
    int SetPaneOverlayRect(int layoutType, int pane, int drawZone, int drawLine, int drawCounter,
                           int displayFlags) override;

    // ---- selection and navigation
    int GetSelectedPane() override { return m_selectedPane; }
    void SetSelectedPane(int pane) override { m_selectedPane = pane; }
    int GetSelection() { return m_selection; }
    int GetPreviousSelection() { return m_previousSelection; }
    void SelectChannel(int value, bool show, int savedPane, int recordIndex) override;
    // The next / previous pane that shows a record after the selected one
    // (wrapping, centre pane skipped); pane 0 without a selection. False,
    // `rect` untouched, when there is none.
    bool GetNextPaneRect(PaneRect& rect);
    bool GetPreviousPaneRect(PaneRect& rect);
    int FindChannelPaneRect(int liveChannel, PaneRect& rect);

    // ---- per-pane state of the displayed layout
    int GetPaneFlagA(int pane) override;
    void SetPaneFlagA(int pane, int value) override;
    int GetPaneFlagB(int pane) override;
    int IsDigitalZoomPane(int pane) override;
    void SetDigitalZoomPane(int pane, int value) override;
    void ZoomIn(float factor, int pane) override;
    void ZoomOut(float factor, int pane) override;
    void PanZoomed(int pane, int dx, int dy) override;
    void GetZoomState(int pane, float& x, float& y, float& scale) override;
    void ClampPaneZoom(int pane);

    // ---- auto-scan
    void UpdateAutoScan() override;
    int AutoScanStep() override;
    std::vector<int> CollectScanChannels();
    AutoScanMgr& GetAutoScanMgr() { return m_autoScan; }

    // ---- dewarping, by record index
    bool CreatePostProcess(int index, int lensType) override;
    void ReleasePostProcess(int index) override;
    bool IsPostProcessOpened(int index) override;
    void SetDewarpEnabled(int index, int on) override;
    void SetDewarpMount(int index, int cameraPosition) override;
    void SetDewarpViewType(int index, int viewType) override;
    bool GetDewarpViewType(int index, int& viewType) override;
    int MoveDewarpView(int index, float pan, float tilt, float zoom, int subView) override;
    int GetDewarpPosition(int index, float& pan, float& tilt, float& zoom, int subView) override;
    void ZoomDewarpView(int index, float pan, float tilt, float zoom, int subView) override;
    bool SetDewarpOption(int index, int value) override;
    void SetDewarpOptionAll(int value) override;
    void ClearChannelFlagA(int index);
    void SetDewarpStatusCallback(DewarpStatusProc proc, void* context);

    // ---- the preview's side
    void SetPreview(CXaPreview* preview) { m_preview = preview; }
    // While non-zero the preview gets no pane table from this screen.
    int SetSuspend(int value) { return m_suspend.exchange(value); }
    int GetSuspend() const { return m_suspend; }
    // PreviewLayoutProc: fills the screen's pane table; non-zero when the
    // panes changed since the last call (only then are channels given).
    static int FillPaneTable(PreviewPaneTable* table, int screen, void* context);
    // PreviewPaneProc: the zoom of a pane that shows `channel`.
    static void GetPaneZoom(int screen, int channel, unsigned width, unsigned height, int* zoomOffset,
                            float* zoomFactor, int layoutIndex, int pane, void* context);
    // PicturePostProcessProc: dewarps the picture of the record with that
    // channel id in place; non-zero when the picture may be shown.
    static int DewarpPostProcess(int channelId, uint8_t* picture, unsigned width, unsigned height, void* context,
                                 int length);

private:
    struct Layout {
        int paneCount = 0;
        std::unique_ptr<PaneRect[]> rects;
        std::unique_ptr<ViewChannelInfo*[]> records;
        std::unique_ptr<DeviceUniqueId[]> deviceIds;
        std::unique_ptr<int[]> savedIndexes;
    };
    struct LiveChannelEntry {
        DeviceUniqueId deviceId;
        int key = -1;
    };

    static bool ValidLayout(int layoutType) { return layoutType >= 0 && layoutType < kLayoutTypeCount; }
    bool ValidPane(int layoutType, int pane) const;
    int DisplayedLayout();
    void SetDisplayedLayout(int layoutType);
    void MarkChanged() { m_changed = 1; }
    // Under the pane lock.
    ViewChannelInfo* PaneRecord(int layoutType, int pane);
    void ShowInPane(Layout& layout, int pane, ViewChannelInfo* record);
    void EmptyPane(Layout& layout, int pane);
    // Pane `pane` of the displayed layout, or null when it is empty or
    // outside; the pane lock is held by the caller.
    ViewChannelInfo* DisplayedPaneRecord(int pane);
    // Under the record lock.
    ViewChannelInfo* RecordAt(int index);
    void DropOwner(ViewChannelInfo* record);
    void CloseDewarper(ViewChannelInfo& record);
    void ReleasePostProcessLocked(ViewChannelInfo& record);
    bool CreatePostProcessLocked(ViewChannelInfo& record, int lensType);
    void SetDewarpViewTypeLocked(ViewChannelInfo& record, int viewType);
    void SetDewarpEnabledLocked(ViewChannelInfo& record, int on);
    void ReportDewarpStatus(int status);
    // Steps from the selected pane through the displayed layout.
    bool StepPane(int direction, PaneRect& rect);
    int FillPaneTableFor(PreviewPaneTable& table);
    void PaneZoomFor(int channel, unsigned width, unsigned height, int* zoomOffset, float* zoomFactor, int layout,
                     int pane);
    void ClampZoom(ViewChannelInfo& record);
    void ZoomBy(int pane, float factor, bool in);
    // The record's dewarper when it is opened; null otherwise.
    static FishEyeProcess* OpenedDewarper(ViewChannelInfo* record);
    int DewarpPicture(int channelId, uint8_t* picture, unsigned width, unsigned height, int length);
    // Under the record lock: a record that comes without a channel id gets
    // one of its own, so auto-scan and dewarping can tell records apart.
    void GiveChannelId(ViewChannelInfo& record);

    const int m_screen;
    CCriticalSectionObject m_layoutLock;
    CCriticalSectionObject m_paneLock;
    CCriticalSectionObject m_recordLock;

    // Under the record lock: the channel id the next record without one gets.
    int m_nextChannelId = 0;
    // Under the layout lock.
    int m_displayedLayout = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;

    std::atomic<int> m_viewMode{kModeNormal};
    std::atomic<int> m_screenLayout{0};
    std::atomic<int> m_previousLayout{0};
    std::atomic<int> m_selection{-1};
    std::atomic<int> m_previousSelection{-1};
    std::atomic<int> m_selectedPane{-1};
    std::atomic<int> m_savedSelectedPane{-1};
    std::atomic<int> m_changed{1};
    std::atomic<int> m_suspend{0};

    std::array<Layout, kLayoutTypeCount> m_layouts;
    std::array<LiveChannelEntry, kPreviewChannelCount> m_liveChannels; // under the pane lock
    std::vector<ViewChannelInfo*> m_records;                          // under the record lock
    AutoScanMgr m_autoScan;                                          // under the pane lock

    std::atomic<CXaPreview*> m_preview{nullptr};
    std::atomic<DewarpStatusProc> m_dewarpStatus{nullptr};
    std::atomic<void*> m_dewarpStatusContext{nullptr};
};
