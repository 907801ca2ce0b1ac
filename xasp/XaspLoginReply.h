#pragma once
// What a server slot's login learns of the server's cameras; the matrix
// server keeps the fisheye part of it per slot. A version-1 server sends each
// list as one line for the caller to split; a version-2 server sends one key
// per camera, which the login turns into one entry per camera in each list.
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"

struct XaspLoginV1Lists {
    std::string channelNumbers;
    std::string cameraNames;
    std::string cameraModels;
    std::string cameraPTZs;
    std::string cameraIds;
    std::string cameraPositions;
};

// Lens types of the fisheye dewarpers.
inline constexpr int kLensTypeImmerVision = 0;  // also: no fisheye lens
inline constexpr int kLensTypeKorvel = 1;
inline constexpr int kLensTypeGeneric = 2;

// Fisheye circle of a camera without a lens position record.
struct XaspFisheyeFactors {
    float xFactor = 0.5f;
    float yFactor = 0.5f;
    float semiHorizontalAxisFactor = 0.5f;
    float semiVerticalAxisFactor = 0.5f;
    float rotateAngle = 0.0f;
};

struct XaspLoginReply {
    std::vector<int> channelNumbers;
    // Text: the client's host and command port; first number 0; second
    // number the server's camera id.
    std::vector<DeviceUniqueId> cameraIds;
    std::vector<int> cameraTypes;
    std::vector<std::string> names;
    std::vector<std::string> models;
    std::vector<bool> talkFlags;
    std::vector<bool> ptzFlags;
    std::vector<std::string> lensPositions;
    std::vector<std::string> lensDescriptions;
    std::vector<int> lensTypes;
    // Only for cameras whose reply has no lens position key.
    std::vector<int> openCLEnable;
    std::vector<int> fieldOfView;
    std::vector<XaspFisheyeFactors> fisheyeFactors;
};
