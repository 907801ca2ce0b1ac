#pragma once
// The sound output library "Ampora" (libAmpora.so): GetSoundDevice hands out
// one playback device. This stand-in plays through ALSA's "default" device;
// when that cannot be opened (a machine without a sound card) the device
// still opens and plays to nothing, so callers never need a second path.
#include <cstdint>

#define AMPORA_EXPORT __attribute__((visibility("default")))

class IPlaySound {
public:
    // 0 when the device is open (a real one or the null one).
    virtual int Open() = 0;
    virtual void Close() = 0;
    // Drops what is queued, for a new stream or after a gap.
    virtual void Reset() = 0;
    // Interleaved signed little-endian PCM (8-bit unsigned) of that format.
    // 0 when taken (what the device cannot take at once is dropped rather
    // than waited for), -1 for bad input or a device that is not open.
    virtual int Play(const uint8_t* data, unsigned long length, int channels, int bitsPerSample,
                     int sampleRate) = 0;
    // Closes the device and frees it.
    virtual void Release() = 0;
    // True while the device plays to nothing.
    virtual bool IsNullDevice() = 0;

protected:
    ~IPlaySound() = default;
};

extern "C" AMPORA_EXPORT IPlaySound* GetSoundDevice();
