#pragma once
// Scales one packed planar 4:2:0 picture to another size through the outside
// image-scaling library "swscale-0.dll", which it loads itself. The library's
// scaling context is set up again only when one of the four sizes changes.
//
// No lock of its own: its owner uses it under the channel's lock.
#include <cstdint>
#include <string>

#include "outside/swscale-0/Scaler.h"
#include "platform/DynamicLibrary.h"

class Cswscale {
public:
    // Flag words of the set-up: area averaging for large sources, fast
    // bilinear filtering for small ones (each with the old MMX and MMX2 bits).
    static constexpr unsigned kAreaFlags = 0xA0000020u;
    static constexpr unsigned kFastBilinearFlags = 0xA0000001u;

    // swapChroma: source pictures carry V before U; destinations get U first.
    explicit Cswscale(bool swapChroma, const std::string& libraryName = "swscale-0.dll");
    virtual ~Cswscale();
    Cswscale(const Cswscale&) = delete;
    Cswscale& operator=(const Cswscale&) = delete;

    // -1 without a scaler or when the set-up for these sizes failed (the
    // destination is left as it was); 0 when the sizes are equal and the
    // picture was copied; otherwise the library's answer (1 scaled, 0 not).
    // The destination holds GetI420BufferSize(destinationWidth,
    // destinationHeight) bytes.
    int Scale(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth,
              int destinationHeight);

    // How often the library was set up, and with which flags the last time.
    int SetupCount() const { return m_setupCount; }
    unsigned SetupFlags() const { return m_setupFlags; }

private:
    bool Setup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
    void Copy(const uint8_t* source, int width, int height, uint8_t* destination) const;

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_destinationWidth = 0;
    int m_destinationHeight = 0;
    const bool m_swapChroma;
    platform::DynamicLibrary m_library;
    IScaler* m_scaler = nullptr;
    bool m_setUp = false;
    int m_setupCount = 0;
    unsigned m_setupFlags = 0;
};
