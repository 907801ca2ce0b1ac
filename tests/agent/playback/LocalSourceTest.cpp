// A folder of recordings opened as a server: the device list built from the
// local player's device records (grouping, naming, indexes), the dispatcher
// over a scripted player (an empty folder or a missing local controller
// leave the tree cleared), and the whole road through the centre with the
// engine stand-in's local player over two ffmpeg-made files, FishEye.dat
// blocks in a sub-folder reaching the camera they name and no other.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/IRecordingServerAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/export/FishEyeFile.h"
#include "agent/playback/PlaybackControllerManager.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ServerListItem.h"
#include "agent/session/EventDispatcher.h"
#include "agent/session/EventDispatcherCentre.h"
#include "tests/agent/playback/PlaybackFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

// Builds a device record for the list and dispatcher tests, copying at most one byte less than the
// name buffer, so an over-long name is cut and the copy never touches the buffer's last byte.
SLocalDeviceRecord Record(quint64 serverId, quint64 deviceId, const std::string& name)
{
    SLocalDeviceRecord record;
    record.serverId = serverId;
    record.deviceId = deviceId;
    // For example, a 200-character name copies 143 bytes into the 144-byte buffer.
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
    return record;
}

// "kind id name index" per entry, children indented after their unit.
std::vector<std::string> Lines(const std::vector<SDeviceListItem>& list)
{
    // Units come first, each followed by its children. " off" is added only to disabled entries,
    // so an enabled entry matches an expected string with no suffix.
    std::vector<std::string> lines;
    for (const SDeviceListItem& unit : list) {
        lines.push_back(std::to_string(unit.kind) + " " + std::to_string(unit.id) + " " + unit.name + " " +
                        std::to_string(unit.uiOrder) + (unit.enable ? "" : " off"));
        for (const SDeviceListItem& camera : unit.childList)
            lines.push_back("  " + std::to_string(camera.kind) + " " + std::to_string(camera.id) + " " +
                            camera.name + " " + std::to_string(camera.uiOrder) + (camera.enable ? "" : " off"));
    }
    return lines;
}

// Creates the one QCoreApplication lazily and never deletes it, so every test that calls this
// shares it until the process ends.
QCoreApplication& App()
{
    // These are static because QCoreApplication keeps references to argc and argv, which must
    // outlive the application object.
    static int argc = 1;
    static char name[] = "agent_playback_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// The default text comes from the argument. The single 1920x1080 entry has a two-line text, so
// reading FishEye.dat back must keep line breaks inside an entry.
CalibrateParameterList Calibration(const std::string& text)
{
    CalibrateParameterList calibration;
    calibration.defaultCalibrate = text;
    calibration.specificList = {{1920, 1080, "<lens wide/>\n<lens second line/>"}};
    return calibration;
}

} // namespace

TEST(LocalSourceDeviceList, GroupsAndNamesFollowTheRecords)
{
    // The high 32 bits of a device id are the group key and the low 32 bits the channel. For
    // example, 0x0000000200000005 gives unit 2 and the name "5" when the device part of the name
    // is empty.
    constexpr quint64 k2_5 = 0x0000000200000005ULL;
    constexpr quint64 k7_1 = 0x0000000700000001ULL;
    constexpr quint64 k3_4 = 0x0000000300000004ULL;
    // The high half 0xFFFFFFFF is read signed as -1, and the low half 0x80000000 as -2147483648.
    // The unit id is still printed unsigned as 4294967295.
    constexpr quint64 kMinus = 0xFFFFFFFF80000000ULL;
    // Camera entries carry the whole 64-bit record id, not just the channel.
    const std::string k2_5s = std::to_string(k2_5);
    // A record name is split at its first line feed into group and device names. Each case pairs
    // that rule with the lines Lines() must produce. In the "keyed 7 then 3" case, units are
    // ordered by key while each unit's index follows its first appearance.
    struct Case {
        const char* what;
        std::vector<SLocalDeviceRecord> records;
        std::vector<std::string> lines;
    } cases[] = {
        {"no line feed: the name is both", {Record(9, k2_5, "Cam 3")}, {"5 2 Cam 3 0", "  7 " + k2_5s + " Cam 3 0"}},
        {"an empty group name is the key", {Record(9, k2_5, "\nLobby")}, {"5 2 2 0", "  7 " + k2_5s + " Lobby 0"}},
        {"an empty device name is the channel", {Record(9, k2_5, "Hall\n")}, {"5 2 Hall 0", "  7 " + k2_5s + " 5 0"}},
        {"keys and channels read signed", {Record(9, kMinus, "\n")},
         {"5 4294967295 -1 0", "  7 " + std::to_string(kMinus) + " -2147483648 0"}},
        {"two of a group: one unit, indexes 0 and 1",
         {Record(9, k2_5, "Hall\nA"), Record(9, k2_5 + 1, "Other\nB")},
         {"5 2 Hall 0", "  7 " + k2_5s + " A 0", "  7 " + std::to_string(k2_5 + 1) + " B 1"}},
        {"groups keyed 7 then 3: 3 first, carrying index 1",
         {Record(9, k7_1, "Seven\nX"), Record(9, k3_4, "Three\nY"), Record(9, k7_1 + 1, "Seven\nZ")},
         {"5 3 Three 1", "  7 " + std::to_string(k3_4) + " Y 0", "5 7 Seven 0", "  7 " + std::to_string(k7_1) + " X 0",
          "  7 " + std::to_string(k7_1 + 1) + " Z 1"}},
        {"no records, no entries", {}, {}},
    };
    // The case description is printed on failure, so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(LocalSourceDeviceList(c.records)), c.lines) << c.what;

    // A name filling all 144 bytes without a terminator is read within them.
    SLocalDeviceRecord full = Record(9, k2_5, "");
    // Filling every byte leaves no terminator. The name must still be read within the 144 bytes,
    // and with no line feed the whole name becomes the unit name.
    std::memset(full.name, 'n', sizeof full.name);
    const auto list = LocalSourceDeviceList({full});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, std::string(144, 'n'));
}

TEST(LocalSourceDispatcher, AMissingControllerOrAnEmptyFolderLeavesTheTreeCleared)
{
    // Makes sure a QCoreApplication exists before the dispatcher and its manager are built.
    App();
    ScriptedPlayer player;
    player.localDevices = {Record(9, 1, "Hall\nA")};
    // Kind 1 is the local kind. The maker ignores the kind and always returns a local controller
    // over the scripted player, and no registration or resolver callbacks are given.
    CPlaybackControllerManager manager(1, nullptr, nullptr, nullptr, nullptr, [&](int) -> CPlaybackController* {
        return new CLocalPlaybackController(ScriptedEngine(&player));
    });
    CEventDispatcher dispatcher(&manager);
    CDeviceManager* devices = dispatcher.GetCDeviceManager();

    // Server 9 takes the display name given here. The unit is named after the group part "Hall"
    // and gets id 0. The camera keeps its device id 1 and the name after the line feed.
    dispatcher.OpenLocalSource("/some/folder", 0, 0, "Backup");
    std::vector<std::string> names;
    for (IDeviceAgent* agent : devices->GetDeviceAgentsOfServer(9))
        names.push_back(std::to_string(agent->GetDeviceId()) + " " + agent->GetDisplayName().toStdString());
    // Sorted because the test does not depend on the order the device manager returns agents in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0 Hall", "1 A", "9 Backup"})) << "the server, unit and camera";

    // An empty folder name: cleared, the player not asked.
    const auto Since = [&](size_t from) {
        const auto calls = player.Calls();
        return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end());
    };
    size_t before = player.Calls().size();
    dispatcher.OpenLocalSource("", 0, 0, "Backup");
    EXPECT_TRUE(devices->GetRecordingServerAgents().isEmpty());
    EXPECT_TRUE(devices->GetDeviceAgentsOfServer(9).isEmpty());
    EXPECT_TRUE(Since(before).empty());
    // Even after clearing, a management server agent of the two-x kind remains in the manager.
    ASSERT_NE(devices->GetManagementServerAgent(), nullptr);
    EXPECT_EQ(devices->GetManagementServerKind(), CDeviceManager::kManagementTwoX);

    // A folder without recordings: no recording server either.
    player.localDevices.clear();
    before = player.Calls().size();
    // The two numbers are handed to the player's open call unchanged. When the device count comes
    // back as zero, no recording server is added.
    dispatcher.OpenLocalSource("/some/folder", 3, 4, "Backup");
    EXPECT_TRUE(devices->GetDeviceAgentsOfServer(9).isEmpty());
    EXPECT_EQ(Since(before), (std::vector<std::string>{"OpenLocalFile 3 4", "GetLocalDevices count"}));

    // Without a playback controller manager there is no local controller.
    CEventDispatcher alone(nullptr);
    alone.OpenLocalSource("/some/folder", 0, 0, "Backup");
    EXPECT_TRUE(alone.GetCDeviceManager()->GetRecordingServerAgents().isEmpty());
}

TEST(LocalSourceThroughCentre, AFolderOfRecordingsBecomesOneServerWithItsCalibrations)
{
    App();
    TempDir folder;
    // The nested sub-folders check that a FishEye.dat two levels below the unit folder is still
    // found.
    std::filesystem::create_directories(folder.Path() / "Hall" / "meta" / "deeper");
    // The tree below expects server 7 with cameras 1 and 2, matching the leading numbers of these
    // file names.
    const std::string first = folder.File("Hall/7_1_20231114221320.mkv");
    const std::string second = folder.File("Hall/7_2_20231114221330.mkv");
    // A non-zero result from the ffmpeg helper stops the test here, before any agent is built.
    ASSERT_EQ(MakeTestVideo("176x144", 5, "-c:v libx264 -pix_fmt yuv420p", first), 0);
    ASSERT_EQ(MakeTestVideo("176x144", 5, "-c:v libx264 -pix_fmt yuv420p", second), 0);
    // Camera "2" of server 7 gets the block naming it; a block naming no
    // camera and one of another server change nothing; a block without
    // "CalibrateStart" gives an empty default text.
    const std::string fishEye = folder.File("Hall/meta/deeper/FishEye.dat");
    // Blocks are appended to the same file in this order; only the first one names a camera that
    // exists under server 7.
    ASSERT_TRUE(AppendFishEyeBlock(QString::fromStdString(fishEye), 7, 2, "2", Calibration("<lens a/>")));
    ASSERT_TRUE(AppendFishEyeBlock(QString::fromStdString(fishEye), 7, 9, "Gate", Calibration("<lens g/>")));
    ASSERT_TRUE(AppendFishEyeBlock(QString::fromStdString(fishEye), 8, 1, "1", Calibration("<lens o/>")));
    // A block whose opener is not "CalibrateStart": an empty default text,
    // its entry still read.
    WriteFile(folder.File("Hall/FishEye.dat"),
              "noise\nstart\n7\n1\n1\nnot a start\n1\n640\n480\nCalibrateStart\n<lens e/>\nCalibrateEnd\nend\n");
    // A folder reached through a symbolic link is not walked (were it, its
    // block would come after the one in "meta").
    TempDir outside;
    // This block names the same camera as the first block. The assertion on camera 2 would fail if
    // the linked folder were walked.
    ASSERT_TRUE(AppendFishEyeBlock(QString::fromStdString(outside.File("FishEye.dat")), 7, 2, "2",
                                   Calibration("<lens linked/>")));
    std::filesystem::create_directory_symlink(outside.Path(), folder.Path() / "Hall" / "z-link");

    CEventDispatcherCentre centre;
    // The third and fourth arguments here are both 0, and the last argument becomes the recording
    // server's display name.
    centre.OpenLocalSource(folder.Path().string(), 0, 0, "Backup disk");
    IDeviceManager* devices = centre.GetDeviceManager();
    ASSERT_NE(devices, nullptr);

    // The management server is among the server agents too, so only recording servers are kept.
    QList<IServerAgent*> servers;
    for (IServerAgent* server : devices->GetAllServerAgents())
        if (dynamic_cast<IRecordingServerAgent*>(server) != nullptr)
            servers.push_back(server);
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers[0]->GetDeviceId(), 7u);
    EXPECT_EQ(servers[0]->GetDisplayName(), "Backup disk");
    // A local source has no network peer, so its host is reported as 0.0.0.0.
    EXPECT_EQ(servers[0]->GetHostAddress(), "0.0.0.0");

    std::vector<std::string> tree;
    CCameraAgent* cameraOne = nullptr;
    CCameraAgent* cameraTwo = nullptr;
    for (IDeviceAgent* agent : devices->GetDeviceAgentsOfServer(7)) {
        auto* camera = dynamic_cast<CCameraAgent*>(agent);
        // Each agent is classed as camera, server or unit, tested in that order.
        const bool server = dynamic_cast<IServerAgent*>(agent) != nullptr;
        tree.push_back(std::string(camera ? "camera " : server ? "server " : "unit ") + std::to_string(agent->GetDeviceId()) + " " +
                       agent->GetDisplayName().toStdString());
        if (camera && agent->GetDeviceId() == 1)
            cameraOne = camera;
        if (camera && agent->GetDeviceId() == 2)
            cameraTwo = camera;
    }
    std::sort(tree.begin(), tree.end());
    // The unit takes the sub-folder name "Hall". Cameras are named by their ids, and the recording
    // server appears among the agents of server 7.
    EXPECT_EQ(tree, (std::vector<std::string>{"camera 1 1", "camera 2 2", "server 7 Backup disk", "unit 0 Hall"}));
    ASSERT_NE(cameraOne, nullptr);
    ASSERT_NE(cameraTwo, nullptr);
    EXPECT_EQ(cameraTwo->GetFisheyeCalibrationAll(), Calibration("<lens a/>"));
    // Camera 1 gets only the hand-written block: an empty default text and its single 640x480
    // entry.
    CalibrateParameterList entryOnly;
    entryOnly.specificList = {{640, 480, "<lens e/>"}};
    EXPECT_EQ(cameraOne->GetFisheyeCalibrationAll(), entryOnly) << "the block without CalibrateStart";

    // A folder without recordings leaves the tree cleared.
    TempDir none;
    CEventDispatcherCentre another;
    // A new centre is used so the empty folder is opened on a fresh tree.
    another.OpenLocalSource(none.Path().string(), 0, 0, "Backup disk");
    bool anyServer = false;
    for (IServerAgent* server : another.GetDeviceManager()->GetAllServerAgents())
        anyServer = anyServer || dynamic_cast<IRecordingServerAgent*>(server) != nullptr;
    EXPECT_FALSE(anyServer);
}

TEST(LocalSourceCtl, LocalPrintsTheFoldersTreeAsJsonLines)
{
    TempDir folder;
    std::filesystem::create_directories(folder.Path() / "Gate");
    ASSERT_EQ(MakeTestVideo("176x144", 5, "-c:v libx264 -pix_fmt yuv420p", folder.File("Gate/3_4_20231114221320.mkv")),
              0);
    ASSERT_TRUE(AppendFishEyeBlock(QString::fromStdString(folder.File("FishEye.dat")), 3, 4, "4",
                                   Calibration("<lens a/>")));
    ChildProcess child;
    // Runs the agent control binary's local command on the folder. Its standard output is read
    // line by line until ReadLine fails, and the exit code must be 0.
    ASSERT_TRUE(child.Start({XA_AGENTCTL, "local", "--folder", folder.Path().string(), "--name", "Disk"}));
    std::vector<std::string> lines;
    std::string line;
    while (child.ReadLine(line, 60000))
        lines.push_back(line);
    EXPECT_EQ(child.Finish(10000), 0);
    // Every line shares this prefix. The keys after it appear in alphabetical order, and the lines
    // come as management, unit, recording server, then camera.
    const std::string head = R"({"address":"0.0.0.0:0","connectKind":1,"device":)";
    // Only the camera line has a fisheye object. Its entries count is 1 because Calibration adds
    // one specific entry.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         head + R"("0","hostServer":"0","kind":"management","name":"","parent":"0","server":"0"})",
                         head + R"("0","hostServer":"0","kind":"unit","name":"Gate","parent":"0","server":"3"})",
                         head + R"("3","hostServer":"0","kind":"recording","name":"Disk","parent":"0","server":"3"})",
                         head + R"("4","fisheye":{"default":"<lens a/>","entries":1},"hostServer":"0","kind":"camera",)"
                                R"("name":"4","parent":"0","server":"3"})",
                     }));
}
