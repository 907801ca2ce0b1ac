#pragma once
// How the generic library's engine object reads its calls into the dewarp
// engine. Shared with the dewarp tool, which states the same view as a v360
// filter chain.
#include "outside/dewarp/DewarpEngine.h"

namespace generic {

inline constexpr double kMinZoom = 20.0;
inline constexpr double kMaxZoom = 170.0;
inline constexpr double kDefaultZoom = 90.0;

// Zoom is the view's horizontal field of view; below 1 the default.
inline double FovOfZoom(float zoom)
{
    return zoom < 1.0f ? kDefaultZoom : static_cast<double>(zoom);
}

// View modes 0 one view, 1 quad, 2 dual panorama; false for others.
inline bool ModeOf(int mode, dewarp::ViewMode& viewMode)
{
    switch (mode) {
    case 0:
        viewMode = dewarp::ViewMode::Ptz;
        return true;
    case 1:
        viewMode = dewarp::ViewMode::Quad;
        return true;
    case 2:
        viewMode = dewarp::ViewMode::DualPanorama;
        return true;
    default:
        return false;
    }
}

inline dewarp::LensCircle LensOf(dewarp::LensCircle lens, float centreX, float centreY, float radiusX,
                                 float radiusY, float rotation)
{
    lens.centreX = centreX;
    lens.centreY = centreY;
    lens.radiusX = radiusX;
    lens.radiusY = radiusY;
    lens.rotation = rotation;
    return lens;
}

} // namespace generic
