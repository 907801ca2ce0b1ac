/*
 * Implements the ImmerVision camera interface on the shared dewarp engine. SetVideoParams checks
 * the caller's two picture records and keeps pointers to them, then sets the engine's lens circle,
 * view mode and mount. The position and view calls pass through to the engine. Update checks the
 * records again and renders. The engine is always asked for I420: RGB24 output is rendered into a
 * scratch picture and then converted. A new object has a ground mount and no records, so Update
 * answers IMV_ERROR_NOT_READY until SetVideoParams succeeds.
 */
#include "outside/IMV1/IMV1.h"

#include <cstring>
#include <string>
#include <vector>

#include "outside/IMV1/ImvGeometry.h"

namespace {

// The only name SetLens accepts. GetLensDescription hands out this array, and kLensCount (1) is
// its length.
const IMV_LensDescription kLenses[] = {
    {1, "A0IFV"},
};
constexpr unsigned long kLensCount = sizeof(kLenses) / sizeof(kLenses[0]);

// Checks only the pointer, the data and the two sides; the frame fields are not looked at.
bool ValidBuffer(const IMV_Buffer* buffer)
{
    return buffer != nullptr && buffer->data != nullptr && dewarp::IsSideAllowed(buffer->width) &&
           dewarp::IsSideAllowed(buffer->height);
}

uint8_t Clip(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// BT.601 video range, as the RGB output of the other ImmerVision formats.
void I420ToRgb24(const uint8_t* picture, int width, int height, uint8_t* rgb)
{
    // Chroma planes round up: a 5 x 3 picture has 15 luma bytes, U at 15 with 3 x 2 = 6 bytes, and
    // V at 21.
    const int chromaWidth = (width + 1) / 2;
    const uint8_t* u = picture + static_cast<size_t>(width) * height;
    const uint8_t* v = u + static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Fixed point scaled by 256. Example: Y 235 with U = V = 128 gives c = 65262, so
            // (65262 + 128) >> 8 = 255 on every channel: white.
            const int c = 298 * (picture[static_cast<size_t>(y) * width + x] - 16);
            // Each 2 x 2 block of pixels shares one U and V sample.
            const size_t k = static_cast<size_t>(y / 2) * chromaWidth + x / 2;
            const int d = u[k] - 128, e = v[k] - 128;
            uint8_t* out = rgb + (static_cast<size_t>(y) * width + x) * 3;
            out[0] = Clip((c + 409 * e + 128) >> 8);
            out[1] = Clip((c - 100 * d - 208 * e + 128) >> 8);
            out[2] = Clip((c + 516 * d + 128) >> 8);
        }
    }
}

} // namespace

// input and output are the caller's records and are not owned. width and height are fixed when
// SetVideoParams runs, so Update can refuse records whose size has changed since. scratch is
// reused by every RGB Update.
struct IMV_CameraInterface::State {
    dewarp::Engine engine;
    IMV_Buffer* input = nullptr;
    IMV_Buffer* output = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool rgb = false;
    std::vector<uint8_t> scratch;
};

IMV_CameraInterface::IMV_CameraInterface() : m_state(std::make_unique<State>())
{
    m_state->engine.SetMount(static_cast<int>(dewarp::Mount::Ground));
}

IMV_CameraInterface::~IMV_CameraInterface() = default;

unsigned long IMV_CameraInterface::SetVideoParams(IMV_Buffer* input, IMV_Buffer* output, unsigned long colourFormat,
                                                  unsigned long viewType, unsigned long cameraPosition)
{
    // The order of the checks decides which code a caller sees for several faults. Nothing is
    // stored unless all of them pass.
    if (!ValidBuffer(input) || !ValidBuffer(output) || input->width != output->width ||
        input->height != output->height)
        return IMV_ERROR_BUFFER;
    if (colourFormat != IMV_FORMAT_I420 && colourFormat != IMV_FORMAT_RGB24)
        return IMV_ERROR_FORMAT;
    if (viewType > 2)
        return IMV_ERROR_VIEW;
    if (cameraPosition > 2)
        return IMV_ERROR_POSITION;
    State& s = *m_state;
    s.input = input;
    s.output = output;
    s.width = input->width;
    s.height = input->height;
    s.rgb = colourFormat == IMV_FORMAT_RGB24;
    // Example: 1920 x 1080 gives a radius of 540 pixels, so radiusX is 0.28125 and radiusY is 0.5.
    s.engine.SetLens(imv::LensOf(s.width, s.height));
    s.engine.SetMode(imv::ModeOf(viewType));
    s.engine.SetMount(static_cast<int>(cameraPosition));
    return 0;
}

unsigned long IMV_CameraInterface::SetLens(const char* name)
{
    if (name == nullptr)
        return IMV_ERROR_LENS;
    // strcmp needs an exact, case-sensitive match. The engine's lens stays as SetVideoParams set
    // it.
    for (const IMV_LensDescription& lens : kLenses)
        if (std::strcmp(lens.name, name) == 0)
            return 0;
    return IMV_ERROR_LENS;
}

unsigned long IMV_CameraInterface::SetZoomLimits(float minimum, float maximum)
{
    // A minimum of zero or less never reaches the engine. Refused limits answer
    // IMV_ERROR_POSITION.
    return minimum > 0.0f && m_state->engine.SetFovLimits(minimum, maximum) ? 0 : IMV_ERROR_POSITION;
}

unsigned long IMV_CameraInterface::SetPosition(float* pan, float* tilt, float* zoom, unsigned long mode,
                                               unsigned long view)
{
    if (pan == nullptr || tilt == nullptr || zoom == nullptr || mode > 1)
        return IMV_ERROR_POSITION;
    dewarp::ViewPosition position;
    // The current position is read first, both to check the view index and to serve as the base of
    // a relative move.
    if (!m_state->engine.GetPosition(static_cast<int>(view), position))
        return IMV_ERROR_VIEW;
    if (mode == 0)
        position = {*pan, *tilt, *zoom};
    else
        position = {position.pan + *pan, position.tilt + *tilt, position.fov + *zoom};
    // The engine writes back the position it settled on, and that is returned to the caller.
    m_state->engine.SetPosition(static_cast<int>(view), position, &position);
    *pan = static_cast<float>(position.pan);
    *tilt = static_cast<float>(position.tilt);
    *zoom = static_cast<float>(position.fov);
    return 0;
}

unsigned long IMV_CameraInterface::GetPosition(float* pan, float* tilt, float* zoom, unsigned long view)
{
    dewarp::ViewPosition position;
    // Null pointers and an unknown view both answer IMV_ERROR_VIEW.
    if (pan == nullptr || tilt == nullptr || zoom == nullptr ||
        !m_state->engine.GetPosition(static_cast<int>(view), position))
        return IMV_ERROR_VIEW;
    *pan = static_cast<float>(position.pan);
    *tilt = static_cast<float>(position.tilt);
    *zoom = static_cast<float>(position.fov);
    return 0;
}

unsigned long IMV_CameraInterface::SetViewType(unsigned long viewType)
{
    if (viewType > 2)
        return IMV_ERROR_VIEW;
    m_state->engine.SetMode(imv::ModeOf(viewType));
    return 0;
}

unsigned long IMV_CameraInterface::SetCameraPosition(unsigned long cameraPosition)
{
    // The range is left to the engine: any code it refuses gives IMV_ERROR_POSITION.
    return m_state->engine.SetMount(static_cast<int>(cameraPosition)) ? 0 : IMV_ERROR_POSITION;
}

unsigned long IMV_CameraInterface::Update()
{
    State& s = *m_state;
    // The caller may have pointed the records at other pictures, never at
    // other sizes.
    if (s.input == nullptr || !ValidBuffer(s.input) || !ValidBuffer(s.output) || s.input->width != s.width ||
        s.input->height != s.height || s.output->width != s.width || s.output->height != s.height)
        return IMV_ERROR_NOT_READY;
    const int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    // I420 output is rendered straight into the caller's buffer.
    if (!s.rgb)
        return s.engine.Render(s.input->data, w, h, dewarp::PixelFormat::I420, s.output->data) ? 0
                                                                                              : IMV_ERROR_BUFFER;
    // Reallocates only when the size grows, so repeated Updates at one size reuse the memory.
    s.scratch.resize(dewarp::PictureBytes(w, h, dewarp::PixelFormat::I420));
    if (!s.engine.Render(s.input->data, w, h, dewarp::PixelFormat::I420, s.scratch.data()))
        return IMV_ERROR_BUFFER;
    // Writes w x h x 3 bytes, the size the header requires of the output.
    I420ToRgb24(s.scratch.data(), w, h, s.output->data);
    return 0;
}

const IMV_LensDescription* IMV_CameraInterface::GetLensDescription()
{
    return kLenses;
}

unsigned long IMV_CameraInterface::GetLensDescriptionCount()
{
    return kLensCount;
}
