#pragma once
// The generic dewarper (lens type 2), over the engine of the maker's generic
// library, which it loads by name ("RuDodiVor.dll", libRuDodiVor.so in the
// program folder) at each Open and unloads at Close. It dewarps in place
// (ProcessFrame), hands the engine a lens calibration with the next
// picture, and keeps a 40-point outline of the view on the source picture.
// It offers the plain picture (0), a rectilinear view (1), the quad view (2)
// and the dual-view panorama (4).
#include <string>
#include <vector>

#include "common/XaThread.h"
#include "outside/RuDodiVor/RuDodiVor.h"
#include "platform/DynamicLibrary.h"
#include "station/video/FishEyeProcess.h"

class CXavoPostProcess : public FishEyeProcess {
public:
    static constexpr const char* kLibraryName = "RuDodiVor.dll";
    static constexpr int kDefaultFieldOfView = 180;

    // libraryName: the library to open (tests name one of their own).
    explicit CXavoPostProcess(std::string libraryName = kLibraryName);
    ~CXavoPostProcess() override;

    bool Open() override;
    bool Close() override;
    bool SetVideoInfo(uint8_t*, int, int) override { return false; }
    bool ProcessFrame(uint8_t* source, int width, int height, uint8_t* destination) override;
    bool UpdateView(uint8_t*, int) override { return false; }
    bool ReservedQuery6(int, int) override { return false; }
    void SaveParameter(FishEyeParameter& parameter) override;
    void LoadParameter(const FishEyeParameter& parameter) override;
    int GetVideoWidth() override { return m_lastWidth; }
    int GetVideoHeight() override { return m_lastHeight; }
    std::string GetModeMenuText(int index) override;
    std::string GetOriginMenuText(int index) override;
    bool SetViewType(int viewType) override;
    bool SetMountPosition(int cameraPosition) override;
    bool SetSubViewPosition(float pan, float tilt, float zoom, int view) override;
    bool ShiftSubView(float pan, float tilt, float zoom, int view) override;
    bool SetCurrentSubView(int view) override;
    bool IsViewTypeSupported(int viewType, int cameraPosition) override;
    void SetLensCalibration(float fieldOfView, float a, float b, float c, float d, float rotation) override;
    void SetDewarpOption(int value) override;
    bool GetLensGeometry(float values[5]) override;
    bool IsSizeChanged(int width, int height) override;
    bool IsReady() override;
    std::string GetLensName(int) override { return "Generic Dewarp"; }
    int GetLensCount() override { return 1; }
    void SetRgbOutput() override;
    bool GetOutlinePoints(FishEyeOutline& outline, int& width, int& height) override;

    // The current parameters become p and reach the engine.
    void ApplyParameter(const FishEyeParameter& parameter);
    // Four lens values and a rotation in degrees; all 0.5 with rotation 0
    // change nothing. They reach the engine with the next picture.
    void SetLensGeometry(float a, float b, float c, float d, float rotationDegrees);
    bool DetectLensGeometry(const uint8_t* picture, int width, int height, float values[5]);
    void SetFieldOfView(int fieldOfView);

    // Work buffer bytes (for tests: in-place processing reuses it per size).
    size_t WorkBufferSize() const { return m_work.size(); }

private:
    int PictureFormat() const { return m_rgbOutput ? 1 : 0; }
    void ReadPositions(FishEyeParameter& parameter);
    void ComputeOutline(int width, int height);

    CCriticalSectionObject m_lock;
    std::string m_libraryName;
    platform::DynamicLibrary m_library;
    IRuDodiVorCore* m_engine = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    std::vector<uint8_t> m_work;
    FishEyeOutline m_outline;
    int m_fieldOfView = kDefaultFieldOfView;
    float m_lens[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float m_rotation = 0.0f; // radians
    int m_dewarpOption = 1;
    bool m_fieldOfViewChanged = false;
    bool m_lensChanged = false;
    bool m_lensEverSet = false;
};
