#pragma once
// Still pictures for the wall: a camera whose stream shows one picture, and
// the comparison of a pane of the grabbed screen with ffmpeg's decoding of it.
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/XaRect.h"
// The rig first: the X11 headers define names the XASP fake uses.
#include "tests/e2e/StationRig.h"

namespace xatest {

// Picture against ffmpeg's conversion, stretched by at most one pixel.
constexpr int kStillPictureTolerance = 10;

// A still picture as an H.264 stream of `frames` pictures, and ffmpeg's own
// rgb24 of its decoded last picture.
struct StillCamera {
    std::string file;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The smooth picture of `seed` at that size (rounded down to even); empty
// rgb when ffmpeg failed.
StillCamera MakeStillCamera(const std::string& folder, int width, int height, int seed, int frames = 50);

// The largest difference of the pane's inner part (clear of caption and
// state text) from the camera's picture stretched over the pane.
int PaneDifference(const Grab& grab, const XaRect& pane, const StillCamera& camera);

// The screen's pane shows the camera's picture within the tolerance.
bool PaneShowsCamera(const XaRect& pane, const StillCamera& camera);

} // namespace xatest
