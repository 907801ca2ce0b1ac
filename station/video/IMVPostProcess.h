#pragma once
// The dewarper of ImmerVision lenses (lens type 0), over the camera interface
// of the ImmerVision library (libIMV1.so, linked). It offers the plain
// picture (0), one PTZ view (1), the quad view (2) and the perimeter view (4),
// and renders the picture given by SetVideoInfo into a picture of its own,
// which UpdateView copies out.
#include <functional>
#include <memory>
#include <vector>

#include "common/XaThread.h"
#include "outside/IMV1/IMV1.h"
#include "station/video/FishEyeProcess.h"

class CIMVPostProcess : public FishEyeProcess {
public:
    // The library's lens model the dewarper selects.
    static constexpr const char* kLensModel = "A0IFV";
    // The library may refuse the pictures while it settles; Open asks this
    // many times.
    static constexpr int kVideoParamTries = 6;
    static constexpr float kMinZoom = 40.0f;
    static constexpr float kMaxZoom = 180.0f;

    // Makes the camera interface; tests put a recording one in.
    using CameraMaker = std::function<std::unique_ptr<IMV_CameraInterface>()>;

    explicit CIMVPostProcess(CameraMaker makeCamera = {});
    ~CIMVPostProcess() override;

    bool Open() override;
    bool Close() override;
    bool SetVideoInfo(uint8_t* picture, int width, int height) override;
    bool UpdateView(uint8_t* destination, int length) override;
    bool ReservedQuery6(int, int) override { return true; }
    void LoadParameter(const FishEyeParameter& parameter) override;
    int GetVideoWidth() override { return m_width; }
    int GetVideoHeight() override { return m_height; }
    std::string GetModeMenuText(int index) override;
    std::string GetOriginMenuText(int index) override;
    bool SetViewType(int viewType) override;
    bool SetMountPosition(int cameraPosition) override;
    bool SetSubViewPosition(float pan, float tilt, float zoom, int view) override;
    bool ShiftSubView(float pan, float tilt, float zoom, int view) override;
    bool SetCurrentSubView(int view) override;
    bool IsViewTypeSupported(int viewType, int cameraPosition) override;
    bool IsSizeChanged(int width, int height) override;
    bool IsReady() override;
    std::string GetLensName(int index) override;
    int GetLensCount() override;
    void SetRgbOutput() override;

    // The library's code of a view type; -1 for view type 3 and above 4.
    static int ViewTypeCode(int viewType);

private:
    bool MoveSubView(float pan, float tilt, float zoom, int view, unsigned long mode);
    size_t OutputSize() const;

    CCriticalSectionObject m_lock;
    CameraMaker m_makeCamera;
    int m_width = 0;
    int m_height = 0;
    uint8_t* m_inputPicture = nullptr;
    std::unique_ptr<IMV_CameraInterface> m_camera;
    IMV_Buffer m_inputBuffer{};
    IMV_Buffer m_outputBuffer{};
    std::vector<uint8_t> m_outputPicture;
};
