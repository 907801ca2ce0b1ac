/*
 * Implements the generic library's engine object on the shared dewarp engine; GenericGeometry.h
 * translates the zoom values, mode codes and lens values. GetRuDodiVorCore makes an object whose
 * zoom is limited to 20 to 170 degrees. Process renders only between Init and Uninit, and neither
 * of them clears any setting. Each successful Process records the picture size, which MapPoint
 * needs to trace a view point back to the source. The settings calls reach the engine at any time.
 */
#include "outside/RuDodiVor/RuDodiVor.h"

#include <cmath>

#include "outside/RuDodiVor/GenericGeometry.h"

namespace {

dewarp::PixelFormat FormatOf(int32_t format)
{
    // Callers check with ValidPicture first, so only 0 reaches the I420 branch.
    return format == 1 ? dewarp::PixelFormat::Rgb24 : dewarp::PixelFormat::I420;
}

bool ValidPicture(const DewarpPicture& picture)
{
    return picture.picture != nullptr && (picture.format == 0 || picture.format == 1) &&
           dewarp::IsSideAllowed(picture.width) && dewarp::IsSideAllowed(picture.height);
}

class RuDodiVorCore final : public IRuDodiVorCore {
public:
    RuDodiVorCore() { m_engine.SetFovLimits(generic::kMinZoom, generic::kMaxZoom); }
    ~RuDodiVorCore() override = default;

    void Init() override { m_ready = true; }
    void Uninit() override { m_ready = false; }

    int Process(const DewarpPicture* input, DewarpPicture output) override
    {
        // The output must match the input's size and format and must use another buffer; rendering
        // in place is refused.
        if (!m_ready || input == nullptr || !ValidPicture(*input) || !ValidPicture(output) ||
            output.width != input->width || output.height != input->height || output.format != input->format ||
            output.picture == input->picture)
            return -1;
        if (!m_engine.Render(input->picture, input->width, input->height, FormatOf(input->format), output.picture))
            return -1;
        // Only a successful render updates the size that MapPoint uses.
        m_lastWidth = input->width;
        m_lastHeight = input->height;
        return 0;
    }

    void SetOption(bool bilinear) override { m_engine.SetBilinear(bilinear); }

    bool GetLensGeometry(float values[5]) override
    {
        if (values == nullptr)
            return false;
        const dewarp::LensCircle& lens = m_engine.Lens();
        values[0] = static_cast<float>(lens.centreX);
        values[1] = static_cast<float>(lens.centreY);
        values[2] = static_cast<float>(lens.radiusX);
        values[3] = static_cast<float>(lens.radiusY);
        values[4] = static_cast<float>(lens.rotation);
        return true;
    }

    bool DetectLensGeometry(const DewarpPicture* picture, float values[5]) override
    {
        // Starts from the present lens, so the rotation keeps its present value, as the header
        // says. values is left untouched on failure.
        dewarp::LensCircle found = m_engine.Lens();
        if (picture == nullptr || values == nullptr || !ValidPicture(*picture) ||
            !dewarp::Engine::DetectLens(picture->picture, picture->width, picture->height, FormatOf(picture->format),
                                        found))
            return false;
        values[0] = static_cast<float>(found.centreX);
        values[1] = static_cast<float>(found.centreY);
        values[2] = static_cast<float>(found.radiusX);
        values[3] = static_cast<float>(found.radiusY);
        values[4] = static_cast<float>(found.rotation);
        return true;
    }

    void SetLensGeometry(float centreX, float centreY, float radiusX, float radiusY, float rotation) override
    {
        // The other fields of the present lens, such as fieldOfView, are kept; the five given
        // values are not range-checked here.
        m_engine.SetLens(generic::LensOf(m_engine.Lens(), centreX, centreY, radiusX, radiusY, rotation));
    }

    void SetFieldOfView(int degrees) override
    {
        // Out-of-range values are ignored: 0 or 400 leaves the field of view unchanged (180 at
        // first).
        if (degrees <= 0 || degrees > 360)
            return;
        dewarp::LensCircle lens = m_engine.Lens();
        lens.fieldOfView = degrees;
        m_engine.SetLens(lens);
    }

    bool MapPoint(float x, float y, float* outX, float* outY, int direction) override
    {
        double sx = 0.0, sy = 0.0;
        // m_lastWidth 0 means no picture has been rendered yet. Only direction 1 is supported.
        if (outX == nullptr || outY == nullptr || direction != 1 || m_lastWidth == 0 ||
            !m_engine.MapPoint(x, y, m_lastWidth, m_lastHeight, sx, sy))
            return false;
        *outX = static_cast<float>(sx);
        *outY = static_cast<float>(sy);
        return true;
    }

    bool SetPosition(float pan, float tilt, float zoom, int view) override
    {
        // A zoom below 1 means the default: SetPosition(0, 30, 0, 0) asks for a field of view of
        // 90.
        return m_engine.SetPosition(view, {pan, tilt, generic::FovOfZoom(zoom)});
    }

    bool MovePosition(float pan, float tilt, float zoom, int view) override
    {
        dewarp::ViewPosition position;
        if (!m_engine.GetPosition(view, position))
            return false;
        // The zoom is added to the current field of view without the below-1 default: 90 with -10
        // asks for 80.
        return m_engine.SetPosition(view, {position.pan + pan, position.tilt + tilt, position.fov + zoom});
    }

    bool SetViewMode(int mode) override
    {
        dewarp::ViewMode viewMode;
        // Codes outside 0 to 2 leave the mode unchanged.
        if (!generic::ModeOf(mode, viewMode))
            return false;
        m_engine.SetMode(viewMode);
        return true;
    }

    bool SetCameraPosition(int position) override { return m_engine.SetMount(position); }

    bool GetPosition(float* pan, float* tilt, float* zoom, int view) override
    {
        dewarp::ViewPosition position;
        if (pan == nullptr || tilt == nullptr || zoom == nullptr || !m_engine.GetPosition(view, position))
            return false;
        *pan = static_cast<float>(position.pan);
        *tilt = static_cast<float>(position.tilt);
        *zoom = static_cast<float>(position.fov);
        return true;
    }

private:
    dewarp::Engine m_engine;
    bool m_ready = false;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
};

} // namespace

IRuDodiVorCore* GetRuDodiVorCore()
{
    // Plain new throws std::bad_alloc when memory runs out rather than returning null.
    return new RuDodiVorCore;
}

void DeleteFishEyeCore(IRuDodiVorCore* core)
{
    // The cast is needed because the interface's destructor is protected. Only pointers from
    // GetRuDodiVorCore belong here; null is harmless.
    delete static_cast<RuDodiVorCore*>(core);
}
