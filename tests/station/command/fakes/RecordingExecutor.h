/*
 * Every method appends a short text to m_calls under the mutex through Note and returns a fixed
 * code, except HideCamera and ShowViewPaused, whose codes come from hideResult and gotoResult.
 * Show, hide, clear, switch, the two alarm calls and reset answer 200 by default, and the other
 * int-returning methods answer 1. Calls hands back a copy, so a test can read the log while the
 * queue thread keeps appending.
 */
#pragma once
// An executor that writes down what the command queue asks of it, with
// results the test chooses.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "station/command/IMatrixExecutor.h"

namespace xatest {

class RecordingExecutor : public IMatrixExecutor {
public:
    int ShowCamera(const PaneCameraInfo& camera, int recordInView, int) override
    {
        return Note("show " + camera.camera.url + " " + std::to_string(camera.gridIndex) + " rv"
                        + std::to_string(recordInView),
                    200);
    }
    int HideCamera(const PaneCameraInfo& camera, int, int gridIndex) override
    {
        // Logs the gridIndex argument, not camera.gridIndex.
        return Note("hide " + camera.camera.url + " " + std::to_string(gridIndex), hideResult.load());
    }
    int ClearPane(int gridType, int gridIndex) override
    {
        return Note("clear " + std::to_string(gridType) + "/" + std::to_string(gridIndex), 200);
    }
    int SwitchPanes(int a, int b) override { return Note("switch " + std::to_string(a) + " " + std::to_string(b), 200); }
    int EnableAlarm(const PaneCameraInfo&, const std::string&) override { return Note("enable alarm", 200); }
    int DisableAlarm(int, int, const PaneCameraInfo&) override { return Note("disable alarm", 200); }
    int ReconnectFlaggedCell(int cell) override { return Note("reconnect " + std::to_string(cell), 1); }
    int ShowViewPaused(int view, int page) override
    {
        return Note("goto " + std::to_string(view) + "/" + std::to_string(page), gotoResult.load());
    }
    int TourStep(int, int, int) override { return Note("tour", 1); }
    int FocusPane(int, int gridIndex) override { return Note("focus " + std::to_string(gridIndex), 1); }
    int StoreView(int view, int, const ViewPaneMap&) override { return Note("store view " + std::to_string(view), 1); }
    int ChangeViewProfile(const PaneCameraInfo&, int, int) override { return Note("profile", 1); }
    int StartFailover(const std::string& name, int, const std::string&, const std::string&, int) override
    {
        return Note("failover " + name, 1);
    }
    int StoreViewFisheye(int, const PaneFisheyeBlock&, int) override { return Note("store fisheye", 1); }
    int ApplyFisheye(int, int, const PaneFisheyeBlock&) override { return Note("apply fisheye", 1); }
    int DigitalPtz(int, int, const DigitalPtzRequest&, float) override { return Note("dptz", 1); }
    int SetPaneAnalyticsFlags(int, int, int, int, int, uint32_t) override { return Note("ivs", 1); }
    // The void methods pass 0 to Note only to reuse it, and the code is discarded.
    void ReapplyViewFisheye() override { Note("reapply fisheye", 0); }
    int Reset() override { return Note("reset", 200); }
    void SetCurrentViewLayout(int layoutType) override { Note("layout " + std::to_string(layoutType), 0); }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    size_t CallCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }

    // These are atomic so a test can change them while the queue thread reads them inside
    // HideCamera and ShowViewPaused.
    std::atomic<int> hideResult{200};
    std::atomic<int> gotoResult{1};

private:
    // Appending and returning happen under one lock, so concurrent calls never interleave inside
    // the log.
    int Note(const std::string& call, int result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        return result;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace xatest
