#pragma once
// What the PTZ control dialog asks of the station: the camera of a pane of
// the first screen, the selected pane, and the pane's digital zoom. The
// station's form (CMatrixPTZStation) answers through the matrix server and
// the first screen's view manager.
#include <string>

#include "station/bridge/ptz/PTZCameraRecord.h"

class IPTZStation {
public:
    virtual ~IPTZStation() = default;
    // The camera of pane `pane` of the first screen's current layout: the
    // record made from the cell that shows it (with its server's login) and
    // the pane's digital-zoom state. False when there is no first screen,
    // the pane shows no camera or no cell shows it.
    virtual bool PaneCamera(int pane, PTZCameraRecord& record, int& digitalZoomState) = 0;
    // The first screen's current layout type and selected pane; false
    // without a first screen.
    virtual bool SelectedPane(int& layoutType, int& pane) = 0;
    // Switches the pane's digital zoom to `enable`, or, when it is already
    // so, steps it by `operation` at `speed`.
    virtual bool FisheyePtz(int layoutType, int pane, int enable, int operation, float speed) = 0;
};
