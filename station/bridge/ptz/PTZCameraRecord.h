#pragma once
// The camera the PTZ control dialog steers: made by the dialog from the grid
// cell that shows the selected pane's camera, logged in by the PTZ worker.
#include <cstdint>
#include <string>

struct PTZCameraRecord {
    int commandPort = 5150;
    std::string userName;
    std::string password;
    // Shown in the dialog's caption bar.
    std::string cameraName;
    // "xasp://host", as the grid cell holds it.
    std::string serverUrl;
    // Shown in the camera list.
    std::string cameraLabel;
    // Protocol version of the server: 1 or 2.
    int protocolVersion = 2;
};

// Posted by the PTZ worker to its owner after a successful login: the user
// session number and the camera record now current.
inline constexpr uint32_t kWmPTZSessionStarted = 0x802B;
