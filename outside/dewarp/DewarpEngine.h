#pragma once
// The dewarp engine behind the fisheye libraries. It models an equidistant
// fisheye lens (the distance of a picture point from the circle's centre
// grows linearly with its angle from the lens axis) whose circle lies
// anywhere in the picture, and renders from it one of four views:
//
// - a PTZ view: a rectilinear camera looking in a pan/tilt direction with a
//   horizontal field of view;
// - a quad view: four PTZ views in a 2 x 2 grid, view 1 top left, 2 top
//   right, 3 bottom left, 4 bottom right;
// - a panorama: azimuth across the picture (360 degrees on a ceiling or
//   ground mount, 180 on a wall), elevation down it;
// - a dual panorama: the panorama's two azimuth halves as two strips, the
//   first above the second.
//
// Directions follow one frame: x to the right of the picture, y down, z along
// the lens axis. On a wall the axis is horizontal and pan turns about the
// vertical (yaw) and tilt up and down (pitch). On a ceiling (axis down) or
// the ground (axis up) pan turns about the axis and tilt goes from the
// horizon (0) towards the axis (90). These are the rotations, orders and
// fields of view of ffmpeg's v360 filter (input=fisheye), so V360Filter can
// state every view as a filter chain that makes the same picture.
//
// Pictures are I420 (the station's layout: chroma planes of
// ((w + 1) / 2) x ((h + 1) / 2), U before V) or packed 24-bit RGB; the
// dewarped picture has the source's size and format. Each plane is rendered
// through a lookup map (source position and bilinear weights per output
// pixel) that is built for the picture size and the view and kept until
// either changes. Outside the lens circle the picture is black (Y 16,
// U and V 128; RGB 0).
//
// Not thread-safe: each library object owns one engine and serialises its
// calls.
#include <cstdint>
#include <string>
#include <vector>

namespace dewarp {

enum class Mount : int { Wall = 0, Ceiling = 1, Ground = 2 };
enum class ViewMode : int { Ptz = 0, Quad = 1, Panorama = 2, DualPanorama = 3 };
enum class PixelFormat : int { I420 = 0, Rgb24 = 1 };

inline constexpr int kMinSide = 4;
inline constexpr int kMaxSide = 16384;
inline constexpr int kViews = 4;
// A rectilinear view cannot reach 180 degrees; wider asks settle here.
inline constexpr double kMaxViewFov = 170.0;
inline constexpr double kMinViewFov = 1.0;

// Where the lens circle lies: centre as fractions of the picture's width and
// height, radii as fractions of the width (x) and height (y), so that one
// circle of pixels on a non-square picture has radiusX != radiusY. The lens
// sees fieldOfView degrees across the circle. rotation (radians) turns the
// picture about the lens axis (clockwise on the picture for positive values).
struct LensCircle {
    double centreX = 0.5;
    double centreY = 0.5;
    double radiusX = 0.5;
    double radiusY = 0.5;
    double rotation = 0.0;
    double fieldOfView = 180.0;
};

// One view's direction and horizontal field of view, in degrees.
struct ViewPosition {
    double pan = 0.0;
    double tilt = 0.0;
    double fov = 90.0;
};

// A picture size the engine accepts (kMinSide to kMaxSide on both sides).
bool IsSideAllowed(int64_t side);
// Bytes of a picture of that size and format; 0 for a size not allowed.
size_t PictureBytes(int width, int height, PixelFormat format);

class Engine {
public:
    Engine();

    void SetLens(const LensCircle& lens);
    const LensCircle& Lens() const { return m_lens; }
    // False (nothing changed) for a mount other than 0, 1, 2.
    bool SetMount(int mount);
    Mount GetMount() const { return m_mount; }
    void SetMode(ViewMode mode);
    ViewMode GetMode() const { return m_mode; }
    // Field-of-view limits of the views, kept within kMinViewFov..kMaxViewFov;
    // false for min above max.
    bool SetFovLimits(double minFov, double maxFov);
    // Moves view 1 to 4 and answers the position it settled on: pan wrapped
    // into -180..180, tilt within -90..90 on a wall and 0..90 on a ceiling or
    // ground, fov within the limits. False for another view.
    bool SetPosition(int view, ViewPosition position, ViewPosition* settled = nullptr);
    bool GetPosition(int view, ViewPosition& position) const;
    // Bilinear (default) or nearest-pixel sampling.
    void SetBilinear(bool bilinear);
    bool Bilinear() const { return m_bilinear; }

    // Renders the current view of `source` into `destination`, both of
    // width x height in `format` and not overlapping. False for a size not
    // allowed or a missing picture.
    bool Render(const uint8_t* source, int width, int height, PixelFormat format, uint8_t* destination);

    // The source picture point that output pixel (x, y) of a width x height
    // view shows; false when that pixel lies outside the lens circle.
    bool MapPoint(double x, double y, int width, int height, double& sourceX, double& sourceY) const;

    // Finds the lens circle in a picture: the bounding box of the pixels
    // brighter than the black around the circle. False when there are none.
    static bool DetectLens(const uint8_t* picture, int width, int height, PixelFormat format, LensCircle& found);

    // An ffmpeg filter chain (for -vf or -filter_complex with one input and
    // one output) that makes the current view of a width x height fisheye
    // picture with v360; empty with a reason in `why` when v360 has no
    // equivalent (a circle off the picture's centre, a turned lens on a
    // wall, sides that do not split evenly).
    std::string V360Filter(int width, int height, std::string* why = nullptr) const;

    // Times the maps were built (for tests: maps are built per size and view).
    int MapBuilds() const { return m_mapBuilds; }

private:
    struct Tap {
        int32_t offset; // -1: outside the circle
        uint16_t fx;    // 0..256
        uint16_t fy;
    };
    struct PlaneMap {
        int width = 0;
        int height = 0;
        std::vector<Tap> taps;
    };

    void Invalidate() { m_mapsValid = false; }
    void BuildMaps(int width, int height, PixelFormat format);
    // What every pixel of a view needs, worked out once per map: the turn
    // from the view's frame to the lens's (the lens's own turn included) and
    // the tangents of half the fields of view.
    struct ViewFrame {
        double turn[3][3];
        double tanX;
        double tanY;
    };
    struct Frames {
        ViewFrame views[kViews];
        int pictureWidth;
        int pictureHeight;
    };
    Frames PrepareFrames(int pictureWidth, int pictureHeight) const;
    void BuildPlane(PlaneMap& map, int planeWidth, int planeHeight, const Frames& frames) const;
    // The lens-frame direction output pixel (x, y) of a plane looks at
    // (pixel centres at +0.5).
    void Direction(double x, double y, int planeWidth, int planeHeight, const Frames& frames, double dir[3]) const;
    // The continuous plane position a direction falls on; false outside the
    // circle.
    bool Project(const double dir[3], int planeWidth, int planeHeight, double& px, double& py) const;
    void ClampPosition(ViewPosition& position) const;

    LensCircle m_lens;
    Mount m_mount = Mount::Wall;
    ViewMode m_mode = ViewMode::Ptz;
    ViewPosition m_views[kViews];
    double m_minFov = kMinViewFov;
    double m_maxFov = kMaxViewFov;
    bool m_bilinear = true;

    bool m_mapsValid = false;
    int m_mapWidth = 0;
    int m_mapHeight = 0;
    PixelFormat m_mapFormat = PixelFormat::I420;
    PlaneMap m_luma;   // also the RGB map
    PlaneMap m_chroma; // both chroma planes
    int m_mapBuilds = 0;
};

} // namespace dewarp
