#pragma once
// A stream client of recorded media: one device's session on a playback
// player that the playback controller owns and drives (play, pause, seek,
// speed). The client only opens and closes its session and passes the
// media on.
#include "agent/api/IStreamClient.h"

class IPlaybackStreamClient : public virtual IStreamClient {
public:
    // The engine session handle (0 while closed).
    virtual int GetSessionHandle() const = 0;
    // Hands the value to the player for this session (only while one is
    // open); the station passes 0 right after it registers.
    virtual void SetPlayerOption(int value) = 0;
};
