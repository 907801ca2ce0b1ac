#pragma once
// The operations the command queue thread carries out, one per command type
// and internal item. The matrix server implements them; the queue only
// decides order, cancellation and retries.
//
// Results are XAMX status numbers or 1/0 and go only to the queue: the
// client's reply went out when the command was queued. The queue acts on
// three of them: HideCamera 404, ShowViewPaused 0 and TourStep 0 put the
// command back for another try.
#include <cstdint>
#include <string>

#include "station/command/MatrixCommand.h"

class IMatrixExecutor {
public:
    // --- cameras and cells ---------------------------------------------------
    virtual int ShowCamera(const PaneCameraInfo& camera, int recordInView, int viewKey) = 0;
    virtual int HideCamera(const PaneCameraInfo& camera, int gridType, int gridIndex) = 0;
    // Empties the pane a cancelled SHOW was meant for.
    virtual int ClearPane(int gridType, int gridIndex) = 0;
    virtual int SwitchPanes(int gridIndex1, int gridIndex2) = 0;
    virtual int EnableAlarm(const PaneCameraInfo& camera, const std::string& alarmText) = 0;
    virtual int DisableAlarm(int gridType, int gridIndex, const PaneCameraInfo& camera) = 0;
    virtual int ReconnectFlaggedCell(int cell) = 0;

    // --- views, tours and failover -------------------------------------------
    virtual int ShowViewPaused(int viewIndex, int page) = 0;
    virtual int TourStep(int viewIndex, int position, int tourIndex) = 0;
    virtual int FocusPane(int gridType, int gridIndex) = 0;
    virtual int StoreView(int viewIndex, int layoutType, const ViewPaneMap& panes) = 0;
    virtual int ChangeViewProfile(const PaneCameraInfo& camera, int viewIndex, int gridIndex) = 0;
    virtual int StartFailover(const std::string& serverName, int start, const std::string& originalAddress,
                              const std::string& failoverAddress, int port) = 0;

    // --- camera control and overlays -----------------------------------------
    virtual int StoreViewFisheye(int gridIndex, const PaneFisheyeBlock& fisheye, int tourIndex) = 0;
    virtual int ApplyFisheye(int gridType, int gridIndex, const PaneFisheyeBlock& fisheye) = 0;
    virtual int DigitalPtz(int gridType, int gridIndex, const DigitalPtzRequest& request, float speed) = 0;
    virtual int SetPaneAnalyticsFlags(int gridType, int gridIndex, int drawZone, int drawLine, int drawCounter,
                                      uint32_t displayFlags) = 0;
    // After a server slot logged in: the current view's fisheye values again.
    virtual void ReapplyViewFisheye() = 0;

    // --- internal items ------------------------------------------------------
    virtual int Reset() = 0;
    virtual void SetCurrentViewLayout(int layoutType) = 0;

protected:
    ~IMatrixExecutor() = default;
};
