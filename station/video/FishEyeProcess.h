#pragma once
// The abstract fisheye dewarper. The view manager makes one per dewarped pane
// for the camera's lens type, loads the pane's view state into it, feeds it
// every picture of the pane's channel and moves its views on command. Each
// lens library has its own implementation; the operations that only read the
// kept view state are answered here.
//
// Implementations guard their library state with a lock of their own; every
// operation except the plain getters runs under it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "agent/api/FishEyeParameter.h"

// Lens types of the servers' camera lists.
inline constexpr int kLensImmerVision = 0;
inline constexpr int kLensKorvel = 1;
inline constexpr int kLensGeneric = 2;

// The outline of a dewarped view: 40 points of the source picture's border
// mapped into the view, clockwise from the top-left corner, and their count.
struct FishEyeOutline {
    static constexpr int kPoints = 40;
    int32_t points[kPoints][2] = {};
    int32_t count = 0;
};

class FishEyeProcess {
public:
    virtual ~FishEyeProcess() = default;

    // Makes the library objects for the current picture size.
    virtual bool Open() = 0;
    // Frees them; opened becomes false. True.
    virtual bool Close() = 0;
    // The source picture (planar 4:2:0) and its size. True.
    virtual bool SetVideoInfo(uint8_t* picture, int width, int height) = 0;
    // Dewarps one picture from source into destination (in place when they
    // are the same buffer).
    virtual bool ProcessFrame(uint8_t* source, int width, int height, uint8_t* destination);
    // Dewarps the picture given by SetVideoInfo into destination.
    virtual bool UpdateView(uint8_t* destination, int length) = 0;
    // A query with a fixed answer per lens library.
    virtual bool ReservedQuery6(int first, int second) = 0;
    virtual bool IsOpened() { return m_opened; }
    virtual void SaveParameter(FishEyeParameter& parameter) { parameter = m_parameter; }
    virtual void LoadParameter(const FishEyeParameter& parameter) { m_parameter = parameter; }
    virtual int GetViewType() { return m_parameter.viewType; }
    virtual int GetMountPosition() { return m_parameter.cameraPosition; }
    // The position of sub-view `view` (1 to 4); the outputs stay untouched
    // for any other view.
    virtual void GetSubViewPosition(float& pan, float& tilt, float& zoom, int view);
    virtual int GetCurrentSubView() { return m_parameter.view; }
    virtual int GetVideoWidth() = 0;
    virtual int GetVideoHeight() = 0;
    // Menu texts of view type `index`; index 0 returns to the plain picture.
    // Empty for a view type the lens library does not offer.
    virtual std::string GetModeMenuText(int index) = 0;
    virtual std::string GetOriginMenuText(int index) = 0;
    virtual bool SetViewType(int viewType) = 0;
    virtual bool SetMountPosition(int cameraPosition) = 0;
    virtual bool SetSubViewPosition(float pan, float tilt, float zoom, int view) = 0;
    virtual bool ShiftSubView(float pan, float tilt, float zoom, int view) = 0;
    virtual bool SetCurrentSubView(int view) = 0;
    virtual bool IsViewTypeSupported(int viewType, int cameraPosition) = 0;
    virtual void SetLensCalibration(float fieldOfView, float a, float b, float c, float d, float rotation);
    virtual void SetDewarpOption(int value);
    virtual bool GetLensGeometry(float values[5]);
    // True when a stored width is not 0 and differs from `width`, or a
    // stored height is not 0 and differs from `height`.
    virtual bool IsSizeChanged(int width, int height) = 0;
    // Whether the current view type can be shown with the current mount.
    virtual bool IsReady() = 0;
    virtual std::string GetLensName(int index) = 0;
    virtual int GetLensCount() = 0;
    // From now on the dewarped picture is 24-bit RGB instead of 4:2:0.
    virtual void SetRgbOutput() = 0;
    virtual bool GetOutlinePoints(FishEyeOutline& outline, int& width, int& height);

protected:
    FishEyeProcess() { m_parameter.Reset(); }

    FishEyeParameter m_parameter;
    bool m_opened = false;
    bool m_rgbOutput = false;
};

// Makes the dewarper of a lens type; null for a lens type nobody makes. The
// lens libraries register their dewarpers at start-up; until then (and in
// programs without them) no pane can be dewarped.
using FishEyeProcessFactory = std::function<std::shared_ptr<FishEyeProcess>(int lensType)>;

// Installs the process-wide factory and returns the previous one.
FishEyeProcessFactory SetFishEyeProcessFactory(FishEyeProcessFactory factory);
std::shared_ptr<FishEyeProcess> MakeFishEyeProcess(int lensType);
