/*
 * Maps every output pixel of a view to a point in an equidistant fisheye picture and samples it
 * there. Render asks BuildMaps for per-plane lookup maps, rebuilt only after a setter called
 * Invalidate or when size or format changes. PrepareFrames works out each view's rotation and
 * half-angle tangents once. BuildPlane then runs Direction (pixel to lens-frame ray) and Project
 * (ray to picture point) for each pixel and stores an offset with bilinear weights. MapPoint runs
 * the same two steps for one point, V360Filter restates the geometry as an ffmpeg chain, and
 * DetectLens finds the circle from brightness.
 */
#include "outside/dewarp/DewarpEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace dewarp {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Sample positions are continuous picture coordinates in which pixel i spans
// [i, i + 1); its value sits at i + 0.5.
constexpr double kPixelCentre = 0.5;

using Matrix = double[3][3];

// Works through a temporary, so out may be the same array as a or b, which MatrixOf relies on when
// it multiplies into m twice.
void Multiply(const Matrix a, const Matrix b, Matrix out)
{
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(out, r, sizeof(r));
}

// The three rotations take degrees and are right-handed about their axis; with y down, RotationZ
// turns x towards y, clockwise on the picture.
void RotationX(double degrees, Matrix m)
{
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    std::memcpy(m, r, sizeof(r));
}

void RotationY(double degrees, Matrix m)
{
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::memcpy(m, r, sizeof(r));
}

void RotationZ(double degrees, Matrix m)
{
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const Matrix r = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    std::memcpy(m, r, sizeof(r));
}

// A view's turn as v360 states it: yaw about y, pitch about x, roll about z,
// applied in the order "ypr" (yaw outermost) or "rpy" (roll outermost).
struct Turn {
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    bool rollFirst = false; // "rpy"
};

// Builds yaw·pitch·roll for "ypr" and roll·pitch·yaw for "rpy"; the leftmost factor is the
// outermost turn, applied last to a view-frame vector.
void MatrixOf(const Turn& turn, Matrix m)
{
    Matrix y, p, r;
    RotationY(turn.yaw, y);
    RotationX(turn.pitch, p);
    RotationZ(turn.roll, r);
    if (turn.rollFirst) {
        Multiply(r, p, m);
        Multiply(m, y, m);
    } else {
        Multiply(y, p, m);
        Multiply(m, r, m);
    }
}

// The turn of a PTZ view. A wall camera's view turns about the vertical and
// then tilts; a ceiling or ground camera's view first leaves the axis by
// 90 - tilt towards the top of the picture and then turns about the axis.
Turn PtzTurn(Mount mount, const ViewPosition& view)
{
    switch (mount) {
    case Mount::Ceiling:
        // Tilt 90 gives pitch 0, so the view looks straight along the lens axis; tilt 0 gives
        // pitch 90, the horizon. Pan becomes the roll about the axis, and the ground mount mirrors
        // both signs.
        return {0.0, 90.0 - view.tilt, view.pan, true};
    case Mount::Ground:
        return {0.0, view.tilt - 90.0, -view.pan, true};
    case Mount::Wall:
    default:
        return {view.pan, view.tilt, 0.0, false};
    }
}

// The turn of a panorama: its azimuth is centred on the pan of view 1; on a
// ceiling (ground) the world's down (up) is the lens axis.
Turn PanoramaTurn(Mount mount, double pan)
{
    switch (mount) {
    case Mount::Ceiling:
        // Pitch 90 turns elevation 90, the bottom row on a ceiling, onto the lens axis and
        // elevation 0 onto the directions 90 degrees off it.
        return {pan, 90.0, 0.0, true};
    case Mount::Ground:
        return {pan, -90.0, 0.0, true};
    case Mount::Wall:
    default:
        return {pan, 0.0, 0.0, false};
    }
}

// What a panorama covers on each mount: azimuth degrees across the picture,
// elevation (positive down) from its top row to its bottom row.
struct PanoramaSpan {
    double azimuth;
    double top;
    double height;
};

// Ceiling rows run from the horizon (0) down to the axis (90), ground rows from the axis (-90) to
// the horizon, and a wall panorama covers 45 degrees either side of the axis.
PanoramaSpan SpanOf(Mount mount)
{
    switch (mount) {
    case Mount::Ceiling:
        return {360.0, 0.0, 90.0};
    case Mount::Ground:
        return {360.0, -90.0, 90.0};
    case Mount::Wall:
    default:
        return {180.0, -45.0, 90.0};
    }
}

double VerticalFov(double horizontalFov, int width, int height)
{
    // Keeps pixels square: the vertical half-angle tangent is the horizontal one scaled by height
    // / width. At 90 degrees on 1920 x 1080 that is 2 x atan(0.5625), about 58.7 degrees.
    return 2.0 * std::atan(std::tan(horizontalFov * kDegree / 2.0) * height / width) / kDegree;
}

uint8_t BlackOf(int plane, PixelFormat format)
{
    return format == PixelFormat::I420 ? (plane == 0 ? 16 : 128) : 0;
}

std::string Number(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(10);
    // The classic locale keeps the decimal point a dot whatever the process locale; values within
    // 1e-12 of zero print as 0 rather than in exponent form or as -0.
    out << (std::fabs(value) < 1e-12 ? 0.0 : value);
    return out.str();
}

} // namespace

bool IsSideAllowed(int64_t side)
{
    return side >= kMinSide && side <= kMaxSide;
}

size_t PictureBytes(int width, int height, PixelFormat format)
{
    if (!IsSideAllowed(width) || !IsSideAllowed(height))
        return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (format == PixelFormat::Rgb24)
        return w * h * 3;
    // I420 counts luma plus two rounded-up chroma planes: 5 x 5 gives 25 + 3 x 3 x 2 = 43 bytes.
    return w * h + ((w + 1) / 2) * ((h + 1) / 2) * 2;
}

Engine::Engine()
{
    for (ViewPosition& view : m_views)
        view = ViewPosition{};
}

void Engine::SetLens(const LensCircle& lens)
{
    const LensCircle& o = m_lens;
    // Exact comparison: an identical circle keeps the maps, and a change in any field forces a
    // rebuild.
    if (lens.centreX == o.centreX && lens.centreY == o.centreY && lens.radiusX == o.radiusX &&
        lens.radiusY == o.radiusY && lens.rotation == o.rotation && lens.fieldOfView == o.fieldOfView)
        return;
    m_lens = lens;
    Invalidate();
}

bool Engine::SetMount(int mount)
{
    if (mount < 0 || mount > 2)
        return false;
    if (static_cast<Mount>(mount) == m_mount)
        return true;
    m_mount = static_cast<Mount>(mount);
    // Tilt limits differ between mounts.
    for (ViewPosition& view : m_views)
        ClampPosition(view);
    Invalidate();
    return true;
}

void Engine::SetMode(ViewMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Invalidate();
}

bool Engine::SetFovLimits(double minFov, double maxFov)
{
    // Written as a negation so a NaN in either limit is refused too; each limit is then clamped on
    // its own.
    if (!(minFov <= maxFov))
        return false;
    m_minFov = std::clamp(minFov, kMinViewFov, kMaxViewFov);
    m_maxFov = std::clamp(maxFov, kMinViewFov, kMaxViewFov);
    for (ViewPosition& view : m_views)
        ClampPosition(view);
    Invalidate();
    return true;
}

void Engine::ClampPosition(ViewPosition& position) const
{
    // Non-finite values fall back to the defaults first, since remainder and clamp would carry a
    // NaN through.
    if (!std::isfinite(position.pan))
        position.pan = 0.0;
    if (!std::isfinite(position.tilt))
        position.tilt = 0.0;
    if (!std::isfinite(position.fov))
        position.fov = 90.0;
    // remainder can land on exactly -180 or 180; -180 is folded to 180 so one direction has one
    // value. 540 gives -180 and so 180; 190 gives -170.
    position.pan = std::remainder(position.pan, 360.0);
    if (position.pan == -180.0)
        position.pan = 180.0;
    // A wall view may look below the horizontal; ceiling and ground tilt stops at the horizon (0).
    const double lowestTilt = m_mount == Mount::Wall ? -90.0 : 0.0;
    position.tilt = std::clamp(position.tilt, lowestTilt, 90.0);
    position.fov = std::clamp(position.fov, m_minFov, m_maxFov);
}

bool Engine::SetPosition(int view, ViewPosition position, ViewPosition* settled)
{
    if (view < 1 || view > kViews)
        return false;
    ClampPosition(position);
    ViewPosition& kept = m_views[view - 1];
    // settled is filled even when nothing changes, so callers always see the clamped position.
    if (settled)
        *settled = position;
    // Comparing after clamping means an out-of-range ask that settles on the kept position does
    // not rebuild the maps.
    if (position.pan == kept.pan && position.tilt == kept.tilt && position.fov == kept.fov)
        return true;
    kept = position;
    Invalidate();
    return true;
}

bool Engine::GetPosition(int view, ViewPosition& position) const
{
    if (view < 1 || view > kViews)
        return false;
    position = m_views[view - 1];
    return true;
}

void Engine::SetBilinear(bool bilinear)
{
    // Nearest and bilinear taps differ, so a switch must rebuild the maps.
    if (bilinear != m_bilinear)
        Invalidate();
    m_bilinear = bilinear;
}

Engine::Frames Engine::PrepareFrames(int pictureWidth, int pictureHeight) const
{
    Frames frames{};
    frames.pictureWidth = pictureWidth;
    frames.pictureHeight = pictureHeight;
    Matrix lensTurn;
    // The lens rotation is stored in radians and RotationZ takes degrees, hence the division by
    // kDegree.
    RotationZ(m_lens.rotation / kDegree, lensTurn);
    const bool panorama = m_mode == ViewMode::Panorama || m_mode == ViewMode::DualPanorama;
    for (int v = 0; v < kViews; ++v) {
        ViewFrame& frame = frames.views[v];
        const ViewPosition& position = m_views[v];
        // Panoramas ignore each view's own position: every slot gets the turn from view 1's pan,
        // and Direction reads only views[0] in those modes.
        MatrixOf(panorama ? PanoramaTurn(m_mount, m_views[0].pan) : PtzTurn(m_mount, position), frame.turn);
        // Prepending the lens turn carries view-frame rays into the picture's lens frame, so
        // Project needs no rotation of its own.
        Multiply(lensTurn, frame.turn, frame.turn);
        frame.tanX = std::tan(position.fov * kDegree / 2.0);
        frame.tanY = std::tan(VerticalFov(position.fov, pictureWidth, pictureHeight) * kDegree / 2.0);
    }
    return frames;
}

void Engine::Direction(double x, double y, int planeWidth, int planeHeight, const Frames& frames,
                       double dir[3]) const
{
    double camera[3];
    const ViewFrame* frame = &frames.views[0];
    if (m_mode == ViewMode::Ptz || m_mode == ViewMode::Quad) {
        // Quad splits at integer halves: with a width of 9 the left views get 4 columns and the
        // right 5, and each cell maps its own area onto -1..1.
        double left = 0.0, top = 0.0, width = planeWidth, height = planeHeight;
        if (m_mode == ViewMode::Quad) {
            const int splitX = planeWidth / 2, splitY = planeHeight / 2;
            const bool right = x >= splitX, bottom = y >= splitY;
            frame = &frames.views[(bottom ? 2 : 0) + (right ? 1 : 0)];
            left = right ? splitX : 0;
            top = bottom ? splitY : 0;
            width = right ? planeWidth - splitX : splitX;
            height = bottom ? planeHeight - splitY : splitY;
        }
        // A pinhole ray at depth 1: a cell's left edge gives -tanX, its right edge +tanX.
        camera[0] = (2.0 * (x - left) / width - 1.0) * frame->tanX;
        camera[1] = (2.0 * (y - top) / height - 1.0) * frame->tanY;
        camera[2] = 1.0;
    } else {
        const PanoramaSpan span = SpanOf(m_mount);
        double azimuth, elevation;
        if (m_mode == ViewMode::Panorama) {
            // Azimuth runs linearly and centred across the columns: on a ceiling x = 0 is -180
            // degrees and the right edge +180; rows go down from span.top by span.height.
            azimuth = -span.azimuth / 2.0 + span.azimuth * x / planeWidth;
            elevation = span.top + span.height * y / planeHeight;
        } else {
            // The top strip holds the first half of the azimuth span and the bottom strip the
            // second; the strip height is kept at least 1 so the division below never hits zero.
            const int stripHeight = std::max(1, planeHeight / 2);
            const int strip = y >= stripHeight ? 1 : 0;
            azimuth = -span.azimuth / 2.0 + strip * span.azimuth / 2.0 + span.azimuth / 2.0 * x / planeWidth;
            elevation = span.top + span.height * (y - strip * stripHeight) / stripHeight;
        }
        const double phi = azimuth * kDegree, theta = elevation * kDegree;
        // A unit vector with y down: elevation 0 and azimuth 0 give (0, 0, 1), the view's forward
        // axis.
        camera[0] = std::cos(theta) * std::sin(phi);
        camera[1] = std::sin(theta);
        camera[2] = std::cos(theta) * std::cos(phi);
    }
    for (int i = 0; i < 3; ++i)
        dir[i] = frame->turn[i][0] * camera[0] + frame->turn[i][1] * camera[1] + frame->turn[i][2] * camera[2];
}

bool Engine::Project(const double dir[3], int planeWidth, int planeHeight, double& px, double& py) const
{
    // theta is the ray's angle from the lens axis; atan2 puts rays behind the lens above 90
    // degrees, so a 180-degree lens rejects them.
    const double side = std::hypot(dir[0], dir[1]);
    const double theta = std::atan2(side, dir[2]);
    const double half = m_lens.fieldOfView * kDegree / 2.0;
    if (!(half > 0.0) || theta > half + 1e-9)
        return false;
    // Equidistant model: the radius grows linearly with the angle. With a 180-degree lens, a ray
    // 45 degrees off the axis lands half-way to the rim, r = 0.5.
    const double r = theta / half;
    // A ray exactly on the axis has no direction in the picture plane and maps to the circle's
    // centre.
    const double ux = side > 0.0 ? dir[0] / side : 0.0;
    const double uy = side > 0.0 ? dir[1] / side : 0.0;
    // The circle is given in fractions, so scaling by the plane's own size serves the luma plane
    // and the half-size chroma planes alike.
    px = (m_lens.centreX + m_lens.radiusX * r * ux) * planeWidth;
    py = (m_lens.centreY + m_lens.radiusY * r * uy) * planeHeight;
    return std::isfinite(px) && std::isfinite(py);
}

void Engine::BuildPlane(PlaneMap& map, int planeWidth, int planeHeight, const Frames& frames) const
{
    map.width = planeWidth;
    map.height = planeHeight;
    // Every tap starts as outside (-1); pixels whose rays miss the lens keep it and render black.
    map.taps.assign(static_cast<size_t>(planeWidth) * planeHeight, Tap{-1, 0, 0});
    for (int y = 0; y < planeHeight; ++y) {
        for (int x = 0; x < planeWidth; ++x) {
            double dir[3], px, py;
            Direction(x + kPixelCentre, y + kPixelCentre, planeWidth, planeHeight, frames, dir);
            if (!Project(dir, planeWidth, planeHeight, px, py))
                continue;
            // Moves from continuous to pixel-index coordinates and holds the sample inside the
            // plane, so positions just past the edge read the edge pixel.
            const double sx = std::clamp(px - kPixelCentre, 0.0, planeWidth - 1.0);
            const double sy = std::clamp(py - kPixelCentre, 0.0, planeHeight - 1.0);
            Tap& tap = map.taps[static_cast<size_t>(y) * planeWidth + x];
            if (!m_bilinear) {
                // Nearest sampling stores the rounded position; fx and fy stay 0 and are not read.
                tap.offset = static_cast<int32_t>(std::lround(sy)) * planeWidth + static_cast<int32_t>(std::lround(sx));
                continue;
            }
            // The 2 x 2 neighbourhood stays inside the plane: at the last
            // column or row the weight moves wholly to the far pixel.
            const int x0 = std::min(static_cast<int>(sx), planeWidth - 2);
            const int y0 = std::min(static_cast<int>(sy), planeHeight - 2);
            tap.offset = y0 * planeWidth + x0;
            // Weights are in 1/256 steps, 0 to 256 inclusive: at sx = 7.0 on an 8-wide plane, x0
            // is 6 and fx is 256.
            tap.fx = static_cast<uint16_t>(std::lround((sx - x0) * 256.0));
            tap.fy = static_cast<uint16_t>(std::lround((sy - y0) * 256.0));
        }
    }
}

void Engine::BuildMaps(int width, int height, PixelFormat format)
{
    if (m_mapsValid && width == m_mapWidth && height == m_mapHeight && format == m_mapFormat)
        return;
    const Frames frames = PrepareFrames(width, height);
    BuildPlane(m_luma, width, height, frames);
    // Both chroma planes share one map because they have the same size and geometry; RGB has no
    // chroma map.
    if (format == PixelFormat::I420)
        BuildPlane(m_chroma, (width + 1) / 2, (height + 1) / 2, frames);
    else
        m_chroma = PlaneMap{};
    m_mapWidth = width;
    m_mapHeight = height;
    m_mapFormat = format;
    m_mapsValid = true;
    ++m_mapBuilds;
}

bool Engine::Render(const uint8_t* source, int width, int height, PixelFormat format, uint8_t* destination)
{
    // PictureBytes doubles as the size check, answering 0 for a side outside kMinSide..kMaxSide.
    if (source == nullptr || destination == nullptr || PictureBytes(width, height, format) == 0)
        return false;
    BuildMaps(width, height, format);
    struct Plane {
        const PlaneMap* map;
        size_t offset;
        int channels;
        uint8_t black;
    };
    std::vector<Plane> planes;
    if (format == PixelFormat::Rgb24) {
        // RGB is one interleaved plane of three channels sampled with the luma map, so each tap
        // offset is scaled by 3.
        planes.push_back({&m_luma, 0, 3, BlackOf(0, format)});
    } else {
        const size_t luma = static_cast<size_t>(width) * height;
        const size_t chroma = static_cast<size_t>(m_chroma.width) * m_chroma.height;
        planes.push_back({&m_luma, 0, 1, BlackOf(0, format)});
        // In I420 the chroma planes follow the luma, U at luma and V at luma + chroma, both
        // through the same map with neutral 128.
        planes.push_back({&m_chroma, luma, 1, BlackOf(1, format)});
        planes.push_back({&m_chroma, luma + chroma, 1, BlackOf(2, format)});
    }
    for (const Plane& plane : planes) {
        const uint8_t* in = source + plane.offset;
        uint8_t* out = destination + plane.offset;
        const int channels = plane.channels;
        // The byte step to the next row, used for the lower pair of the bilinear 2 x 2.
        const size_t stride = static_cast<size_t>(plane.map->width) * channels;
        const size_t count = plane.map->taps.size();
        for (size_t i = 0; i < count; ++i) {
            const Tap& tap = plane.map->taps[i];
            uint8_t* pixel = out + i * channels;
            if (tap.offset < 0) {
                std::memset(pixel, plane.black, static_cast<size_t>(channels));
                continue;
            }
            const uint8_t* p = in + static_cast<size_t>(tap.offset) * channels;
            if (!m_bilinear) {
                std::memcpy(pixel, p, static_cast<size_t>(channels));
                continue;
            }
            const uint32_t fx = tap.fx, fy = tap.fy;
            for (int c = 0; c < channels; ++c) {
                const uint32_t top = p[c] * (256 - fx) + p[c + channels] * fx;
                const uint32_t bottom = p[c + stride] * (256 - fx) + p[c + stride + channels] * fx;
                // Weights total 256 x 256 = 65536, so adding 32768 and shifting by 16 rounds. With
                // fx = fy = 128 over 0, 255, 0, 255 the result is 128.
                pixel[c] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
    return true;
}

bool Engine::MapPoint(double x, double y, int width, int height, double& sourceX, double& sourceY) const
{
    if (!IsSideAllowed(width) || !IsSideAllowed(height))
        return false;
    double dir[3], px, py;
    // Builds fresh frames for this call rather than using the cached maps, so it works before any
    // Render and leaves the maps untouched.
    Direction(x + kPixelCentre, y + kPixelCentre, width, height, PrepareFrames(width, height), dir);
    if (!Project(dir, width, height, px, py))
        return false;
    // Back from continuous coordinates to pixel indices, without the clamping BuildPlane applies.
    sourceX = px - kPixelCentre;
    sourceY = py - kPixelCentre;
    return true;
}

bool Engine::DetectLens(const uint8_t* picture, int width, int height, PixelFormat format, LensCircle& found)
{
    if (picture == nullptr || PictureBytes(width, height, format) == 0)
        return false;
    // Black around the circle is at most a few steps above video black; a
    // column or row belongs to the circle when enough of its pixels are lit.
    constexpr int kLit = 40;
    // For I420 only the luma plane is scanned, since i stays within width x height; for RGB a
    // pixel's brightest channel counts.
    std::vector<int> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            int level = picture[i];
            if (format == PixelFormat::Rgb24)
                level = std::max({picture[i * 3], picture[i * 3 + 1], picture[i * 3 + 2]});
            if (level > kLit) {
                ++columns[static_cast<size_t>(x)];
                ++rows[static_cast<size_t>(y)];
            }
        }
    }
    auto extent = [](const std::vector<int>& counts, int least, int& first, int& last) {
        first = -1;
        last = -1;
        for (int i = 0; i < static_cast<int>(counts.size()); ++i)
            if (counts[static_cast<size_t>(i)] >= least) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return first >= 0;
    };
    int left, right, top, bottom;
    // A column counts only with at least one lit pixel per hundred rows (never under 2), so a
    // stray lit pixel does not widen the box; 1080 rows need 10.
    if (!extent(columns, std::max(2, height / 100), left, right) || !extent(rows, std::max(2, width / 100), top, bottom))
        return false;
    // Box edges are inclusive, hence the +1: columns 100..899 of 1000 give centreX 0.5 and radiusX
    // 0.4. rotation and fieldOfView in found are not set here.
    found.centreX = (left + right + 1) / 2.0 / width;
    found.centreY = (top + bottom + 1) / 2.0 / height;
    found.radiusX = (right - left + 1) / 2.0 / width;
    found.radiusY = (bottom - top + 1) / 2.0 / height;
    return true;
}

std::string Engine::V360Filter(int width, int height, std::string* why) const
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return std::string();
    };
    if (!IsSideAllowed(width) || !IsSideAllowed(height))
        return refuse("picture size outside 4..16384");
    if (std::fabs(m_lens.centreX - 0.5) > 1e-9 || std::fabs(m_lens.centreY - 0.5) > 1e-9)
        return refuse("v360 needs the lens circle at the picture's centre");
    if (!(m_lens.radiusX > 0.0) || !(m_lens.radiusY > 0.0))
        return refuse("the lens circle has no size");
    const bool turned = std::fabs(m_lens.rotation) > 1e-12;
    if (turned && m_mount == Mount::Wall)
        return refuse("v360 cannot turn the lens of a wall mount");
    // Quad cells and dual strips halve the sides; multiples of 4 keep those halves whole in both
    // luma and the half-size chroma.
    if (m_mode != ViewMode::Ptz && (width % 4 != 0 || height % 4 != 0))
        return refuse("quad views and panoramas need sides divisible by 4");

    // v360 spreads its input field of view over the whole picture side; the
    // circle covers radius x 2 of it.
    const std::string input = "v360=input=fisheye:ih_fov=" + Number(m_lens.fieldOfView / (2.0 * m_lens.radiusX)) +
                              ":iv_fov=" + Number(m_lens.fieldOfView / (2.0 * m_lens.radiusY)) +
                              ":interp=" + (m_bilinear ? "linear" : "near");
    // The lens rotation is folded into the roll, wrapped by remainder into -180..180.
    auto turnText = [&](Turn turn) {
        if (turned)
            turn.roll = std::remainder(turn.roll + m_lens.rotation / kDegree, 360.0);
        return ":rorder=" + std::string(turn.rollFirst ? "rpy" : "ypr") + ":yaw=" + Number(turn.yaw) +
               ":pitch=" + Number(turn.pitch) + ":roll=" + Number(turn.roll);
    };
    // A flat view takes its vertical fov from the full picture's aspect even for a quad cell, as
    // PrepareFrames does for the maps.
    auto flat = [&](const ViewPosition& view, int w, int h) {
        return input + ":output=flat:h_fov=" + Number(view.fov) + ":v_fov=" +
               Number(VerticalFov(view.fov, width, height)) + ":w=" + std::to_string(w) + ":h=" +
               std::to_string(h) + turnText(PtzTurn(m_mount, view));
    };
    if (m_mode == ViewMode::Ptz)
        return flat(m_views[0], width, height);
    if (m_mode == ViewMode::Quad) {
        // Renders each view at half size, then stacks them as 1 2 over 3 4, matching Direction's
        // quadrant order.
        std::string chain = "split=4[q1][q2][q3][q4]";
        for (int v = 0; v < kViews; ++v)
            chain += ";[q" + std::to_string(v + 1) + "]" + flat(m_views[v], width / 2, height / 2) + "[v" +
                     std::to_string(v + 1) + "]";
        return chain + ";[v1][v2]hstack[top];[v3][v4]hstack[bottom];[top][bottom]vstack";
    }
    // Panoramas: an equirectangular picture of the whole sphere, cut to the
    // span the panorama covers.
    const PanoramaSpan span = SpanOf(m_mount);
    const bool dual = m_mode == ViewMode::DualPanorama;
    const double stripAzimuth = dual ? span.azimuth / 2.0 : span.azimuth;
    const int stripHeight = dual ? height / 2 : height;
    // The sphere is sized so the kept span fills the output: a 1920-wide wall panorama over 180
    // degrees needs a 3840-wide sphere, and 1080 rows over 90 degrees need 2160.
    const int sphereWidth = static_cast<int>(std::lround(width * 360.0 / stripAzimuth));
    const int sphereHeight = static_cast<int>(std::lround(stripHeight * 180.0 / span.height));
    // A dual panorama first crops the whole span as one strip twice the output width.
    const int cutWidth = dual ? 2 * width : width;
    // The crop centres the azimuth span on the sphere's middle and starts at span.top: in the wall
    // example, left (180 - 90) / 360 x 3840 = 960 and top (-45 + 90) / 180 x 2160 = 540.
    const int cutLeft = static_cast<int>(std::lround((180.0 - span.azimuth / 2.0) / 360.0 * sphereWidth));
    const int cutTop = static_cast<int>(std::lround((span.top + 90.0) / 180.0 * sphereHeight));
    std::string chain = input + ":output=equirect:w=" + std::to_string(sphereWidth) + ":h=" +
                        std::to_string(sphereHeight) + turnText(PanoramaTurn(m_mount, m_views[0].pan)) +
                        ",crop=" + std::to_string(cutWidth) + ":" + std::to_string(stripHeight) + ":" +
                        std::to_string(cutLeft) + ":" + std::to_string(cutTop);
    if (!dual)
        return chain;
    const std::string half = std::to_string(width) + ":" + std::to_string(stripHeight);
    // Cuts the wide strip into its left and right halves and stacks the left over the right, as
    // Direction lays out the dual panorama.
    return chain + ",split=2[s1][s2];[s1]crop=" + half + ":0:0[first];[s2]crop=" + half + ":" +
           std::to_string(width) + ":0[second];[first][second]vstack";
}

} // namespace dewarp
