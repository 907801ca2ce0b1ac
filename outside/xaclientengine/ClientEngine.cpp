// The exports of the streaming engine stand-in.
#include "agent/api/ClientEngine.h"
#include "agent/api/EventQuerier.h"
#include "outside/xaclientengine/EventQuerier.h"
#include "outside/xaclientengine/LiveViewPlayer.h"

extern "C" __attribute__((visibility("default"))) ILiveViewPlayer* createLiveViewPlayer()
{
    return new xaengine::LiveViewPlayer();
}

extern "C" __attribute__((visibility("default"))) IEventQuerier* createEventQuerier()
{
    return new xaengine::EventQuerier();
}

extern "C" __attribute__((visibility("default"))) void releaseEventQuerier(IEventQuerier** querier)
{
    if (querier == nullptr)
        return;
    delete *querier;
    *querier = nullptr;
}
