#pragma once
// The streaming engine libxaclientengine.so as the agents and the station see
// it, and as its stand-in implements it: the exports, the objects they make
// with their operations in a fixed order, the callbacks, and the per-frame
// record. The engine is loaded by name at run time (CDynamicLibrary) and each
// export is looked up when it is needed; a missing library or export leaves
// the caller without the object.
//
// Sessions are described by an SConnectSessionInfo passed by address; it
// stays valid until the matching close. Callbacks run on the engine's
// threads; their last argument is the context the caller passed. Media
// arrive as a SysUtils::RefcntPointer by value.
#include <cstdint>

#include "agent/api/AgentTypes.h"
#include "agent/api/ConnectSessionInfo.h"
#include "agent/api/RefcntPointer.h"

// The playback player. Its operations belong to the playback work; here it
// carries the per-frame record shared by every media callback.
class IPBPlayer {
public:
    // The record that accompanies each frame. Fields in the engine's order at
    // the native width (the embedded holder carries pointers).
    struct frameInfo {
        int32_t lensSetting = -1;  // fisheye lens configuration number
        int32_t lensSdkId = 0;
        uint8_t startFlag = 0;     // set by the engine on a frame playback may start with
        char text[144] = {};
        alignas(8) uint32_t engineValues[5] = {};
        SysUtils::RefcntPointer object;
        uint32_t engineValues2[4] = {};

        frameInfo() = default;
        // Scalars and text byte for byte, the holder by its own rules.
        frameInfo(const frameInfo&) = default;
        frameInfo& operator=(const frameInfo&) = default;
        ~frameInfo() = default;
    };

protected:
    virtual ~IPBPlayer() = default;
};

// Media and status callbacks of a live session.
using EngineVideoCallback = void (*)(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                     int lensSetting, int lensSdkId, int unused, void* context);
using EngineAudioCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                                     int samplesPerSecond, int channels, void* context);
using EngineMetadataCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, void* context);
using EngineStatusCallback = void (*)(int status, void* context);

// Status codes a live session reports.
namespace EngineStatus {
inline constexpr int kConnectFailed = 2;   // login or connection failed
inline constexpr int kEngineEvent = 6;
inline constexpr int kStreamLost = 7;      // broken or silent media
inline constexpr int kCodecKnown = 8;      // the codec operation now answers
inline constexpr int kSessionRefused = 11; // the server answered with an error
} // namespace EngineStatus

// Session types of SConnectSessionInfo::sessionType.
inline constexpr int kEngineSessionVideo = 2;
inline constexpr int kEngineSessionMetadata = 3;

// The live player: one per process, shared by every live client. Operations
// in this order.
class ILiveViewPlayer {
public:
    // 0: deleting destructor.
    virtual ~ILiveViewPlayer() = default;
    // 1: opens a session; writes its handle (0: refused) and answers it.
    // `record` stays valid until the close. Null callbacks are not called.
    virtual int Open(int* handle, const SConnectSessionInfo* record, EngineVideoCallback video, void* videoContext,
                     EngineAudioCallback audio, void* audioContext, EngineMetadataCallback metadata,
                     void* metadataContext, EngineStatusCallback status, void* statusContext, int reserved) = 0;
    // 2: ends the session and sets the handle to 0; when it returns no
    // callback of the session runs any more.
    virtual void Close(int* handle) = 0;
    // 3: bits per second of the session (0 without one).
    virtual float GetBitrate(int handle) = 0;
    // 4: decoded pictures per second of the session (0 without one).
    virtual float GetFrameRate(int handle) = 0;
    // 5: the one session whose audio is played; 0 clears it.
    virtual void SetAudioSession(int handle) = 0;
    // 6: a value the session carries; answers whether the session exists.
    virtual bool SetSessionValue(int handle, int value) = 0;
    // 7: whether the session is the audio session.
    virtual bool IsAudioPlaying(int handle) = 0;
    // 8: the session's codec name into a buffer of 260 bytes (UTF-8, empty
    // until status 8).
    virtual void GetCodecName(int handle, char* buffer) = 0;
};

inline constexpr int kEngineCodecNameSize = 260;

// Exports (plain C).
extern "C" {
using CreateLiveViewPlayerFunction = ILiveViewPlayer* (*)();
}
inline constexpr const char* kEngineLibraryName = "xaclientengine";
inline constexpr const char* kCreateLiveViewPlayerExport = "createLiveViewPlayer";

static_assert(sizeof(SysUtils::RefcntPointer) == 3 * sizeof(void*));
static_assert(sizeof(IPBPlayer::frameInfo) == (sizeof(void*) == 8 ? 224 : 208));
