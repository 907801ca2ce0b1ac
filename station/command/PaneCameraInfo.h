#pragma once
// A camera placed in a pane, with the pane's options: the payload of every
// queued matrix command and the element of a view's pane entries.
#include <cstdint>
#include <string>

#include "station/command/MatrixCameraInfo.h"

// The fisheye values the XAMX handlers and the fisheye operations fill and
// read together ("IMVOperation:" .. "IMVZoom%d:"); one value per sub-view 0..3.
struct PaneFisheyeBlock {
    int operation = 0;
    uint32_t position = 0;
    uint32_t viewType = 1;
    uint32_t viewIndex = 0;
    float speed = 1.0f;
    float pan[4] = {};
    float tilt[4] = {};
    float zoom[4] = {};
};

// "DPTZEnable:" and "DPTZOperation:", which always travel together.
struct DigitalPtzRequest {
    int enable = 0;
    int operation = 0;
};

struct PaneCameraInfo {
    MatrixCameraInfo camera;
    int gridType = -1;          // layout type 0..17
    int gridIndex = -1;         // pane position
    int secondGridIndex = -1;   // target pane of SWITCHCHANNEL
    // "Vorun/Brannic" marks a server reached through the agent library.
    std::string serverType;
    std::string serverVersion;
    std::string userName;
    std::string password;
    PaneFisheyeBlock fisheye;
    DigitalPtzRequest digitalPtz;
    float digitalPtzSpeed = 1.001f;
    int drawZone = 0;
    int drawLine = 0;
    int drawCounter = 0;
    uint32_t displayFlags = 0;
    int viewCarouselFlag = 0;
    int viewIndex = 0;
    int autoScanIndex = 0;
    int tourIndex = 0;
};
