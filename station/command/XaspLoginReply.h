#pragma once
// What a server slot's login tells about the server's cameras: the raw camera
// texts of a version-1 login, and the per-camera lists of a version-2 login
// (one entry per camera in each list, in the server's order). The matrix
// server keeps the fisheye part of it per slot: the cameras' identities,
// their lens positions ("Wall", "Ceiling", "Ground", "Disabled") and lens
// types.
#include <string>
#include <vector>

#include "station/command/DeviceUniqueId.h"

struct XaspLoginV1Lists {
    std::string channelNumbers;
    std::string cameraNames;
    std::string cameraModels;
    std::string cameraPtzFlags;
    std::string cameraIds;
    std::string cameraPositions;
};

// The dewarping factors of a fisheye camera the server gives no lens
// position for.
struct XaspFisheyeFactors {
    float xFactor = 0.5f;
    float yFactor = 0.5f;
    float semiHorizontalAxisFactor = 0.5f;
    float semiVerticalAxisFactor = 0.5f;
    float rotateAngle = 0.0f;
};

struct XaspLoginReply {
    std::vector<int> channelNumbers;
    std::vector<DeviceUniqueId> cameraIds;
    std::vector<int> cameraTypes;
    std::vector<std::string> names;
    std::vector<std::string> models;
    std::vector<bool> talkFlags;
    std::vector<bool> ptzFlags;
    std::vector<std::string> lensPositions;
    std::vector<std::string> lensDescriptions;
    std::vector<int> lensTypes;  // 0 ImmerVision or none, 1 Korvel, 2 generic
    // Only for cameras without a lens position.
    std::vector<int> openClEnable;
    std::vector<int> fieldOfView;
    std::vector<XaspFisheyeFactors> fisheyeFactors;
};
