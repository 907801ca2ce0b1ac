// The exports of the streaming engine stand-in.
#include "agent/api/ClientEngine.h"
#include "agent/api/EventQuerier.h"
#include "outside/xaclientengine/EventQuerier.h"
#include "outside/xaclientengine/LiveViewPlayer.h"
#include "outside/xaclientengine/LocalPlaybackPlayer.h"
#include "outside/xaclientengine/PlaybackPlayer.h"
#include "outside/xaclientengine/QueryMetadata.h"
#include "outside/xaclientengine/VideoBackuper.h"
#include "outside/xaclientengine/VideoExporter.h"
#include "outside/xaclientengine/VideoLogGetter.h"
#include "outside/xaclientengine/XaxpManager.h"

#include "outside/standin/StandInJournal.h"

// The player is created with new and handed to the caller, who owns it from here on.
extern "C" __attribute__((visibility("default"))) ILiveViewPlayer* createLiveViewPlayer()
{
    return new xaengine::LiveViewPlayer();
}

extern "C" __attribute__((visibility("default"))) IPBPlayer* createPlayBackPlayer()
{
    return new xaengine::PlaybackPlayer();
}

extern "C" __attribute__((visibility("default"))) IPBPlayer* createLocalPlayBackPlayer()
{
    return new xaengine::LocalPlaybackPlayer();
}

// Deletes the player and nulls the caller's variable, so a second release through the same
// variable deletes null. A null argument is ignored. Players from both createPlayBackPlayer and
// createLocalPlayBackPlayer come back through this one function, since both return IPBPlayer.
extern "C" __attribute__((visibility("default"))) void releasePlayBackPlayer(IPBPlayer** player)
{
    if (player == nullptr)
        return;
    delete *player;
    *player = nullptr;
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

extern "C" __attribute__((visibility("default"))) IVideoLogGetter* createVideoLogGetter()
{
    return new xaengine::VideoLogGetter();
}

extern "C" __attribute__((visibility("default"))) void releaseVideoLogGetter(IVideoLogGetter** getter)
{
    if (getter == nullptr)
        return;
    delete *getter;
    *getter = nullptr;
}

extern "C" __attribute__((visibility("default"))) IQueryMetadata* createQueryMetadata()
{
    xastandin::CJournalEntry("createQueryMetadata").Write();
    return new xaengine::QueryMetadata();
}

extern "C" __attribute__((visibility("default"))) void releaseQueryMetadata(IQueryMetadata** query)
{
    if (query == nullptr)
        return;
    xastandin::CJournalEntry("releaseQueryMetadata").Write();
    delete *query;
    *query = nullptr;
}

// The manager lives as long as the library.
extern "C" __attribute__((visibility("default"))) IXaxpManager* GetXaxpManager()
{
    // A function-local static is built on the first call, once even under concurrent first calls,
    // and destroyed when the library unloads. Every caller gets the same pointer and must not
    // delete it.
    static xaengine::XaxpManager manager;
    return &manager;
}

// The player argument is ignored. Each exporter is built the same way, whatever player it is
// given.
extern "C" __attribute__((visibility("default"))) IVideoExporter* createVideoExporter(IPBPlayer*)
{
    return new xaengine::VideoExporter();
}

extern "C" __attribute__((visibility("default"))) void releaseVideoExporter(IVideoExporter** exporter)
{
    if (exporter == nullptr)
        return;
    delete *exporter;
    *exporter = nullptr;
}

extern "C" __attribute__((visibility("default"))) IVideoBackuper* createVideoBackuper()
{
    return new xaengine::VideoBackuper();
}

extern "C" __attribute__((visibility("default"))) void releaseVideoBackuper(IVideoBackuper** backuper)
{
    if (backuper == nullptr)
        return;
    delete *backuper;
    *backuper = nullptr;
}
