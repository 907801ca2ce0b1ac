#pragma once
// How the Korvel library reads its option record into the dewarp engine.
// Shared with the dewarp tool, which states the same view as a v360 filter
// chain.
#include "outside/dewarp/DewarpEngine.h"
#include "outside/fisheyesw/fisheyesw.h"

namespace korvel {

// A zoom of 100 shows 90 degrees across; 1600 sixteen times less.
inline double FovOfZoom(uint32_t zoom)
{
    return zoom > 0 ? 9000.0 / zoom : 90.0;
}

inline void Configure(dewarp::Engine& engine, const FisheyeOption& o)
{
    dewarp::LensCircle lens;
    lens.centreX = static_cast<double>(o.centreX) / o.inputWidth;
    lens.centreY = static_cast<double>(o.centreY) / o.inputHeight;
    lens.radiusX = static_cast<double>(o.radius) / o.inputWidth;
    lens.radiusY = static_cast<double>(o.radius) / o.inputHeight;
    engine.SetLens(lens);
    engine.SetMount(o.mount);
    if (o.mode == 0) {
        engine.SetMode(dewarp::ViewMode::Ptz);
        const double pan = o.mount == 0 ? o.pan : o.rotation;
        engine.SetPosition(1, {pan, static_cast<double>(o.tilt), FovOfZoom(o.zoom)});
    } else {
        engine.SetMode(o.mode == 1 ? dewarp::ViewMode::Panorama : dewarp::ViewMode::DualPanorama);
        engine.SetPosition(1, {static_cast<double>(o.panoramaRotation), 0.0, 90.0});
    }
}

} // namespace korvel
