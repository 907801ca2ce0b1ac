/*
 * A fake MxPEG codec library that hands out codec objects through the exported create and release
 * functions and counts how many were ever made and how many are still alive. Decode ignores
 * everything but the first input byte. It fills the object's own buffer with a planar picture and
 * points the result into that buffer, so the data is only valid until the next Decode on that
 * object or its release.
 */
#include "tests/station/video/fakes/FakeMxpegCodec.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "outside/mxpeg_codec/MxPEGCodec.h"

namespace {

// Incremented on every create and never decremented.
std::atomic<int> g_creations{0};
// Rises on create and falls on release, so it reads 0 once each codec made has been released.
std::atomic<int> g_live{0};

class FakeCodec final : public IMxPEGCodec {
public:
    int Initialize() override { return 0; }

    int Decode(const uint8_t* input, int length, MxPEGDecodeResult* result) override
    {
        // An empty input is refused with -1 before input[0] is read.
        if (length < 1)
            return -1;
        const int w = 64, h = 48;
        // For 64 x 48 the luma plane has 3072 bytes and each chroma plane 768, so a full picture
        // is 4608 bytes.
        const size_t luma = static_cast<size_t>(w) * h, chroma = luma / 4;
        m_picture.assign(luma, 0x10);
        m_picture.resize(luma + chroma, 0x80);
        m_picture.resize(luma + 2 * chroma, 0xF0);
        result->data = m_picture.data();
        result->width = w;
        result->height = h;
        result->length = static_cast<int>(m_picture.size());
        switch (input[0]) {
        // Claims only the 3072 luma bytes while width and height still say 64 x 48.
        case 'S': result->length = static_cast<int>(luma); break;
        case 'H': result->width = 16385; result->height = 16; break;
        case 'T': throw std::runtime_error("corrupt picture");
        default: break;
        }
        return 0;
    }

private:
    std::vector<uint8_t> m_picture;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) IMxPEGCodec* CreateMxPEGCodec()
{
    ++g_creations;
    ++g_live;
    return new FakeCodec();
}

__attribute__((visibility("default"))) void ReleaseMxPEGCodec(IMxPEGCodec* codec)
{
    --g_live;
    delete static_cast<FakeCodec*>(codec);
}

int FakeMxpegCreations()
{
    return g_creations;
}

int FakeMxpegLiveObjects()
{
    return g_live;
}

} // extern "C"
