#pragma once
// The Korvel fisheye library: a handle keeps one option record, the whole
// description of a view, and makes one dewarped picture per Fisheye_OneFrame
// into the output picture that record names. Every entry point answers 0 on
// success.
//
// Geometry of the record: the lens circle's centre and radius in input
// pixels (the lens sees 180 degrees across it). Mode 0 is a rectilinear view
// with a horizontal field of view of 90 x 100 / zoom degrees: on a wall
// mount pan turns it (yaw) and tilt raises it (pitch), on a ceiling or ground
// mount `rotation` turns it about the axis and tilt goes from the horizon
// towards the axis. Mode 1 is a panorama (360 degrees on a ceiling or ground,
// 180 on a wall), mode 2 two 180-degree strips of it, one above the other;
// both are centred on `panoramaRotation`. Angles are degrees. The view is made from
// the whole input picture.
#include <cstdint>

#define FISHEYESW_EXPORT extern "C" __attribute__((visibility("default")))

// The version the handle is made for; Fisheye_Initial refuses others.
inline constexpr uint32_t kFisheyeVersion = 0x30323131;

// Pixel formats of the input and output: 0 planar 4:2:0, 1 packed 24-bit RGB.
inline constexpr int32_t kFisheyeFormatI420 = 0;
inline constexpr int32_t kFisheyeFormatRgb24 = 1;

// The option record, in the order of its twenty-five words.
struct FisheyeOption {
    uint32_t changeMask;
    int32_t inputWidth;
    int32_t inputHeight;
    int32_t inputStride;
    int32_t inputFormat;
    uint8_t* inputPicture;
    int32_t outputWidth;
    int32_t outputHeight;
    int32_t outputStride;
    int32_t outputFormat;
    uint8_t* outputPicture;
    int32_t centreX;
    int32_t centreY;
    int32_t radius;
    int32_t mount;
    int32_t mode;
    int32_t pan;
    int32_t tilt;
    int32_t rotation;
    uint32_t zoom;
    int32_t panoramaRotation;
    int32_t regionLeft;
    int32_t regionTop;
    int32_t regionWidth;
    int32_t regionHeight;
};

// Answers other than 0.
inline constexpr int kFisheyeErrorArgument = 1;
inline constexpr int kFisheyeErrorVersion = 2;
inline constexpr int kFisheyeErrorOption = 3;
inline constexpr int kFisheyeErrorNoOption = 4;

FISHEYESW_EXPORT int Fisheye_Initial(void** handle, uint32_t version);
// Copies the record when every field is valid: sizes 4 to 16384, strides
// equal to the widths, input and output of one size and format, a radius
// above 0, mount 0 to 2, mode 0 to 2, a region inside the input.
FISHEYESW_EXPORT int Fisheye_SetOption(void* handle, const FisheyeOption* option);
FISHEYESW_EXPORT int Fisheye_OneFrame(void* handle);
// Frees the handle and sets it to null.
FISHEYESW_EXPORT int Fisheye_Release(void** handle);
