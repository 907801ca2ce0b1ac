#pragma once
// The stream-profile entry of a camera channel, as the device lists carry it
// and the camera agents key their profiles by it.
#include <cstdint>
#include <string>

struct SStreamProfile {
    int32_t streamIndex = 0;
    // The entry's position in the camera's profile list, and the key of the
    // camera agent's profile map.
    int32_t profileNumber = 0;
    std::string bitrate;
    std::string frameRate;
    std::string resolution;
    std::string codec;
    std::string quality;
    std::string profileName;

    bool operator==(const SStreamProfile&) const = default;
};
