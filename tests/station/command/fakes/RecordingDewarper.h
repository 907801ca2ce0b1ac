#pragma once
// Dewarpers for the matrix server's tests: the view manager makes them
// through the process-wide factory while a RecordingDewarpers lives. They
// count as opened from the start (no pictures flow in these tests), keep
// their view state like a lens library does and write down the lens type they
// were made for, the GPU-dewarp setting and every step.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LensStateDewarper.h"

namespace xatest {

class RecordingDewarper : public LensStateDewarper {
public:
    explicit RecordingDewarper(int lensType) : lensType(lensType) { m_opened = true; }

    bool Open() override { return m_opened = true; }
    bool Close() override
    {
        m_opened = false;
        return true;
    }
    bool SetVideoInfo(uint8_t*, int, int) override { return true; }
    bool UpdateView(uint8_t*, int) override { return true; }
    int GetVideoWidth() override { return 0; }
    int GetVideoHeight() override { return 0; }
    std::string GetModeMenuText(int) override { return ""; }
    std::string GetOriginMenuText(int) override { return ""; }
    bool ShiftSubView(float pan, float tilt, float zoom, int view) override
    {
        steps.push_back(std::to_string(view) + ": " + std::to_string(pan) + " " + std::to_string(tilt) + " "
                        + std::to_string(zoom));
        return LensStateDewarper::ShiftSubView(pan, tilt, zoom, view);
    }
    bool IsSizeChanged(int, int) override { return false; }
    std::string GetLensName(int) override { return "recording lens"; }
    int GetLensCount() override { return 1; }
    void SetRgbOutput() override { m_rgbOutput = true; }
    void SetDewarpOption(int value) override { dewarpOption = value; }

    const FishEyeParameter& Parameter() const { return m_parameter; }

    const int lensType;
    int dewarpOption = -1;
    // "<sub-view>: <pan> <tilt> <zoom>" of every step, in order.
    std::vector<std::string> steps;
};

// Installs the factory of recording dewarpers for its lifetime.
class RecordingDewarpers {
public:
    RecordingDewarpers()
    {
        m_previous = SetFishEyeProcessFactory(
            [](int lensType) -> std::shared_ptr<FishEyeProcess> { return std::make_shared<RecordingDewarper>(lensType); });
    }
    ~RecordingDewarpers() { SetFishEyeProcessFactory(m_previous); }
    RecordingDewarpers(const RecordingDewarpers&) = delete;
    RecordingDewarpers& operator=(const RecordingDewarpers&) = delete;

private:
    FishEyeProcessFactory m_previous;
};

} // namespace xatest
