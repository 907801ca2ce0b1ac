/*
 * Dewarps fisheye pictures through a library reached by an entry-point table of four functions:
 * initial, setOption, oneFrame and release. SetVideoInfo records the input picture and size in the
 * option. Open starts a handle and derives the output size, centre, radius and region from that
 * input size. UpdateView hands the whole option over, renders one frame into the dewarper's own
 * picture and copies it out. The view type picks the library mode, and the setters turn float
 * positions into saturated integer words; m_parameter is refreshed from those words. m_lock guards
 * one dewarper, and the file-wide lock serialises frames across all of them.
 */
#include "station/video/KorvelProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Every Korvel dewarper's frames go through this one lock: the library's
// frame functions are not known to be safe across handles.
std::mutex g_fisheyeswLock;

// Positions come from XAMX commands as floats; they become integer words by
// truncation, saturated at the ends of the word's range.
int32_t Truncate(float value)
{
    // NaN becomes 0, 3.9 becomes 3 and -2.5 becomes -2, while 3e10 stays at INT32_MAX.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Sums of saturated words, kept within the word.
int32_t Add(int64_t a, int64_t b)
{
    // The sum is taken in 64 bits, so INT32_MAX plus 10 stays INT32_MAX instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The library modes that SetViewType selects for view types 1, 3 and 4.
constexpr int kModeRectilinear = 0;
constexpr int kModePanorama = 1;
constexpr int kModeDualPanorama = 2;

} // namespace

CKorvelProcess::CKorvelProcess(FisheyeswEntryPoints entryPoints) : m_library(entryPoints)
{
    // Zoom starts at kMinZoom rather than 0.
    ClearOption();
}

CKorvelProcess::~CKorvelProcess()
{
    // Close releases any library handle still held.
    Close();
}

void CKorvelProcess::ClearOption()
{
    // Value-initialising zeroes the input size and picture too, so after Close, SetVideoInfo must
    // come again before Open.
    m_option = FisheyeOption{};
    m_option.zoom = kMinZoom;
}

FisheyeOption CKorvelProcess::Option()
{
    CScopedLock lock(m_lock);
    return m_option;
}

bool CKorvelProcess::Open()
{
    CScopedLock lock(m_lock);
    if (m_opened)
        return true;
    // When the library cannot start, the option is left untouched and the dewarper stays closed.
    if (m_library.initial(&m_handle, kFisheyeVersion) != 0)
        return false;
    const int32_t w = m_option.inputWidth, h = m_option.inputHeight;
    const int32_t format = m_rgbOutput ? kFisheyeFormatRgb24 : kFisheyeFormatI420;
    m_option.inputFormat = format;
    m_option.outputFormat = format;
    m_option.outputWidth = w;
    m_option.outputHeight = h;
    m_option.outputStride = w;
    // The centre is at half size and the radius is half the height; 1920x1080 gives centre (960,
    // 540) and radius 540.
    m_option.centreX = w >> 1;
    m_option.centreY = h >> 1;
    m_option.radius = h >> 1;
    m_option.regionLeft = 0;
    m_option.regionTop = 0;
    m_option.regionWidth = w;
    m_option.regionHeight = h;
    // Three bytes per pixel, with negative sizes counted as 0.
    m_outputPicture.assign(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 3, 0);
    m_opened = true;
    return true;
}

bool CKorvelProcess::Close()
{
    CScopedLock lock(m_lock);
    m_parameter.Set(0, 0, 1, 0.0f, 0.0f, 0.0f);
    ClearOption();
    m_opened = false;
    m_outputPicture.clear();
    m_outputPicture.shrink_to_fit();
    if (m_handle != nullptr) {
        m_library.release(&m_handle);
        m_handle = nullptr;
    }
    return true;
}

bool CKorvelProcess::SetVideoInfo(uint8_t* picture, int width, int height)
{
    CScopedLock lock(m_lock);
    m_option.inputWidth = width;
    m_option.inputHeight = height;
    // The stride equals the width, so rows are tightly packed. The picture is not copied, and the
    // caller keeps it alive for the frame.
    m_option.inputStride = width;
    m_option.inputPicture = picture;
    return true;
}

bool CKorvelProcess::UpdateView(uint8_t* destination, int length)
{
    // The size comes from the output dimensions set by Open, and length may not exceed it.
    const int64_t size = static_cast<int64_t>(m_option.outputWidth) * m_option.outputHeight * 3;
    if (length < 0 || length > size || destination == nullptr)
        return false;
    CScopedLock lock(m_lock);
    // The instance lock is always taken before the library lock.
    std::lock_guard library(g_fisheyeswLock);
    if (m_handle == nullptr || m_outputPicture.size() < static_cast<size_t>(length))
        return false;
    m_option.outputPicture = m_outputPicture.data();
    m_option.changeMask |= kChangeAll;
    if (m_library.setOption(m_handle, &m_option) != 0 || m_library.oneFrame(m_handle) != 0)
        return false; // the change mask stays set: the next frame hands every option over again
    std::memcpy(destination, m_outputPicture.data(), static_cast<size_t>(length));
    // Between frames the option holds no output pointer and no pending changes.
    m_option.outputPicture = nullptr;
    m_option.changeMask = 0;
    return true;
}

bool CKorvelProcess::RotatedView() const
{
    // Rectilinear views on mounts 1 and 2 move by rotation instead of pan; StoreWords and
    // RefreshPositions both follow this.
    return m_option.mode == kModeRectilinear && (m_option.mount == 1 || m_option.mount == 2);
}

void CKorvelProcess::RefreshPositions(FishEyeParameter& parameter) const
{
    // Slot 0 carries pan, tilt and zoom. pan[1] carries the rotation, and tilt[1] carries the
    // panorama rotation.
    parameter.pan[0] = static_cast<float>(m_option.pan);
    parameter.tilt[0] = static_cast<float>(m_option.tilt);
    parameter.zoom[0] = static_cast<float>(m_option.zoom);
    if (RotatedView())
        parameter.pan[1] = static_cast<float>(m_option.rotation);
    if (m_option.mode == kModePanorama || m_option.mode == kModeDualPanorama)
        parameter.tilt[1] = static_cast<float>(m_option.panoramaRotation);
}

void CKorvelProcess::SaveParameter(FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    parameter = m_parameter;
    RefreshPositions(parameter);
}

void CKorvelProcess::LoadParameter(const FishEyeParameter& parameter)
{
    CScopedLock lock(m_lock);
    m_parameter = parameter;
    // Mount and mode are set before the positions, so RotatedView and the mode check below see the
    // loaded values.
    SetMountPosition(parameter.cameraPosition);
    SetCurrentSubView(parameter.view);
    SetViewType(parameter.viewType);
    m_option.pan = Truncate(parameter.pan[0]);
    m_option.tilt = Truncate(parameter.tilt[0]);
    m_option.zoom = static_cast<uint32_t>(Truncate(parameter.zoom[0]));
    if (RotatedView())
        m_option.rotation = Truncate(parameter.pan[1]);
    if (m_option.mode == kModePanorama || m_option.mode == kModeDualPanorama)
        m_option.panoramaRotation = Truncate(parameter.tilt[1]);
}

std::string CKorvelProcess::GetModeMenuText(int index)
{
    switch (index) {
    case -1:
        return "Origin";
    case 0:
        return "Back to Video";
    case 1:
        return "Rectilinear mode";
    case 3:
        return "Full-view panorama mode";
    case 4:
        return "Dual-view panorama mode";
    default:
        return "";
    }
}

bool CKorvelProcess::SetViewType(int viewType)
{
    CScopedLock lock(m_lock);
    m_parameter.viewType = viewType;
    // Type 0 keeps the previous mode. Any unsupported type still ends up in m_parameter.viewType
    // while returning false.
    switch (viewType) {
    case 0:
        return true;
    case 1:
        m_option.mode = kModeRectilinear;
        return true;
    case 3:
        m_option.mode = kModePanorama;
        return true;
    case 4:
        m_option.mode = kModeDualPanorama;
        return true;
    default:
        return false;
    }
}

bool CKorvelProcess::SetMountPosition(int cameraPosition)
{
    CScopedLock lock(m_lock);
    m_parameter.cameraPosition = cameraPosition;
    // No range check: any number becomes the mount word.
    m_option.mount = cameraPosition;
    return true;
}

void CKorvelProcess::StoreWords(int pan, int tilt, int zoom, bool shift)
{
    if (m_option.mode == kModePanorama || m_option.mode == kModeDualPanorama) {
        // A shift moves in tenfold steps. From 350, a shift of 3 gives 380 % 360 = 20, and setting
        // 400 gives 40.
        m_option.panoramaRotation = (shift ? Add(int64_t{pan} * 10, m_option.panoramaRotation) : pan) % 360;
        return;
    }
    // Pan applies only on mount 0; on any mount other than 0, 1 and 2 the pan word is ignored.
    if (m_option.mount == 0)
        m_option.pan = std::clamp(shift ? Add(m_option.pan, pan) : pan, -kPanLimit, kPanLimit);
    else if (m_option.mount == 1 || m_option.mount == 2)
        m_option.rotation = (shift ? Add(int64_t{pan} * 10, m_option.rotation) : pan) % 360;
    m_option.tilt = std::clamp(shift ? Add(m_option.tilt, tilt) : tilt, -kTiltLimit, kTiltLimit);
    // A shift subtracts ten times the step: zoom 100 with step 2 becomes 80, clamped to
    // kMinZoom..kMaxZoom.
    const int64_t newZoom = shift ? int64_t{m_option.zoom} - int64_t{zoom} * 10 : int64_t{zoom};
    m_option.zoom = static_cast<uint32_t>(std::clamp<int64_t>(newZoom, kMinZoom, kMaxZoom));
}

bool CKorvelProcess::SetSubViewPosition(float pan, float tilt, float zoom, int view)
{
    CScopedLock lock(m_lock);
    // Only sub-view 1 exists, so any other sub-view is refused.
    if (view != 1)
        return false;
    StoreWords(Truncate(pan), Truncate(tilt), Truncate(zoom), false);
    RefreshPositions(m_parameter);
    return true;
}

bool CKorvelProcess::ShiftSubView(float pan, float tilt, float zoom, int view)
{
    CScopedLock lock(m_lock);
    if (view != 1)
        return false;
    StoreWords(Truncate(pan), Truncate(tilt), Truncate(zoom), true);
    RefreshPositions(m_parameter);
    return true;
}

bool CKorvelProcess::SetCurrentSubView(int)
{
    CScopedLock lock(m_lock);
    // Whatever sub-view is asked for, the parameter keeps 1.
    m_parameter.view = 1;
    return true;
}

bool CKorvelProcess::IsViewTypeSupported(int viewType, int cameraPosition)
{
    // The dual panorama needs a camera position other than 0.
    return viewType == 0 || viewType == 1 || viewType == 3 || (viewType == 4 && cameraPosition != 0);
}

bool CKorvelProcess::IsSizeChanged(int width, int height)
{
    return (m_option.inputWidth != 0 && m_option.inputWidth != width) ||
           (m_option.inputHeight != 0 && m_option.inputHeight != height);
}

bool CKorvelProcess::IsReady()
{
    // The panorama, type 3, with camera position 0 is not ready; every other pair is.
    return !(m_parameter.viewType == 3 && m_parameter.cameraPosition == 0);
}

void CKorvelProcess::SetRgbOutput()
{
    CScopedLock lock(m_lock);
    m_rgbOutput = true;
}
