#pragma once
// The view manager's channel record of a pane. The station builds it, the
// view manager keeps and changes it, and the station reads copies of it. The
// view-manager words and counters are the view manager's own; the station
// only builds and copies them.
#include <cstdint>
#include <memory>
#include <string>

#include "agent/api/FishEyeParameter.h"
#include "xasp/DeviceUniqueId.h"

// The dewarper of a pane (abstract; one implementation per lens type).
class FishEyeProcess;

struct PaneDewarpState {
    int dewarpEnabled = 0;
    int viewManagerWord = 0;
    // Shared so that a copy of the record taken out of the view manager never
    // points at a dewarper the view manager has already closed; the view
    // manager makes it with the deleter of its concrete type.
    std::shared_ptr<FishEyeProcess> dewarper;
    FishEyeParameter parameter;
    int viewManagerFlag = 1;
    int viewManagerCount = 0;
    std::string viewManagerText;
    int lensTypeInUse = 0;            // lens type of the dewarper in use

    PaneDewarpState() { Reset(); }
    // Dewarping off, parameters at the reset state, the dewarper released.
    void Reset();
};

struct ViewChannelInfo {
    DeviceUniqueId deviceId;          // camera of the pane
    float zoomFactor = 1.0f;          // digital zoom, 1.0 = none, at most 8
    int zoomOffsetX = 0;              // left of the visible part, picture pixels
    int zoomOffsetY = 0;              // top of the visible part
    uint32_t pictureWidth = 0;        // size the offsets refer to
    uint32_t pictureHeight = 0;
    // Owners of the record in the view manager; the matrix server removes a
    // record only while it is 0 (not kept).
    int useCount = 0;
    int channel = 0;                  // live-view channel number
    int viewManagerWords[2] = {0, 0};
    int digitalZoom = 0;              // digital zoom switched on for the pane
    int paneFlagA = 0;                // dewarp view kept on the pane
    int paneFlagB = 1;
    int slotIndex = -1;               // server slot of the camera
    int viewManagerCounters[2] = {0, 0};
    PaneDewarpState dewarp;
    int viewManagerWord = -1;
    int lensType = -1;                // lens type of the pane's dewarper, -1 none
    // analytics overlay switches of the pane
    int drawZone = 1;
    int drawLine = 1;
    int drawCounter = 1;
    int displayFlags = 2;
};
