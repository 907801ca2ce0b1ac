#pragma once
// One view of the matrix server's view list.
#include <map>
#include <vector>

#include "station/command/PaneCameraInfo.h"

struct MatrixView {
    int layoutType = 6;
    // position (page * pane count + pane index) -> cameras placed there
    std::map<int, std::vector<PaneCameraInfo>> paneEntries;
    // position -> tour index
    std::map<int, int> tourIndexes;
    // grid type -> grid index -> the camera an alarm placed there
    std::map<int, std::map<int, PaneCameraInfo>> alarmPlacements;
};
