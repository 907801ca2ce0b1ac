// The export controller is a playback controller: its video exporter is made
// over the player of the outside controller it was given, or over a player
// of its own made on first need.
#include <gtest/gtest.h>

#include "agent/export/ExportController.h"
#include "tests/agent/playback/PlaybackFixtures.h"

using namespace xatest;

namespace {

IPBPlayer* g_exporterPlayer = nullptr;
int g_exporters = 0;

// Stands for an exporter: only its address is handed back.
struct NoExporter {
    alignas(IVideoExporter*) unsigned char bytes[sizeof(void*)] = {};
} g_exporter;

IVideoExporter* CreateExporter(IPBPlayer* player)
{
    g_exporterPlayer = player;
    ++g_exporters;
    return reinterpret_cast<IVideoExporter*>(&g_exporter);
}

void ReleaseExporter(IVideoExporter** exporter)
{
    *exporter = nullptr;
}

SExportEngineFunctions Engine(ScriptedPlayer* own, int* ownReleases)
{
    SExportEngineFunctions functions;
    functions.createVideoExporter = &CreateExporter;
    functions.releaseVideoExporter = &ReleaseExporter;
    functions.player = ScriptedEngine(own, ownReleases);
    return functions;
}

} // namespace

TEST(ExportControllerPlayer, TheExporterIsMadeOverTheOutsideControllersPlayerOrItsOwn)
{
    ScriptedPlayer outsidePlayer;
    ScriptedPlayer ownPlayer;
    int ownReleases = 0;
    CLocalPlaybackController outside(ScriptedEngine(&outsidePlayer));
    {
        CExportController controller(nullptr, Engine(&ownPlayer, &ownReleases), &outside);
        EXPECT_EQ(controller.Player(), nullptr) << "no player of its own before it is needed";
        controller.CreateVideoExporter();
        EXPECT_EQ(g_exporterPlayer, &outsidePlayer);
        EXPECT_EQ(controller.Player(), nullptr);
        controller.ReleaseVideoExporter();
    }
    EXPECT_EQ(ownReleases, 0);
    {
        CExportController controller(nullptr, Engine(&ownPlayer, &ownReleases), nullptr);
        controller.CreateVideoExporter();
        EXPECT_EQ(g_exporterPlayer, &ownPlayer);
        EXPECT_EQ(controller.Player(), &ownPlayer);
        controller.CreateVideoExporter();
        EXPECT_EQ(g_exporters, 2) << "one exporter while it lives";
    }
    EXPECT_EQ(ownReleases, 1) << "its own player goes with it";
}
