/*
 * Dewarps fisheye pictures through an ImmerVision camera interface built by the injected maker.
 * SetVideoInfo must hand over the input picture first. Open then does four things: it makes a
 * fresh camera, allocates its own output picture, describes both pictures to the library, and
 * pushes the stored sub-view positions. After that, each UpdateView renders with Update and copies
 * the output out. LoadParameter and the setters keep m_parameter in step with what the camera
 * accepted. m_lock guards the camera, the buffer records and the parameter, and Close drops the
 * camera so the next Open builds everything again.
 */
#include "station/video/IMVPostProcess.h"

#include <bit>
#include <cstring>

#include "common/I420Picture.h"

namespace {

// The view the library starts a pane at: looking 37.47 degrees from the
// horizon with a 90-degree field of view.
constexpr uint32_t kStartTiltBits = 0x4215E434;
constexpr uint32_t kStartZoomBits = 0x42B4001B;
constexpr int kStartCameraPosition = 2;

// origin picks the labels of the origin menu, otherwise the mode menu's. Index 3, and any index
// outside 0, 1, 2 and 4, gives an empty string; these are the same indexes IsViewTypeSupported
// accepts.
const char* MenuText(int index, bool origin)
{
    switch (index) {
    case 0:
        return origin ? "Origin" : "Back to Video";
    case 1:
        return origin ? "PTZ mode" : "Immer Vision PTZ_PTZ mode";
    case 2:
        return origin ? "Quad mode" : "Immer Vision PTZ_Quad mode";
    case 4:
        return origin ? "Perimeter mode" : "Immer Vision PTZ_Perimeter mode";
    default:
        return "";
    }
}

// The record carries the width and height twice, with two zero words between, and points at the
// caller's picture; no pixels are copied.
IMV_Buffer BufferOf(int width, int height, uint8_t* picture)
{
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    return IMV_Buffer{w, h, 0, 0, w, h, picture};
}

} // namespace

CIMVPostProcess::CIMVPostProcess(CameraMaker makeCamera) : m_makeCamera(std::move(makeCamera))
{
    // After this, m_makeCamera is never empty, so Open and GetLensCount can always make a camera.
    if (!m_makeCamera)
        m_makeCamera = [] { return std::make_unique<IMV_CameraInterface>(); };
    // These start values reach the library only when Open pushes the positions.
    m_parameter.Set(0, kStartCameraPosition, 1, 0.0f, std::bit_cast<float>(kStartTiltBits),
                    std::bit_cast<float>(kStartZoomBits));
}

CIMVPostProcess::~CIMVPostProcess() = default;

// View types 0 and 1 share library code 0; for example the quad view, type 2, becomes code 1.
int CIMVPostProcess::ViewTypeCode(int viewType)
{
    switch (viewType) {
    case 0:
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

bool CIMVPostProcess::Open()
{
    CScopedLock lock(m_lock);
    if (m_opened)
        return true;
    // Without a picture from SetVideoInfo there is nothing to describe to the library.
    if (m_inputPicture == nullptr)
        return false;
    m_camera.reset();
    m_outputPicture.clear();
    m_camera = m_makeCamera();
    // Three bytes per pixel, the RGB24 size that OutputSize reports; 1920x1080 gives 6,220,800
    // bytes.
    m_outputPicture.assign(static_cast<size_t>(m_width) * m_height * 3, 0);
    m_inputBuffer = BufferOf(m_width, m_height, m_inputPicture);
    m_outputBuffer = BufferOf(m_width, m_height, m_outputPicture.data());
    const int code = ViewTypeCode(m_parameter.viewType);
    // A view type outside the four leaves m_opened false, so the next Open builds the camera
    // again.
    if (code < 0)
        return false;
    const unsigned long format = m_rgbOutput ? IMV_FORMAT_RGB24 : IMV_FORMAT_I420;
    bool accepted = false;
    // Stops at the first call that returns 0; after kVideoParamTries refusals Open fails.
    for (int attempt = 0; attempt < kVideoParamTries && !accepted; ++attempt)
        accepted = m_camera->SetVideoParams(&m_inputBuffer, &m_outputBuffer, format, static_cast<unsigned long>(code),
                                            static_cast<unsigned long>(m_parameter.cameraPosition)) == 0;
    if (!accepted)
        return false;
    m_camera->SetLens(kLensModel);
    m_camera->SetZoomLimits(kMinZoom, kMaxZoom);
    // All four sub-views are placed whatever the view type. They are placed through local copies,
    // so the library's pointer arguments never write into m_parameter.
    for (int v = 0; v < 4; ++v) {
        float pan = m_parameter.pan[v], tilt = m_parameter.tilt[v], zoom = m_parameter.zoom[v];
        m_camera->SetPosition(&pan, &tilt, &zoom, 0, static_cast<unsigned long>(v + 1));
    }
    m_opened = true;
    return true;
}

bool CIMVPostProcess::Close()
{
    CScopedLock lock(m_lock);
    // After Close, UpdateView returns false until Open succeeds again.
    m_opened = false;
    m_camera.reset();
    m_outputPicture.clear();
    m_outputPicture.shrink_to_fit();
    return true;
}

bool CIMVPostProcess::SetVideoInfo(uint8_t* picture, int width, int height)
{
    m_inputPicture = picture;
    m_width = width;
    m_height = height;
    // The library reads the input record at every Update, so it follows the
    // picture the caller hands over now (the render thread's copy may move).
    CScopedLock lock(m_lock);
    // Only a picture of the described size replaces the pointer; a new size needs a new Open,
    // which builds the records anew.
    if (m_inputBuffer.width == static_cast<uint32_t>(width) && m_inputBuffer.height == static_cast<uint32_t>(height))
        m_inputBuffer.data = picture;
    return true;
}

size_t CIMVPostProcess::OutputSize() const
{
    if (m_rgbOutput)
        return static_cast<size_t>(m_width) * m_height * 3;
    return GetI420BufferSize(m_width, m_height);
}

bool CIMVPostProcess::UpdateView(uint8_t* destination, int length)
{
    const size_t size = OutputSize();
    // These checks run before the lock; the destination must take the whole output.
    if (destination == nullptr || length < 0 || static_cast<size_t>(length) < size || m_inputPicture == nullptr)
        return false;
    CScopedLock lock(m_lock);
    // A camera interface made only for the lens list has no pictures; and a
    // picture the library did not render is not handed on as if it had.
    if (!m_camera || !m_opened || m_outputPicture.size() < size || m_camera->Update() != 0)
        return false;
    std::memcpy(destination, m_outputPicture.data(), size);
    return true;
}

void CIMVPostProcess::LoadParameter(const FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    // The whole parameter is stored first. The setters then apply the mount, sub-view and view
    // type, each taking m_lock again while it is held.
    m_parameter = parameter;
    SetMountPosition(parameter.cameraPosition);
    SetCurrentSubView(parameter.view);
    SetViewType(parameter.viewType);
    // Only the quad view has four sub-views; every other type loads just sub-view 1.
    const int views = parameter.viewType == 2 ? 4 : 1;
    for (int v = 0; v < views; ++v)
        SetSubViewPosition(parameter.pan[v], parameter.tilt[v], parameter.zoom[v], v + 1);
}

std::string CIMVPostProcess::GetModeMenuText(int index)
{
    return MenuText(index, false);
}

std::string CIMVPostProcess::GetOriginMenuText(int index)
{
    return MenuText(index, true);
}

bool CIMVPostProcess::SetViewType(int viewType)
{
    CScopedLock lock(m_lock);
    const int code = ViewTypeCode(viewType);
    if (code < 0)
        return false;
    // The type is stored even when the camera refuses it. Type 0 stores, skips the library and
    // returns false.
    m_parameter.viewType = viewType;
    return viewType != 0 && m_camera && m_camera->SetViewType(static_cast<unsigned long>(code)) == 0;
}

bool CIMVPostProcess::SetMountPosition(int cameraPosition)
{
    CScopedLock lock(m_lock);
    // A negative or refused position leaves m_parameter unchanged.
    if (!m_camera || cameraPosition < 0 || m_camera->SetCameraPosition(static_cast<unsigned long>(cameraPosition)) != 0)
        return false;
    m_parameter.cameraPosition = cameraPosition;
    return true;
}

bool CIMVPostProcess::MoveSubView(float pan, float tilt, float zoom, int view, unsigned long mode)
{
    CScopedLock lock(m_lock);
    if (!m_camera || view < 1 || view > 4)
        return false;
    const auto v = static_cast<unsigned long>(view);
    // The mode word is 0 from SetSubViewPosition and 1 from ShiftSubView.
    if (m_camera->SetPosition(&pan, &tilt, &zoom, mode, v) != 0)
        return false;
    // m_parameter keeps the position the library reports back, not the requested one.
    m_camera->GetPosition(&m_parameter.pan[view - 1], &m_parameter.tilt[view - 1], &m_parameter.zoom[view - 1], v);
    m_parameter.view = view;
    return true;
}

bool CIMVPostProcess::SetSubViewPosition(float pan, float tilt, float zoom, int view)
{
    return MoveSubView(pan, tilt, zoom, view, 0);
}

bool CIMVPostProcess::ShiftSubView(float pan, float tilt, float zoom, int view)
{
    return MoveSubView(pan, tilt, zoom, view, 1);
}

bool CIMVPostProcess::SetCurrentSubView(int view)
{
    CScopedLock lock(m_lock);
    // No range check here; MoveSubView rejects sub-views outside 1..4.
    m_parameter.view = view;
    return true;
}

bool CIMVPostProcess::IsViewTypeSupported(int viewType, int)
{
    return viewType == 0 || viewType == 1 || viewType == 2 || viewType == 4;
}

bool CIMVPostProcess::IsSizeChanged(int width, int height)
{
    // A zero size means none seen yet, so the first picture never counts as a change; 1920 then
    // 1280 does.
    return (m_width != 0 && m_width != width) || (m_height != 0 && m_height != height);
}

bool CIMVPostProcess::IsReady()
{
    // A perimeter view needs a ceiling or ground mount.
    return !(m_parameter.viewType == 4 && m_parameter.cameraPosition == 0);
}

std::string CIMVPostProcess::GetLensName(int index)
{
    CScopedLock lock(m_lock);
    // An empty name comes back when there is no camera, the index is out of range, or the library
    // gives no name.
    if (!m_camera || index < 0 || static_cast<unsigned long>(index) >= m_camera->GetLensDescriptionCount())
        return {};
    const IMV_LensDescription* lenses = m_camera->GetLensDescription();
    return lenses && lenses[index].name ? lenses[index].name : "";
}

int CIMVPostProcess::GetLensCount()
{
    CScopedLock lock(m_lock);
    // A camera made here is not opened, so UpdateView keeps refusing until Open.
    if (!m_camera)
        m_camera = m_makeCamera();
    return static_cast<int>(m_camera->GetLensDescriptionCount());
}

void CIMVPostProcess::SetRgbOutput()
{
    CScopedLock lock(m_lock);
    m_rgbOutput = true;
}
