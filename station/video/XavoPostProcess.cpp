/*
 * Dewarps fisheye pictures through an engine taken from a library loaded by name at Open and
 * unloaded at Close. View type, mount position, sub-view positions and dewarp option are kept in
 * members whether or not an engine exists, and Open replays them to each new engine. Field of view
 * and lens geometry are only flagged when set and reach the engine at the start of the next
 * ProcessFrame. Public methods take one lock, and several call others that take it again.
 */
#include "station/video/XavoPostProcess.h"

#include <cmath>
#include <cstring>

#include "common/I420Picture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Only indexes 0, 1 and 4 have text, and any other index gets an empty string. Index 0 reads
// differently in the origin menu and the mode menu.
const char* MenuText(int index, bool origin)
{
    switch (index) {
    case 0:
        return origin ? "Origin" : "Back to Video";
    case 1:
        return "Rectilinear mode";
    case 4:
        return "Dual-view panorama mode";
    default:
        return "";
    }
}

// The first four values pass through unchanged and the fifth goes from radians to degrees, so pi/2
// becomes 90.
void ToDegrees(const float engine[5], float out[5])
{
    for (int i = 0; i < 4; ++i)
        out[i] = engine[i];
    out[4] = static_cast<float>(engine[4] * 180.0 / kPi);
}

} // namespace

CXavoPostProcess::CXavoPostProcess(std::string libraryName) : m_libraryName(std::move(libraryName))
{
    m_outline.count = FishEyeOutline::kPoints;
    // Both calls change nothing here: the field of view already equals the default, and the
    // all-0.5, zero-rotation geometry is ignored, so no flag is set.
    SetFieldOfView(kDefaultFieldOfView);
    SetLensGeometry(0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
}

CXavoPostProcess::~CXavoPostProcess()
{
    Close();
}

bool CXavoPostProcess::Open()
{
    CScopedLock lock(m_lock);
    // A second Open keeps the loaded library and engine.
    if (m_opened)
        return true;
    if (!m_library.Load(m_libraryName))
        return false;
    auto getCore = m_library.Entry<GetRuDodiVorCoreProc>("GetRuDodiVorCore");
    m_engine = getCore ? getCore() : nullptr;
    if (m_engine == nullptr) {
        m_library.Unload();
        return false;
    }
    m_engine->Init();
    // A new engine knows nothing of a calibration an earlier one was given.
    m_fieldOfViewChanged = m_fieldOfView != kDefaultFieldOfView;
    m_lensChanged = m_lensEverSet;
    // This runs while m_opened is still false.
    ApplyParameter(m_parameter);
    m_opened = true;
    // It must follow m_opened = true, because SetDewarpOption sends the option only to an opened
    // engine.
    SetDewarpOption(m_dewarpOption);
    return true;
}

bool CXavoPostProcess::Close()
{
    CScopedLock lock(m_lock);
    // The calibration members are kept, so the next Open flags them again; the stored parameters
    // are not kept.
    m_parameter.Set(0, 0, 1, 0.0f, 0.0f, 0.0f);
    m_lastWidth = 0;
    m_lastHeight = 0;
    m_opened = false;
    if (m_engine != nullptr) {
        m_engine->Uninit();
        // Looked up now: a library without the entry keeps its engine.
        if (auto remove = m_library.Entry<DeleteFishEyeCoreProc>("DeleteFishEyeCore"))
            remove(m_engine);
        m_engine = nullptr;
    }
    m_library.Unload();
    return true;
}

bool CXavoPostProcess::ProcessFrame(uint8_t* source, int width, int height, uint8_t* destination)
{
    CScopedLock lock(m_lock);
    if (source == nullptr || destination == nullptr || !IsPictureSizeAllowed(width, height) || !m_opened ||
        m_engine == nullptr)
        return false;
    uint8_t* target = destination;
    // RGB output takes three bytes per pixel, so 640x480 needs 921600 bytes; otherwise the I420
    // size is used.
    const size_t length = m_rgbOutput ? static_cast<size_t>(width) * height * 3 : GetI420BufferSize(width, height);
    if (source == destination) {
        // The comparison uses the previous frame's size, so the work buffer is reused while the
        // size stays the same and reallocated when it changes.
        if (width != m_lastWidth || height != m_lastHeight)
            m_work.clear();
        if (m_work.empty())
            m_work.assign(length, 0);
        target = m_work.data();
    }
    m_lastWidth = width;
    m_lastHeight = height;
    const DewarpPicture input{width, height, PictureFormat(), source, 0};
    const DewarpPicture output{width, height, PictureFormat(), target, 0};
    // Pending settings reach the engine before Process, so they apply to this picture.
    if (m_fieldOfViewChanged) {
        m_engine->SetFieldOfView(m_fieldOfView);
        m_fieldOfViewChanged = false;
    }
    if (m_lensChanged) {
        m_engine->SetLensGeometry(m_lens[0], m_lens[1], m_lens[2], m_lens[3], m_rotation);
        m_lensChanged = false;
    }
    const bool ok = m_engine->Process(&input, output) == 0;
    // The result is copied back even when Process failed.
    if (target != destination)
        std::memcpy(destination, target, length);
    // Only the view of the whole circle has an outline to hand out.
    if (m_parameter.viewType == 1)
        ComputeOutline(width, height);
    return ok;
}

void CXavoPostProcess::ComputeOutline(int width, int height)
{
    // Ten points per edge, going clockwise: top left to right, right edge downward, bottom right
    // to left, left edge upward. For width 1921 the step is 192, so the top points sit at x = 0 to
    // 1728. A point that fails to map keeps its earlier value.
    const int stepX = (width - 1) / 10, stepY = (height - 1) / 10;
    auto map = [&](int index, int x, int y) {
        float outX = 0.0f, outY = 0.0f;
        if (m_engine->MapPoint(static_cast<float>(x), static_cast<float>(y), &outX, &outY, 1)) {
            m_outline.points[index][0] = static_cast<int32_t>(outX);
            m_outline.points[index][1] = static_cast<int32_t>(outY);
        }
    };
    for (int k = 0; k < 10; ++k) {
        map(k, k * stepX, 0);
        map(10 + k, width - 1, k * stepY);
        map(20 + k, (9 - k) * stepX, height - 1);
        map(30 + k, 0, (9 - k) * stepY);
    }
}

void CXavoPostProcess::ReadPositions(FishEyeParameter& parameter)
{
    // This takes no lock itself; its callers already hold it.
    if (m_engine == nullptr)
        return;
    for (int v = 1; v <= 4; ++v) {
        float pan = 0.0f, tilt = 0.0f, zoom = 0.0f;
        if (m_engine->GetPosition(&pan, &tilt, &zoom, v)) {
            parameter.pan[v - 1] = pan;
            parameter.tilt[v - 1] = tilt;
            parameter.zoom[v - 1] = zoom;
        }
    }
}

// The copy gets the engine's current positions, which ShiftSubView can move away from the stored
// ones.
void CXavoPostProcess::SaveParameter(FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    parameter = m_parameter;
    ReadPositions(parameter);
}

void CXavoPostProcess::LoadParameter(const FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    // This only stores the parameters; they reach the engine through ApplyParameter or the next
    // Open.
    m_parameter = parameter;
}

std::string CXavoPostProcess::GetModeMenuText(int index)
{
    return MenuText(index, false);
}

std::string CXavoPostProcess::GetOriginMenuText(int index)
{
    return MenuText(index, true);
}

bool CXavoPostProcess::SetViewType(int viewType)
{
    CScopedLock lock(m_lock);
    // The type is stored even when it is rejected or when there is no engine to receive it.
    m_parameter.viewType = viewType;
    if (m_engine == nullptr)
        return true;
    switch (viewType) {
    case 0:
        return true;
    case 1:
        // Engine modes are numbered differently: view types 1, 2 and 4 become modes 0, 1 and 2.
        return m_engine->SetViewMode(0);
    case 2:
        return m_engine->SetViewMode(1);
    case 4:
        return m_engine->SetViewMode(2);
    default:
        return false;
    }
}

bool CXavoPostProcess::SetMountPosition(int cameraPosition)
{
    CScopedLock lock(m_lock);
    m_parameter.cameraPosition = cameraPosition;
    return m_engine == nullptr || m_engine->SetCameraPosition(cameraPosition);
}

bool CXavoPostProcess::SetSubViewPosition(float pan, float tilt, float zoom, int view)
{
    CScopedLock lock(m_lock);
    // Views 1 to 4 map to array slots 0 to 3.
    if (view < 1 || view > 4)
        return false;
    m_parameter.pan[view - 1] = pan;
    m_parameter.tilt[view - 1] = tilt;
    m_parameter.zoom[view - 1] = zoom;
    m_parameter.view = view;
    return m_engine == nullptr || m_engine->SetPosition(pan, tilt, zoom, view);
}

bool CXavoPostProcess::ShiftSubView(float pan, float tilt, float zoom, int view)
{
    CScopedLock lock(m_lock);
    if (view < 1 || view > 4)
        return false;
    // Without an engine nothing is moved or stored.
    if (m_engine == nullptr)
        return true;
    const bool moved = m_engine->MovePosition(pan, tilt, zoom, view);
    // Reading back keeps the stored positions equal to wherever the relative move left the engine.
    ReadPositions(m_parameter);
    return moved;
}

bool CXavoPostProcess::SetCurrentSubView(int view)
{
    CScopedLock lock(m_lock);
    // This has no range check and makes no engine call.
    m_parameter.view = view;
    return true;
}

bool CXavoPostProcess::IsViewTypeSupported(int viewType, int cameraPosition)
{
    return viewType != 3 && cameraPosition >= 0 && cameraPosition <= 2;
}

void CXavoPostProcess::SetLensCalibration(float fieldOfView, float a, float b, float c, float d, float rotation)
{
    CScopedLock lock(m_lock);
    // A non-finite value falls back to 180, and a finite one is truncated, so 190.7 becomes 190.
    SetFieldOfView(std::isfinite(fieldOfView) ? static_cast<int>(fieldOfView) : kDefaultFieldOfView);
    SetLensGeometry(a, b, c, d, rotation);
}

void CXavoPostProcess::SetDewarpOption(int value)
{
    CScopedLock lock(m_lock);
    m_dewarpOption = value;
    // Only option value 1 enables it; the value is stored so Open can send it again.
    if (m_opened && m_engine != nullptr)
        m_engine->SetOption(value == 1);
}

bool CXavoPostProcess::GetLensGeometry(float values[5])
{
    CScopedLock lock(m_lock);
    float engine[5] = {};
    if (values == nullptr || !m_opened || m_engine == nullptr || !m_engine->GetLensGeometry(engine))
        return false;
    ToDegrees(engine, values);
    return true;
}

bool CXavoPostProcess::IsSizeChanged(int width, int height)
{
    // A zero size means no frame since construction or Close, so nothing counts as changed; after
    // 640x480, a query for 800x480 returns true.
    return (m_lastWidth != 0 && m_lastWidth != width) || (m_lastHeight != 0 && m_lastHeight != height);
}

bool CXavoPostProcess::IsReady()
{
    // Only view type 4 with camera position 0 reports not ready.
    return !(m_parameter.viewType == 4 && m_parameter.cameraPosition == 0);
}

void CXavoPostProcess::SetRgbOutput()
{
    CScopedLock lock(m_lock);
    // Nothing turns this off; it changes both the picture format and the buffer length.
    m_rgbOutput = true;
}

bool CXavoPostProcess::GetOutlinePoints(FishEyeOutline& outline, int& width, int& height)
{
    CScopedLock lock(m_lock);
    if (m_parameter.viewType != 1)
        return false;
    // The outline and size come from the last frame processed in view type 1.
    outline = m_outline;
    width = m_lastWidth;
    height = m_lastHeight;
    return true;
}

void CXavoPostProcess::ApplyParameter(const FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    // Each setter below stores its field again and sends it to the engine; positions go to all
    // four views.
    m_parameter = parameter;
    SetViewType(parameter.viewType);
    SetCurrentSubView(parameter.view);
    SetMountPosition(parameter.cameraPosition);
    if (m_engine == nullptr)
        return;
    for (int v = 1; v <= 4; ++v)
        m_engine->SetPosition(parameter.pan[v - 1], parameter.tilt[v - 1], parameter.zoom[v - 1], v);
}

void CXavoPostProcess::SetLensGeometry(float a, float b, float c, float d, float rotationDegrees)
{
    CScopedLock lock(m_lock);
    // Values equal to the defaults are ignored, so earlier stored values stay in place.
    if (a == 0.5f && b == 0.5f && c == 0.5f && d == 0.5f && rotationDegrees == 0.0f)
        return;
    m_lens[0] = a;
    m_lens[1] = b;
    m_lens[2] = c;
    m_lens[3] = d;
    // 90 degrees is stored as about 1.5708 radians.
    m_rotation = static_cast<float>(rotationDegrees * kPi / 180.0);
    m_lensChanged = true;
    m_lensEverSet = true;
}

bool CXavoPostProcess::DetectLensGeometry(const uint8_t* picture, int width, int height, float values[5])
{
    CScopedLock lock(m_lock);
    if (picture == nullptr || values == nullptr || width <= 0 || height <= 0 || !m_opened || m_engine == nullptr)
        return false;
    const DewarpPicture source{width, height, PictureFormat(), const_cast<uint8_t*>(picture), 0};
    float engine[5] = {};
    // The detected values are returned but not stored; SetLensGeometry must be called to apply
    // them.
    if (!m_engine->DetectLensGeometry(&source, engine))
        return false;
    ToDegrees(engine, values);
    return true;
}

void CXavoPostProcess::SetFieldOfView(int fieldOfView)
{
    CScopedLock lock(m_lock);
    // An unchanged value sets no flag, so the engine is not called again.
    if (fieldOfView == m_fieldOfView)
        return;
    m_fieldOfView = fieldOfView;
    m_fieldOfViewChanged = true;
}
