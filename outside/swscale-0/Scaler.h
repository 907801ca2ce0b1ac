#pragma once
// The scaler object of the outside image-scaling library "swscale-0": made by
// CreateSwscale, released by ReleaseSwscale with the address of the caller's
// pointer (which it clears).
#include <cstdint>

// Picture formats of Init: 0 is planar YUV 4:2:0 (the only one offered).
inline constexpr int kScalerFormatYuv420Planar = 0;

// Flag words of Init: the libswscale algorithm bits (SWS_FAST_BILINEAR 0x1,
// SWS_BILINEAR 0x2, SWS_BICUBIC 0x4, SWS_POINT 0x10, SWS_AREA 0x20, ...). The
// old CPU capability bits 0x80000000 (MMX), 0x40000000 (3DNow), 0x20000000
// (MMX2) and 0x10000000 (AltiVec) are accepted and ignored: the library picks
// the processor's code paths itself.
inline constexpr unsigned kScalerCpuCapabilityBits = 0xF0000000u;

class IScaler {
public:
    // True when the scaler is ready for pictures of these sizes and formats.
    virtual bool Init(int sourceWidth, int sourceHeight, int sourceFormat, int destinationWidth,
                      int destinationHeight, int destinationFormat, unsigned flags) = 0;
    virtual void Uninit() = 0;
    // Scales one picture given as three planes with their row strides. Answers
    // 1 when the destination was written, 0 when it was not.
    virtual int Scale(const uint8_t* const sourcePlanes[3], const int sourceStrides[3], int sliceTop,
                      int sliceHeight, uint8_t* const destinationPlanes[3], const int destinationStrides[3]) = 0;

protected:
    ~IScaler() = default;
};

extern "C" {
typedef IScaler* (*CreateSwscaleProc)();
typedef void (*ReleaseSwscaleProc)(IScaler** scaler);
__attribute__((visibility("default"))) IScaler* CreateSwscale();
__attribute__((visibility("default"))) void ReleaseSwscale(IScaler** scaler);
}
