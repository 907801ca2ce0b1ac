/*
 * Wraps the library's software device so tests get real drawing plus failure switches:
 * FakeRenderSystem creates one FakeDevice per successful CreateDeviceEx, and every device shares
 * the test's FakeRenderState. Each call goes to the inner CSoftwareDevice, some after a failure
 * flag is checked and some with a count or record added. Zero back-buffer sizes are replaced by
 * the state's size at creation and at Reset, and the resolved parameters go back to the caller.
 * Plain fields are used under the state's mutex, while the atomic counters and stretchFails are
 * used without it.
 */
#include "tests/renderer/FakeRenderSystem.h"

#include "renderer/SoftwareRenderSystem.h"

namespace xatest {

using namespace xarender;

namespace {

class FakeDevice : public IRenderDevice {
public:
    // The inner device gets no window and parameters that are already sized, so its back buffer
    // has the state's size.
    FakeDevice(std::shared_ptr<FakeRenderState> state, const PresentParameters& parameters)
        : m_state(std::move(state)), m_inner(nullptr, Sized(parameters))
    {
    }

    const PresentParameters& Parameters() const { return m_inner.Parameters(); }

    DeviceResult GetDeviceCaps(DeviceCaps* caps) override { return m_inner.GetDeviceCaps(caps); }
    DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             std::unique_ptr<IRenderSurface>* surface) override
    {
        {
            std::lock_guard lock(m_state->mutex);
            // A refused format returns kErrNotAvailable before the inner device sees the request.
            if (m_state->refusedFormats.count(format))
                return kErrNotAvailable;
        }
        return m_inner.CreateOffscreenPlainSurface(width, height, format, pool, surface);
    }
    DeviceResult Clear(uint32_t colour) override { return m_inner.Clear(colour); }
    DeviceResult GetBackBufferSize(uint32_t* width, uint32_t* height) override
    {
        return m_inner.GetBackBufferSize(width, height);
    }
    DeviceResult StretchRect(IRenderSurface* source, const DeviceRect* sourceRect, const DeviceRect* destinationRect,
                             uint32_t filter) override
    {
        // This is checked before forwarding, so a failed stretch is neither drawn nor counted.
        if (m_state->stretchFails)
            return kErrInvalidCall;
        const DeviceResult result = m_inner.StretchRect(source, sourceRect, destinationRect, filter);
        if (!Failed(result)) {
            ++m_state->stretches;
            // Only successful stretches that name a source rectangle are recorded; the vector
            // needs the mutex, the atomic counter does not.
            if (sourceRect) {
                std::lock_guard lock(m_state->mutex);
                m_state->sourceRects.push_back(*sourceRect);
            }
        }
        return result;
    }
    DeviceResult GetViewport(Viewport* viewport) override { return m_inner.GetViewport(viewport); }
    DeviceResult SetViewport(const Viewport& viewport) override { return m_inner.SetViewport(viewport); }
    DeviceResult BeginScene() override { return m_inner.BeginScene(); }
    DeviceResult EndScene() override { return m_inner.EndScene(); }
    DeviceResult Present() override
    {
        ++m_state->presents;
        return m_inner.Present();
    }
    DeviceResult PresentEx(uint32_t flags) override
    {
        ++m_state->presentsEx;
        return m_inner.PresentEx(flags);
    }
    DeviceResult Reset(PresentParameters* parameters) override
    {
        {
            std::lock_guard lock(m_state->mutex);
            // A failing reset leaves the caller's parameters as they were.
            if (m_state->resetFails)
                return kErrDeviceLost;
        }
        // A zero size means the window's size, which the state plays.
        PresentParameters sized = Sized(*parameters);
        // The resolved size is written back, so the caller sees the back buffer's actual size.
        const DeviceResult result = m_inner.Reset(&sized);
        *parameters = sized;
        return result;
    }
    DeviceResult GetFrontBufferData(QImage* image) override { return m_inner.GetFrontBufferData(image); }
    QImage* BackBufferImage() override { return m_inner.BackBufferImage(); }
    QImage* BeginBackBufferDrawing() override { return m_inner.BeginBackBufferDrawing(); }
    void EndBackBufferDrawing(const xarender::RectList& drawn) override { m_inner.EndBackBufferDrawing(drawn); }

private:
    // Takes a copy: with the default state, a request for 0x720 becomes 400x720.
    PresentParameters Sized(PresentParameters parameters) const
    {
        std::lock_guard lock(m_state->mutex);
        if (parameters.backBufferWidth == 0)
            parameters.backBufferWidth = m_state->backBufferWidth;
        if (parameters.backBufferHeight == 0)
            parameters.backBufferHeight = m_state->backBufferHeight;
        return parameters;
    }

    std::shared_ptr<FakeRenderState> m_state;
    CSoftwareDevice m_inner;
};

} // namespace

DeviceResult FakeRenderSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier)
{
    std::lock_guard lock(m_state->mutex);
    // Only adapter 0 exists; the flags are ignored.
    if (m_state->adapterFails || adapter != 0)
        return kErrInvalidCall;
    identifier->description = m_state->adapterDescription;
    identifier->driver = "fake";
    return kOk;
}

DeviceResult FakeRenderSystem::CreateDeviceEx(uint32_t adapter, platform::NativeWindow window, uint32_t,
                                              PresentParameters* parameters, std::unique_ptr<IRenderDevice>* device)
{
    {
        std::lock_guard lock(m_state->mutex);
        // This is recorded before any failure check, so refused attempts are listed too, e.g. a
        // flip-model attempt refused by flipModelFails.
        m_state->createdSwapEffects.push_back(parameters->swapEffect);
        // A null window fails like a forced failure, and devicesCreated counts only successes.
        if (adapter != 0 || !window || m_state->creationFails ||
            (m_state->flipModelFails && parameters->swapEffect == kSwapEffectFlipEx))
            return kErrNotAvailable;
        ++m_state->devicesCreated;
    }
    // The caller's parameters are overwritten with the device's, so zero sizes come back filled
    // in.
    auto created = std::make_unique<FakeDevice>(m_state, *parameters);
    *parameters = created->Parameters();
    *device = std::move(created);
    return kOk;
}

} // namespace xatest
