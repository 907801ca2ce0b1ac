#pragma once
// The ImmerVision camera interface: one object dewarps the pictures of one
// fisheye pane. The caller describes its input and output pictures once
// (SetVideoParams) and keeps those records alive: every Update reads the
// picture addresses they hold at that moment, so the caller may point the
// input record at each new picture. Every operation answers 0 on success.
//
// View type codes: 0 one PTZ view, 1 quad (four PTZ views, 2 x 2), 2 perimeter
// (a panorama: 360 degrees on a ceiling or ground mount, 180 on a wall).
// Camera positions: 0 wall, 1 ceiling, 2 ground. Positions are degrees: pan,
// tilt (wall: up from the axis; ceiling and ground: from the horizon towards
// the axis) and zoom, the view's horizontal field of view. The lens circle is
// centred in the picture with a radius of half its shorter side.
#include <cstdint>
#include <memory>

#define IMV_EXPORT __attribute__((visibility("default")))

// A picture handed to the library: its size, the visible part's origin and
// size (the whole picture), and its first byte.
struct IMV_Buffer {
    uint32_t width;
    uint32_t height;
    uint32_t frameX;
    uint32_t frameY;
    uint32_t frameWidth;
    uint32_t frameHeight;
    uint8_t* data;
};

// One entry of the lens list: an id and a zero-terminated name.
struct IMV_LensDescription {
    uintptr_t id;
    const char* name;
};

// Colour formats of SetVideoParams.
inline constexpr unsigned long IMV_FORMAT_RGB24 = 4;
inline constexpr unsigned long IMV_FORMAT_I420 = 11;

// Answers other than 0.
inline constexpr unsigned long IMV_ERROR_BUFFER = 1;
inline constexpr unsigned long IMV_ERROR_FORMAT = 2;
inline constexpr unsigned long IMV_ERROR_VIEW = 3;
inline constexpr unsigned long IMV_ERROR_POSITION = 4;
inline constexpr unsigned long IMV_ERROR_LENS = 5;
inline constexpr unsigned long IMV_ERROR_NOT_READY = 6;

class IMV_EXPORT IMV_CameraInterface {
public:
    IMV_CameraInterface();
    virtual ~IMV_CameraInterface();
    IMV_CameraInterface(const IMV_CameraInterface&) = delete;
    IMV_CameraInterface& operator=(const IMV_CameraInterface&) = delete;

    // Both records must describe the same picture size; the output holds
    // w x h x 3 bytes (I420 output uses the first w x h x 3 / 2).
    virtual unsigned long SetVideoParams(IMV_Buffer* input, IMV_Buffer* output, unsigned long colourFormat,
                                         unsigned long viewType, unsigned long cameraPosition);
    virtual unsigned long SetLens(const char* name);
    virtual unsigned long SetZoomLimits(float minimum, float maximum);
    // mode 0 goes to the position, 1 moves by the amounts; the settled
    // position is written back.
    virtual unsigned long SetPosition(float* pan, float* tilt, float* zoom, unsigned long mode, unsigned long view);
    virtual unsigned long GetPosition(float* pan, float* tilt, float* zoom, unsigned long view);
    virtual unsigned long SetViewType(unsigned long viewType);
    virtual unsigned long SetCameraPosition(unsigned long cameraPosition);
    // Renders the current views from the input picture into the output.
    virtual unsigned long Update();
    virtual const IMV_LensDescription* GetLensDescription();
    virtual unsigned long GetLensDescriptionCount();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
