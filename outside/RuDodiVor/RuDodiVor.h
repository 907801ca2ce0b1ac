#pragma once
// The generic dewarping library: GetRuDodiVorCore makes an engine object,
// DeleteFishEyeCore frees it. The engine dewarps pictures of an equidistant
// fisheye lens whose circle is given by four lens values (centre x and y as
// fractions of the picture's width and height, radius as fractions of the
// width and of the height; 0.5 each: the ellipse touching the picture's
// sides) and a rotation about the lens axis in radians; the lens sees
// SetFieldOfView degrees across its circle (180 at first).
//
// View modes: 0 one rectilinear view, 1 four of them 2 x 2, 2 a dual
// panorama (two strips of 180 degrees on a ceiling or ground mount, of 90 on
// a wall). Positions are degrees: pan, tilt (wall: up from the axis; ceiling
// and ground: from the horizon towards the axis) and zoom, the view's
// horizontal field of view from 20 to 170 (below 1: 90). SetOption(true)
// samples bilinearly, false takes the nearest pixel.
#include <cstdint>

// A picture handed to the engine: size, format (0 planar 4:2:0, 1 packed
// 24-bit RGB), first byte, and a word kept 0.
struct DewarpPicture {
    int32_t width;
    int32_t height;
    int32_t format;
    uint8_t* picture;
    int32_t reserved;
};

class IRuDodiVorCore {
public:
    virtual void Init() = 0;
    virtual void Uninit() = 0;
    // 0 when the dewarped picture of `input` is in output.picture (same size
    // and format, another buffer).
    virtual int Process(const DewarpPicture* input, DewarpPicture output) = 0;
    virtual void SetOption(bool bilinear) = 0;
    // Four lens values and the rotation in radians.
    virtual bool GetLensGeometry(float values[5]) = 0;
    // The lens values of the circle a picture shows (the rotation is the
    // present one); false when no circle is found.
    virtual bool DetectLensGeometry(const DewarpPicture* picture, float values[5]) = 0;
    virtual void SetLensGeometry(float centreX, float centreY, float radiusX, float radiusY, float rotation) = 0;
    virtual void SetFieldOfView(int degrees) = 0;
    // direction 1: the source picture point shown at (x, y) of the last
    // processed view; false outside the lens circle or before a picture.
    virtual bool MapPoint(float x, float y, float* outX, float* outY, int direction) = 0;
    virtual bool SetPosition(float pan, float tilt, float zoom, int view) = 0;
    virtual bool MovePosition(float pan, float tilt, float zoom, int view) = 0;
    virtual bool SetViewMode(int mode) = 0;
    virtual bool SetCameraPosition(int position) = 0;
    virtual bool GetPosition(float* pan, float* tilt, float* zoom, int view) = 0;

protected:
    virtual ~IRuDodiVorCore() = default;
};

#define RUDODIVOR_EXPORT extern "C" __attribute__((visibility("default")))

using GetRuDodiVorCoreProc = IRuDodiVorCore* (*)();
using DeleteFishEyeCoreProc = void (*)(IRuDodiVorCore*);

RUDODIVOR_EXPORT IRuDodiVorCore* GetRuDodiVorCore();
RUDODIVOR_EXPORT void DeleteFishEyeCore(IRuDodiVorCore* core);
