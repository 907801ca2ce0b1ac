#pragma once
// The 3D calibration drawer offered to outside callers (a video-analytics
// engine's calibration views): a camera picture, 2D marks scaled from the
// engine's reference resolution, and a 3D scene of a ground grid with up to
// two standing person models seen through a perspective camera.
// Created and destroyed with CreateUDP3DDrawHelper / ReleaseUDP3DDrawHelper.
#include <cstddef>
#include <cstdint>

#include "platform/NativeWindow.h"
#include "renderer/IGraphicsPainter.h"

// One person model, owned by the caller; 136 bytes of which the drawer uses
// the fields named here.
struct UDP3DModel {
    float world[16] = {};       // written by the drawer (row-major, row vectors)
    uint8_t reserved0[8] = {};
    float angle = 0;            // rotation about the y axis, radians
    float x = 0;
    float y = 0;
    uint8_t reserved1[20] = {};
    int32_t highlight = 0;      // non-zero: highlighted
    uint8_t reserved2[28] = {};
};
static_assert(sizeof(UDP3DModel) == 136);
static_assert(offsetof(UDP3DModel, angle) == 72 && offsetof(UDP3DModel, x) == 76 && offsetof(UDP3DModel, y) == 80);
static_assert(offsetof(UDP3DModel, highlight) == 104);

struct UDP3DTextRecord {
    int refWidth = 0;
    int refHeight = 0;
    int x = 0;
    int y = 0;
    const char* text = nullptr;
    COLORREF colour = 0;
};

class IUDP3DDrawHelper {
public:
    // Pixel formats of UpdateFrame: 6 is I420.
    static constexpr int kFormatI420 = 6;

    virtual bool Init(platform::NativeWindow window) = 0;
    virtual void SetDrawCallback(void (*draw)(void*), void* data) = 0;
    virtual void WindowResized() = 0;
    virtual int* GetBackBufferSize(int size[2]) = 0;
    virtual bool GetTextExtent(const char* text, int size[2]) = 0;
    virtual bool UpdateFrame(int width, int height, int format, int flag, const uint8_t* i420) = 0;
    virtual bool DrawRectList(int refWidth, int refHeight, const int* rects, int count, unsigned alpha,
                              COLORREF colour) = 0;
    virtual bool DrawPolygonList(int refWidth, int refHeight, const unsigned* polygons, int count,
                                 unsigned fillBitmapId, unsigned alpha, COLORREF colour) = 0;
    virtual bool DrawPoint(int refWidth, int refHeight, int x, int y, double half, unsigned alpha,
                           COLORREF colour) = 0;
    virtual bool DrawLines(int refWidth, int refHeight, const int* points, int count, COLORREF colour) = 0;
    virtual bool DrawText(UDP3DTextRecord text) = 0;
    virtual bool Render() = 0;
    virtual int Draw3DScene(float distance, float tilt, float fov, int, int, unsigned count, UDP3DModel* models) = 0;

protected:
    ~IUDP3DDrawHelper() = default;
};
