/*
 * A recording dewarp engine library. Every engine it creates writes into the one global g_calls,
 * so counts and last arguments add up across engines, and RuDodiVorRecorderCalls hands a test a
 * pointer to that live record. Process copies the input picture straight into the output buffer
 * and answers whatever the test stored in processAnswer. Pan, tilt and zoom for views 1 to 4 are
 * kept per engine.
 */
#include "tests/station/video/fakes/RuDodiVorRecorder.h"

#include <cstring>

#include "outside/RuDodiVor/RuDodiVor.h"

namespace {

// Nothing in this file resets it, so its counts carry over from one engine to the next.
RecordedDewarpCalls g_calls;

class Recorder final : public IRuDodiVorCore {
public:
    void Init() override {}
    void Uninit() override {}
    int Process(const DewarpPicture* input, DewarpPicture output) override
    {
        ++g_calls.process;
        // Format 1 copies three bytes per pixel and any other format one and a half. For 64 x 48
        // that is 9216 or 4608 bytes.
        const size_t bytes = input->format == 1 ? size_t(input->width) * input->height * 3
                                                : size_t(input->width) * input->height * 3 / 2;
        // output is passed by value, but its picture pointer still targets the caller's buffer,
        // which must hold at least bytes.
        std::memcpy(output.picture, input->picture, bytes);
        return g_calls.processAnswer;
    }
    void SetOption(bool bilinear) override { ++g_calls.setOption, g_calls.lastOption = bilinear; }
    bool GetLensGeometry(float values[5]) override
    {
        // Returns the values of the last SetLensGeometry, or all zeros before any such call, and
        // always succeeds.
        std::memcpy(values, g_calls.lastLens, sizeof(g_calls.lastLens));
        return true;
    }
    // Ignores the picture and returns the stored geometry.
    bool DetectLensGeometry(const DewarpPicture*, float values[5]) override { return GetLensGeometry(values); }
    void SetLensGeometry(float a, float b, float c, float d, float rotation) override
    {
        ++g_calls.setLensGeometry;
        const float values[5] = {a, b, c, d, rotation};
        std::memcpy(g_calls.lastLens, values, sizeof(values));
    }
    void SetFieldOfView(int degrees) override { ++g_calls.setFieldOfView, g_calls.lastFieldOfView = degrees; }
    bool MapPoint(float x, float y, float* outX, float* outY, int) override
    {
        *outX = x + 1;
        *outY = y + 2;
        return true;
    }
    bool SetPosition(float pan, float tilt, float zoom, int view) override
    {
        // Views 1 to 4 map to rows 0 to 3; any other view is refused, and nothing changes.
        if (view < 1 || view > 4)
            return false;
        m_positions[view - 1][0] = pan, m_positions[view - 1][1] = tilt, m_positions[view - 1][2] = zoom;
        return true;
    }
    bool MovePosition(float pan, float tilt, float zoom, int view) override
    {
        if (view < 1 || view > 4)
            return false;
        float* p = m_positions[view - 1];
        // Adds the deltas to the stored values without any bound and stores the result through
        // SetPosition.
        return SetPosition(p[0] + pan, p[1] + tilt, p[2] + zoom, view);
    }
    // Accepts modes 0 to 2 and keeps no state.
    bool SetViewMode(int mode) override { return mode >= 0 && mode <= 2; }
    bool SetCameraPosition(int position) override { return position >= 0 && position <= 2; }
    bool GetPosition(float* pan, float* tilt, float* zoom, int view) override
    {
        if (view < 1 || view > 4)
            return false;
        *pan = m_positions[view - 1][0], *tilt = m_positions[view - 1][1], *zoom = m_positions[view - 1][2];
        return true;
    }

private:
    // All views start at pan, tilt and zoom 0.
    float m_positions[4][3] = {};
};

} // namespace

RUDODIVOR_EXPORT IRuDodiVorCore* GetRuDodiVorCore()
{
    // Counts engines that are still alive; DeleteFishEyeCore takes one away.
    ++g_calls.engines;
    return new Recorder;
}

RUDODIVOR_EXPORT void DeleteFishEyeCore(IRuDodiVorCore* core)
{
    --g_calls.engines;
    delete static_cast<Recorder*>(core);
}

// Returns the address of the global, so a test sees later calls without asking again.
extern "C" __attribute__((visibility("default"))) RecordedDewarpCalls* RuDodiVorRecorderCalls()
{
    return &g_calls;
}
