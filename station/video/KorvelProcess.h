#pragma once
// The dewarper of Korvel lenses (lens type 1), over the four entry points of
// the Korvel library (libfisheyesw.so, linked). It offers the plain picture
// (0), a rectilinear view (1), the full-view panorama (3) and, on a ceiling
// or ground mount, the dual-view panorama (4), all with one sub-view. The
// library keeps the view in an option record the dewarper fills; the
// pane's positions mirror its words: pan 1, tilt 1, zoom 1 are the pan, tilt
// and zoom words, pan 2 the rotation of the rectilinear view on a ceiling or
// ground, tilt 2 the rotation of the panoramas.
//
// Lock order: the dewarper's lock, then the library lock that serialises the
// frames of every Korvel dewarper in the program.
#include <mutex>
#include <vector>

#include "common/XaThread.h"
#include "outside/fisheyesw/fisheyesw.h"
#include "station/video/FishEyeProcess.h"

// The library's entry points; tests put recording ones in.
struct FisheyeswEntryPoints {
    int (*initial)(void** handle, uint32_t version) = &Fisheye_Initial;
    int (*setOption)(void* handle, const FisheyeOption* option) = &Fisheye_SetOption;
    int (*oneFrame)(void* handle) = &Fisheye_OneFrame;
    int (*release)(void** handle) = &Fisheye_Release;
};

class CKorvelProcess : public FishEyeProcess {
public:
    static constexpr uint32_t kChangeAll = 0x3FFF;
    static constexpr int kPanLimit = 36;
    static constexpr int kTiltLimit = 43;
    static constexpr uint32_t kMinZoom = 100;
    static constexpr uint32_t kMaxZoom = 1600;
    static constexpr const char* kLensName = "fisheye_Korvel_fisheyesw_1";

    explicit CKorvelProcess(FisheyeswEntryPoints entryPoints = {});
    ~CKorvelProcess() override;

    bool Open() override;
    bool Close() override;
    bool SetVideoInfo(uint8_t* picture, int width, int height) override;
    bool UpdateView(uint8_t* destination, int length) override;
    bool ReservedQuery6(int, int) override { return false; }
    void SaveParameter(FishEyeParameter& parameter) override;
    void LoadParameter(const FishEyeParameter& parameter) override;
    int GetVideoWidth() override { return m_option.inputWidth; }
    int GetVideoHeight() override { return m_option.inputHeight; }
    std::string GetModeMenuText(int index) override;
    std::string GetOriginMenuText(int index) override { return GetModeMenuText(index == 0 ? -1 : index); }
    bool SetViewType(int viewType) override;
    bool SetMountPosition(int cameraPosition) override;
    bool SetSubViewPosition(float pan, float tilt, float zoom, int view) override;
    bool ShiftSubView(float pan, float tilt, float zoom, int view) override;
    bool SetCurrentSubView(int view) override;
    bool IsViewTypeSupported(int viewType, int cameraPosition) override;
    bool IsSizeChanged(int width, int height) override;
    bool IsReady() override;
    std::string GetLensName(int) override { return kLensName; }
    int GetLensCount() override { return 1; }
    void SetRgbOutput() override;

    // The option record as it stands (for tests and the dewarp tool).
    FisheyeOption Option();

private:
    void ClearOption();
    bool RotatedView() const;
    // Positions of the current parameters from the option record.
    void RefreshPositions(FishEyeParameter& parameter) const;
    // Stores new pan, tilt and zoom words by the mode and mount rules.
    void StoreWords(int pan, int tilt, int zoom, bool panorama);

    CCriticalSectionObject m_lock;
    FisheyeswEntryPoints m_library;
    void* m_handle = nullptr;
    FisheyeOption m_option{};
    std::vector<uint8_t> m_outputPicture;
};
