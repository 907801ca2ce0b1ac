#pragma once
// The camera record of one of the matrix server's 128 cells. A plain value:
// the matrix server keeps it under its cell lock and hands out copies.
#include <cstdint>
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"

// A pane of the first screen: layout type 0..17 and the position in it.
struct GridPane {
    int gridType = -1;
    int gridIndex = -1;
};

struct MatrixCameraInfo {
    int cellIndex = -1;      // 0..127 while in use (also the live-view channel), -1 while free
    int paneCount = 0;       // pane placements that use this cell
    int slotIndex = -1;      // MatrixServerSlot the camera is reached through
    uint32_t serialNumber = 0;
    int port = 5150;
    std::string url;
    std::string serverName;
    std::string cameraName;
    std::string cameraType;
    DeviceUniqueId deviceId;
    // "Record1", "Record2" and "Recorded" mark a recorded stream.
    std::string currentProfile;
    int alarmFlag = 0;
    std::string alarmText;
    GridPane alarmPane;
    // Set when the stream must be connected again; the main window's scan
    // queues a reconnect for every cell in use that has it set.
    int reconnectFlag = 0;
    int modifyUrlFlag = 0;
    int forceReconnectFlag = 0;
    int timeZoneBias = 0;    // minutes, of the camera's server
    float streamProtocolVersion = 1.0f;
    // view index * 100 + page, for every view the camera was placed in
    std::vector<int> viewKeys;

    // Every field back to its default; the view-key list keeps its storage,
    // since a cell is reused again and again.
    void Reset();
};
