#pragma once
// One cell of a layout: its grid place and every block of what it may show.
// The blocks a type does not use keep their defaults.
#include <cstdint>

#include "agent/api/ILayoutWrapper.h"

struct SLayoutCarouselBlock {
    SDigitalPTZ digitalPTZ;
    int32_t DisplayDuration = 0;
    uint64_t CarouselId = 0;
    bool IsFixedRatio = false;
};

struct SLayoutPanoramaBlock {
    SDigitalPTZ digitalPTZ;
    double EyeRotateH = 0.0;
    double EyeRotateV = 0.0;
    uint64_t panoramaId = 0;
};

struct SLayoutBookmarkBlock {
    uint64_t id = 0;
    double zoomRatio = 0.0;
};

struct SLayoutItem {
    int32_t type = -1;
    SLayoutItemPosition position;
    int32_t order = 0;
    // No place in the grid: set exactly when all four position values are 0.
    bool isNotVisible = false;
    bool isVideoPopupable = false;
    bool isVideoPopuping = false;
    bool isVideoPopupToSingle = false;
    int32_t imageRotation = 0;
    // The I/O device of a type-5 item, the metadata node of a type-6 item.
    SLayoutDeviceKey id;
    SLayoutCameraSource cameraSource;
    SLayoutCarouselBlock carousel;
    // E-map block.
    double ZoomRatio = 0.0;
    double CenterX = 0.0;
    double CenterY = 0.0;
    uint64_t EMapIndicatorId = 0;
    SLayoutPanoramaBlock panorama;
    LayoutDisplayOptions displayOptions;
    SLayoutBookmarkBlock bookmark;
    LayoutMobileDevices mobileDevices;
};
