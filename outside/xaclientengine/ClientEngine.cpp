// The exports of the streaming engine stand-in.
#include "agent/api/ClientEngine.h"
#include "outside/xaclientengine/LiveViewPlayer.h"

extern "C" __attribute__((visibility("default"))) ILiveViewPlayer* createLiveViewPlayer()
{
    return new xaengine::LiveViewPlayer();
}
