#pragma once
// Device agents and controllers over a scripted player, shared by the
// playback tests.
#include <memory>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/playback/LocalPlaybackController.h"
#include "agent/playback/RemotePlaybackController.h"
#include "tests/agent/playback/ScriptedPlayer.h"

namespace xatest {

// A camera of recording server `server`, device `device`.
class PlaybackCamera : public CCameraAgent {
public:
    PlaybackCamera(quint64 server, quint64 device, int connectKind = CDeviceAgent::kConnectKind2x,
                   const std::string& host = "127.0.0.1", int port = 8000)
        : CCameraAgent(nullptr)
    {
        SetConnection(host, port, server, server);
        SetCredentials("admin", "admin");
        SetDeviceId(device);
        SetConnectKind(connectKind);
        SetChannel(2);
    }
};

class PlaybackMetadataDevice : public CMetadataAgent {
public:
    PlaybackMetadataDevice(quint64 server, quint64 device)
    {
        SetConnection("127.0.0.1", 8000, server, server);
        SetDeviceId(device);
    }
};

// Engine functions that hand out `player` once and log its release.
inline SPlaybackEngineFunctions ScriptedEngine(ScriptedPlayer* player, int* releases = nullptr)
{
    SPlaybackEngineFunctions engine;
    engine.create = [player]() -> IPBPlayer* { return player; };
    engine.release = [releases](IPBPlayer** released) {
        if (releases != nullptr)
            ++*releases;
        *released = nullptr;
    };
    return engine;
}

} // namespace xatest
