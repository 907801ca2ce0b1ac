#pragma once
// A playback controller over recording servers (the engine's playback
// player).
#include "agent/playback/PlaybackController.h"

class CRemotePlaybackController : public CPlaybackController, public IRemotePlaybackController {
public:
    // The player from the engine library "xaclientengine".
    CRemotePlaybackController();
    // A player from `engine` (tests).
    explicit CRemotePlaybackController(SPlaybackEngineFunctions engine);

private:
    explicit CRemotePlaybackController(std::unique_ptr<CDynamicLibrary> library);

public:

    bool GetStreamBitrates(std::map<qulonglong, float>* out) override;
};
