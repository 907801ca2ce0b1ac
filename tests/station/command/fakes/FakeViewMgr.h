#pragma once
// A view manager for the matrix server's tests: records and panes of the 18
// layouts kept as the real one keeps them (records shared by panes, indexes
// renumbered when a record leaves), every call also written to a log the
// tests read.
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/video/IViewMgr.h"

namespace xatest {

class FakeViewMgr : public IViewMgr {
public:
    FakeViewMgr();

    int GetLayoutType() override;
    void SetLayout(int layoutType) override;
    int GetViewMode() override;
    void SetViewMode(int mode) override;
    int GetChannelCount() override;
    bool GetChannel(int index, ViewChannelInfo& record) override;
    bool GetPaneRecord(int layoutType, int pane, ViewChannelInfo& record) override;
    bool FindRecord(ViewChannelInfo& record, const DeviceUniqueId& deviceId, int channelNumber) override;
    void AddChannel(std::unique_ptr<ViewChannelInfo> record) override;
    int AssignRecordToPane(int layoutType, int recordIndex, int pane) override;
    void ClearPane(int pane) override;
    void ClearPaneInLayout(int layoutType, int pane, bool everywhere) override;
    void RemoveChannel(int index) override;
    int GetPaneChannel(int pane) override;
    void BindLiveChannel(int key, const DeviceUniqueId& deviceId, int liveChannel) override;
    void GetPaneIndexes(int layoutType, std::vector<int>& indexes) override;
    void SetPaneIndexes(const std::vector<int>& indexes, int layoutType) override;
    void RebuildPanes() override;
    int SetPaneOverlayRect(int layoutType, int pane, int drawZone, int drawLine, int drawCounter,
                           int displayFlags) override;
    int GetSelectedPane() override;
    void SetSelectedPane(int pane) override;
    void SelectChannel(int value, bool show, int savedPane, int recordIndex) override;
    int GetPaneFlagA(int pane) override;
    void SetPaneFlagA(int pane, int value) override;
    int GetPaneFlagB(int pane) override;
    int IsDigitalZoomPane(int pane) override;
    void SetDigitalZoomPane(int pane, int value) override;
    void ZoomIn(float factor, int pane) override;
    void ZoomOut(float factor, int pane) override;
    void PanZoomed(int pane, int dx, int dy) override;
    void GetZoomState(int pane, float& x, float& y, float& scale) override;
    void GetPaneInnerRect(int pane, PaneRect& rect) override;
    void UpdateAutoScan() override;
    int AutoScanStep() override;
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

    // Test side.
    // What the manager keeps of a record's dewarper.
    struct Dewarp {
        bool opened = false;
        int lensType = -2;
        int enabled = -1;   // last SetDewarpEnabled, -1 never
        int mount = -1;
        int viewType = 0;
        int gpuOption = -1;
        float pan[4] = {};
        float tilt[4] = {};
        float zoom[4] = {};
    };
    // The dewarper of the record shown in the pane of the layout (a default
    // one for an empty pane).
    Dewarp PaneDewarp(int layoutType, int pane);
    // Makes CreatePostProcess fail.
    void SetCreatePostProcessResult(bool result);
    ViewChannelInfo PaneRecord(int layoutType, int pane);
    // The camera a pane of the layout shows; false for an empty pane.
    bool PaneDevice(int layoutType, int pane, DeviceUniqueId& deviceId);
    // The live channel bound to the camera (BindLiveChannel); -1 none.
    int BoundChannel(int key, const DeviceUniqueId& deviceId);
    // Panes of the layout that show something.
    int UsedPanes(int layoutType);
    void MovePane(int sourcePane, int targetPane);
    std::vector<std::string> Calls();

private:
    using Record = std::shared_ptr<ViewChannelInfo>;
    bool ValidPane(int layoutType, int pane) const;
    void Renumber();
    void Log(const std::string& call);

    std::recursive_mutex m_mutex;
    int m_layout = 0;
    int m_viewMode = 1;
    int m_selectedPane = -1;
    std::vector<Record> m_records;
    std::array<std::vector<Record>, kLayoutTypeCount> m_panes;
    std::array<std::vector<int>, kLayoutTypeCount> m_savedIndexes;
    std::map<int, std::pair<int, DeviceUniqueId>> m_liveChannels;  // live channel -> (key, identity)
    // Dewarpers by record (they move with their record when indexes change).
    std::map<const ViewChannelInfo*, Dewarp> m_dewarps;
    bool m_createPostProcess = true;
    Dewarp* DewarpOf(int index);
    std::vector<std::string> m_calls;
};

} // namespace xatest
