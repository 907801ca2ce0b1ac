#pragma once
// The MxPEG codec object of the outside library "mxpeg_codec", as the station
// uses it: made by CreateMxPEGCodec, initialised once, fed one MxPEG picture
// at a time, released by ReleaseMxPEGCodec (never deleted by the caller).
#include <cstdint>

// The picture of the last successful Decode: planar 4:2:0 with the V plane
// before the U plane (luma w x h, then V and U of ((w + 1) / 2) x ((h + 1) / 2)
// bytes each), video range. The data belongs to the codec object and stays
// valid until its next Decode or its release.
struct MxPEGDecodeResult {
    uint8_t* data = nullptr;
    int length = 0;
    int width = 0;
    int height = 0;
};

class IMxPEGCodec {
public:
    // 0 on success; called once after creation.
    virtual int Initialize() = 0;
    // Decodes one MxPEG picture (a full JPEG picture, or a delta picture that
    // carries only the changed blocks and refers to the picture before it).
    // 0 on success with the result filled.
    virtual int Decode(const uint8_t* input, int length, MxPEGDecodeResult* result) = 0;

protected:
    ~IMxPEGCodec() = default;
};

extern "C" {
typedef IMxPEGCodec* (*CreateMxPEGCodecProc)();
typedef void (*ReleaseMxPEGCodecProc)(IMxPEGCodec* codec);
__attribute__((visibility("default"))) IMxPEGCodec* CreateMxPEGCodec();
__attribute__((visibility("default"))) void ReleaseMxPEGCodec(IMxPEGCodec* codec);
}
