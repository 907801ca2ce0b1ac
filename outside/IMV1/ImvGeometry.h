#pragma once
// How the ImmerVision library sets the dewarp engine up: the lens circle in
// the picture's centre with a radius of half the shorter side, the view type
// code as the engine's view mode. Shared with the dewarp tool, which states
// the same view as a v360 filter chain.
#include <cstdint>

#include "outside/dewarp/DewarpEngine.h"

namespace imv {

inline dewarp::ViewMode ModeOf(unsigned long viewType)
{
    switch (viewType) {
    case 1:
        return dewarp::ViewMode::Quad;
    case 2:
        return dewarp::ViewMode::Panorama;
    default:
        return dewarp::ViewMode::Ptz;
    }
}

inline dewarp::LensCircle LensOf(uint32_t width, uint32_t height)
{
    const double radius = (width < height ? width : height) / 2.0;
    dewarp::LensCircle lens;
    lens.radiusX = radius / width;
    lens.radiusY = radius / height;
    return lens;
}

} // namespace imv
