#pragma once
// One camera source of a panorama: its placement (rotation, translation,
// scale) and the two matrices that stitch its picture into the panorama.
#include <cstdint>

struct SPanoramaSourceInfo {
    static constexpr int kTransMatrixSize = 16; // 4 x 4 transform
    static constexpr int kHomoMatrixSize = 9;   // 3 x 3 homography

    bool useParameter = false;
    int32_t rotateX = 0;
    int32_t rotateY = 0;
    int32_t rotateZ = 0;
    double scale = 1.0;
    double transX = 0.0;
    double transY = 0.0;
    double transZ = 0.0;
    double yDisplayRot = 0.0;
    uint64_t serverID = 0;
    uint64_t sourceID = 0;
    int32_t profileId = 0;
    bool isAutoOutputProfile = false;
    float transMatrix[kTransMatrixSize] = {};
    float homoMatrix[kHomoMatrixSize] = {};

    bool operator==(const SPanoramaSourceInfo&) const = default;
};
