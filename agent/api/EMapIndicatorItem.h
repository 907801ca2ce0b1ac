#pragma once
// One node of an e-map tree: an indicator on a map, or a map itself (kind 7),
// whose children are the indicators drawn on it. Copies are deep.
#include <cstdint>
#include <string>
#include <vector>

struct SEMapIndicatorItem {
    // 0 server, 1 video device, 2 camera, 3 IO device, 4 IO point,
    // 5 metadata source, 6 metadata node, 7 e-map.
    int32_t kind = 0;
    // For kind 7 the id of the map the indicator stands for.
    uint64_t id = 0;
    std::string name; // UTF-8
    std::string info; // UTF-8
    int32_t scaledWidth = 0;
    int32_t scaledHeight = 0;
    int32_t relativePosX = 0;
    int32_t relativePosY = 0;
    int32_t rotateAngle = 0;
    bool flip = false;
    int32_t iconImageId = 0;
    // What the indicator stands for (its associate id): kind 0 uses the
    // server only, kinds 1-6 both.
    uint64_t targetServerId = 0;
    uint64_t targetDeviceId = 0;
    int32_t profileId = 0; // camera stream profile (kind 2)
    bool showFOV = false;
    int32_t fovRange = 0;
    int32_t fovStartAngle = 0;
    int32_t fovSweepAngle = 0;
    int32_t imageId = 0; // map picture (kind 7)
    int32_t subIconScaleMode = 0;
    int32_t subIconScale = 0;
    std::vector<SEMapIndicatorItem> children;

    // The look of a new map record: no picture yet, a 60 x 60 icon at (30, 30).
    void SetMapDefaults()
    {
        imageId = -1;
        relativePosX = 30;
        relativePosY = 30;
        scaledWidth = 60;
        scaledHeight = 60;
    }

    bool operator==(const SEMapIndicatorItem&) const = default;
};
