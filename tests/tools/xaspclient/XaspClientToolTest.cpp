// The xaspclient tool against the fake XASP server: every operation, with a
// login of its own or a given session, its "Key: value" output and its exit
// status.
#include <gtest/gtest.h>

#include <string>

#include "tests/peers/xasp/XaspDeviceService.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/bridge/PtzPresetBodies.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;

    bool Has(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
};

struct ToolRig {
    ToolRig() : login(server, LoginOptions()), settings(server, SettingsOptions()) {}

    static XaspLoginOptions LoginOptions()
    {
        XaspLoginOptions options;
        options.sessionNo = 4242;
        return options;
    }

    XaspSettingsOptions SettingsOptions()
    {
        XaspSettingsOptions options;
        jpeg = MakeTestJpeg("320x240", dir.File("made.jpg"));
        options.snapshot = jpeg;
        options.emapFiles["floor1.jpg"] = jpeg;
        options.langPackFiles["de.lng"] = "Hallo";
        options.cameraProfiles["12"] = "Camera-Profile: 1080p\r\n";
        options.privacyMasks = "PrivacyMask_DeviceCount: 1\r\nPrivacyMask0000_DeviceID: 7\r\n"
                               "PrivacyMask0000_PassWord: mask-secret\r\n";
        options.ivsSettings = "IVSServerCount: 1\r\nIVSServerName_0000: Analytics\r\n"
                              "IVSServerPassword_0000: ivs-secret\r\nIVSServerDeviceCount_0000: 1\r\n"
                              "IVSDeviceName_0000_0000: Door\r\nIVSDeviceZoneCount_0000_0000: 1\r\n"
                              "IVSZoneName_0000_0000_0000: Entry\r\nIVSZoneEventCount_0000_0000_0000: 1\r\n"
                              "IVSZoneEventOccurTime_0000_0000_0000_0000: 1800000000123\r\n";
        options.nextPosId = 8;
        options.posSources = {{"PosId: 5\r\nName: Till 1\r\nAssociation-Count: 1\r\n",
                               {"CameraId: 3\r\nbUseDefault: 0\r\nTop: 100\r\n"}}};
        return options;
    }

    ToolRun Run(const std::string& arguments, bool loggedIn = true) const
    {
        ToolRun run;
        const std::string who = loggedIn ? " --user admin --password admin " : " ";
        run.exitCode = RunCommand(std::string(XA_XASPCLIENT) + " -p " + std::to_string(server.Port()) + " -t 3000"
                                      + who + arguments + " 2>&1",
                                  &run.output);
        return run;
    }

    TempDir dir;
    std::string jpeg;
    XaspFakeServer server;
    XaspLoginService login;
    XaspSettingsService settings;
};

// The tool's PTZ operations against the fake server's PTZ service.
struct PtzToolRig : ToolRig {
    PtzToolRig() : ptz(server, PtzOptions()) {}

    static XaspPtzOptions PtzOptions()
    {
        XaspPtzOptions options;
        options.presetBody = PythonPresetBody("full");
        options.ptzInfoLines = "MaxPresetNumber: 1\r\nPresetSet_0: true\r\nPresetName_0: Gate\r\n"
                               "PresetDwells_0: 5\r\nMaxPatrolGroupNum: 1\r\nMaxPatrolPointNum: 2\r\n"
                               "PatrolPresetPoint_0_0: 4\r\nPatrolPresetPoint_0_1: 6\r\nPatrolPointCount_0: 2\r\n"
                               "PatrolName_0: Night\r\nLockPTZ: 1\r\nHasLockPTZPrivilege: 1\r\n";
        options.userPresetLines = "UDPCount: 1\r\nUDP0000_IsPresetSet: 1\r\nUDP0000_PresetNumber: 40\r\n"
                                  "UDP0000_PresetName: Lobby\r\n";
        return options;
    }

    XaspPtzService ptz;
};

struct ToolCase {
    std::string arguments;
    std::vector<std::string> lines;
};

// Each run succeeds, prints its lines and no secret.
void ExpectToolCases(const ToolRig& rig, const std::vector<ToolCase>& cases)
{
    for (const ToolCase& c : cases) {
        const ToolRun run = rig.Run(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(run.Has("Result: 1")) << c.arguments << "\n" << run.output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(run.Has(line)) << c.arguments << ": " << line << "\n" << run.output;
        EXPECT_EQ(run.output.find("secret"), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

} // namespace

TEST(XaspClientTool, RunsEveryOperationAgainstTheFakeServer)
{
    ToolRig rig;
    ASSERT_FALSE(rig.jpeg.empty()) << "ffmpeg made no JPEG";
    WriteFile(rig.dir.File("mask.txt"), "PrivacyMask_DeviceCount: 0\r\n");
    WriteFile(rig.dir.File("pos.txt"), "Pos-Count: 1\nPosId_0000: 9\nName_0000: Kiosk\nAssociation-Count_0000: 1\n"
                                       "CameraId_0000_0000: 4\n");
    const std::vector<ToolCase> cases = {
        {"emapversion", {"EMap-Version: 3"}},
        {"emapget name=floor1.jpg prefix=" + rig.dir.File("got-"), {}},
        {"emapset file=" + rig.dir.File("got-floor1.jpg"), {}},
        {"emapdelete name=floor1.jpg", {}},
        {"langpackversion", {"LangPack-Version: 5.2.1"}},
        {"langpackget name=de.lng folder=" + rig.dir.Path().string(), {}},
        {"profiles", {"Content-Length: 51", "Profile-Count: 2", "Profile_0: High"}},
        {"cameraprofiles deviceid=12", {"Camera-Profile: 1080p"}},
        {"privacymask", {"PrivacyMask0000_DeviceID: 7", "PrivacyMask0000_PassWord: ********"}},
        {"setprivacymask file=" + rig.dir.File("mask.txt"), {}},
        {"snapshot deviceid=7 resolution=1 file=" + rig.dir.File("snap.jpg"),
         {"Content-Length: " + std::to_string(rig.jpeg.size())}},
        {"ivssettings",
         {"IVSServerCount: 1", "IVSServerName_0000: Analytics", "IVSServerPassword_0000: ********",
          "IVSDeviceName_0000_0000: Door", "IVSZoneName_0000_0000_0000: Entry",
          "IVSZoneEventOccurTime_0000_0000_0000_0000: 1800000000123"}},
        {"ivstextsession", {}},
        {"possettings deleted=1",
         {"Next-PosID: 8", "Pos-Count: 1", "PosId_0000: 5", "Name_0000: Till 1", "Association-Count_0000: 1",
          "CameraId_0000_0000: 3", "bUseDefault_0000_0000: 0", "MetaSourceID_0000: 140000"}},
        {"setpossettings file=" + rig.dir.File("pos.txt"), {}},
    };
    ExpectToolCases(rig, cases);
    EXPECT_EQ(ReadFile(rig.dir.File("got-floor1.jpg")), rig.jpeg);
    EXPECT_EQ(ReadFile(rig.dir.File("snap.jpg")), rig.jpeg);
    EXPECT_EQ(ProbeVideo(rig.dir.File("snap.jpg")).width, 320);
    EXPECT_EQ(ReadFile(rig.dir.File("de.lng")), "Hallo");
    EXPECT_EQ(rig.settings.EMapFiles().count("floor1.jpg"), 0u) << "uploaded, then deleted";
    EXPECT_EQ(rig.settings.PrivacyMasks(), "PrivacyMask_DeviceCount: 0\r\n");
    ASSERT_EQ(rig.settings.PosSets().size(), 1u);
    EXPECT_EQ(rig.settings.PosSets()[0].parts.at(1).rfind("CameraId: 4\r\n", 0), 0u);
    // Every run logged in and out again.
    EXPECT_EQ(rig.server.Requests("USERLOGIN").size(), std::size(cases));
    EXPECT_EQ(rig.server.Requests("USERLOGOUT").size(), std::size(cases));

    // What possettings prints, setpossettings takes back.
    WriteFile(rig.dir.File("round.txt"), rig.Run("possettings").output);
    EXPECT_EQ(rig.Run("setpossettings file=" + rig.dir.File("round.txt")).exitCode, 0);
    EXPECT_EQ(rig.Run("possettings").output, ReadFile(rig.dir.File("round.txt")));
}

TEST(XaspClientTool, RunsThePTZOperations)
{
    PtzToolRig rig;
    WriteFile(rig.dir.File("patrol.txt"), "PatrolEnabled: 1\nPatrolPresetPoint_1_0: 8\nPatrolPointCount_1: 1\n"
                                          "PatrolName_1: Tour B\n");
    const std::vector<ToolCase> cases = {
        {"ptz control=Home", {}},
        {"ptz control=PresetGo\\ 3 version=1", {}},
        {"joystick x=-5 y=7 z=0", {}},
        {"ptzpresets",
         {"Camera-ContinusPatrol: disable", "PTZCapability: 256", "MaxPresetNumber: 40", "PresetName_31: Preset 31",
          "PatrolName_3: Tour 3", "PatrolPresetPoint_3_12: 312", "UserPresetNumber_8: 508"}},
        {"ptzpresets version=1", {"MaxPresetNumber: 40"}},
        {"ptzinfo",
         {"PresetSet_0: true", "PresetName_0: Gate", "PresetDwells_0: 53", "PatrolPresetPoint_0_1: 6",
          "PatrolName_0: Night", "LockPTZ: 1"}},
        {"userpresets", {"UserPresetName_0: Lobby", "UserPresetNumber_0: 40", "UserPresetSet_0: true"}},
        {"setpatrol cameraid=9 file=" + rig.dir.File("patrol.txt"), {}},
    };
    ExpectToolCases(rig, cases);
    const auto controls = rig.server.Requests("PTZCONTROL");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].token, "XASP/2.0");
    EXPECT_EQ(controls[1].Header("Control"), "PresetGo 3");
    EXPECT_EQ(controls[1].token, "XASP/1.0");
    ASSERT_EQ(rig.server.Requests("JOYSTICKPTZCONTROL").size(), 1u);
    EXPECT_EQ(rig.server.Requests("JOYSTICKPTZCONTROL")[0].Header("x"), "-5");
    const auto patrols = rig.server.Requests("SETPATROLSETTING");
    ASSERT_EQ(patrols.size(), 1u);
    EXPECT_EQ(patrols[0].Header("Camera-ID"), "9");
    EXPECT_NE(patrols[0].body.find("bEnable: 1\r\n"), std::string::npos);
    EXPECT_NE(patrols[0].body.find("Group001_PstPt000: 8\r\nGroup001_PstPt001: 0\r\n"), std::string::npos);
    EXPECT_NE(patrols[0].body.find("Group001_Name: Tour B\r\n"), std::string::npos);

    for (const std::string bad : {"joystick x=a y=1 z=1", "joystick x=1 y=1", "ptz control=Home version=3"})
        EXPECT_EQ(rig.Run(bad).exitCode, 64) << bad;
}

TEST(XaspClientTool, RunsTheDeviceServerAndTalkOperations)
{
    ToolRig rig;
    XaspDeviceService devices(rig.server);
    WriteFile(rig.dir.File("voice.raw"), "ALAW-BYTES");
    const std::vector<ToolCase> cases = {
        {"iodevices version=1", {"Device-Count: 2", "Device-Name: Relay Box,Door IO", "Module-ID: 1,2"}},
        {"iodevices", {"XASP/2.0 200 OK", "IODeviceName_0000: Relay Box"}},
        {"inputstatus device=Relay\\ Box module=1", {"Input-Status: 5"}},
        {"pinstate device=Relay\\ Box", {"Input-Status: 1", "Output-Enable: 4"}},
        {"forceoutput device=Relay\\ Box pin=2 on=1", {}},
        {"manualrecord channel=3 enable=1", {}},
        {"metadatastate", {"MetadataCount: 2", "Metadata-DeviceID-7-Status: 1"}},
        {"cancelevent eventid=12", {}},
        {"cancelevent", {}},
        {"supportfunctions", {"SupportTalk: 2", "TalkCamera_1: 4"}},
        {"upgradeinfo", {"LatestServerVersion: 3.2.1", "ServerTypeName: Recorder 64"}},
        {"webport", {"WebPort: 8080"}},
        {"playbackport", {"RPBPort: 5160"}},
        {"servertime", {"ServerCurrentTime: 2015/01/02;03:04:05"}},
        {"supportaudio cameraid=3", {"SupportAudio: 1"}},
        {"talk deviceid=8 file=" + rig.dir.File("voice.raw"), {"Codec: 2", "SampleRate: 8000"}},
        {"fisheyeparam deviceid=5", {"MountType: Ceiling", "CurrentView: 2"}},
        {"setfisheyeparam deviceid=5 mount=Wall display=Quad operation=PTZ x1=-1 y2=9", {}},
        {"isfisheye deviceid=5", {"IsFishEyeCamera: 1"}},
    };
    ExpectToolCases(rig, cases);
    EXPECT_TRUE(devices.WaitForTalkBytes(10, 5000));
    EXPECT_EQ(devices.TalkBytes(), "ALAW-BYTES");
    ASSERT_EQ(rig.server.Requests("FORCEOUTPUT").size(), 1u);
    EXPECT_EQ(rig.server.Requests("FORCEOUTPUT")[0].Header("Device-Name"), "Relay Box");
    EXPECT_EQ(rig.server.Requests("FORCEOUTPUT")[0].Header("Output-Status"), "1");
    const auto cancels = rig.server.Requests("CANCELEVENT");
    ASSERT_EQ(cancels.size(), 2u);
    EXPECT_EQ(cancels[0].Header("EventID"), "12");
    EXPECT_EQ(cancels[1].Header("CancelAll"), "1");
    EXPECT_EQ(rig.server.Requests("SETFISHEYEPARAM")[0].Header("x1"), "-1");
}

TEST(XaspClientTool, AGivenSessionIsUsedWithoutALogin)
{
    ToolRig rig;
    const ToolRun run = rig.Run("--session 77 snapshot deviceid=3 file=" + rig.dir.File("s.jpg"), false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(rig.server.Requests("USERLOGIN").empty());
    ASSERT_EQ(rig.server.Requests("GETSNAPSHOT").size(), 1u);
    EXPECT_EQ(rig.server.Requests("GETSNAPSHOT")[0].Header("User-Session-No"), "77");
}

TEST(XaspClientTool, ThePasswordCanComeFromStandardInput)
{
    ToolRig rig;
    const std::string tool = std::string(XA_XASPCLIENT) + " -p " + std::to_string(rig.server.Port());
    ToolRun run;
    run.exitCode = RunCommand("printf 'admin\\n' | " + tool + " --user admin --password - emapversion 2>&1", &run.output);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("EMap-Version: 3")) << run.output;
    run.exitCode = RunCommand("printf 'wrong\\n' | " + tool + " --user admin --password - emapversion 2>&1", &run.output);
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

TEST(XaspClientTool, FailuresNoConnectionAndUsageHaveTheirOwnExitCodes)
{
    ToolRig rig;
    struct Case {
        std::string arguments;
        bool loggedIn;
        int exitCode;
    };
    const Case cases[] = {
        {"emapget name=missing.jpg prefix=" + rig.dir.File("x-"), true, 1},
        {"emapget name=../escape.jpg", true, 1},
        {"emapset file=" + rig.dir.File("none.jpg"), true, 1},
        {"--session 1 emapversion", true, 64},
        {"emapversion", false, 64},
        {"nosuchoperation", true, 64},
        {"cameraprofiles", true, 64},
        {"cameraprofiles deviceid=twelve", true, 64},
        {"emapversion unknown=1", true, 64},
        {"setpossettings file=" + rig.dir.File("absent.txt"), true, 64},
    };
    for (const Case& c : cases) {
        const ToolRun run = rig.Run(c.arguments, c.loggedIn);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    }
    ClosedPort closed;
    ToolRun run;
    run.exitCode = RunCommand(std::string(XA_XASPCLIENT) + " -p " + std::to_string(closed.Port())
                                  + " -t 500 --session 1 emapversion 2>&1",
                              &run.output);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(run.Has("Result: 0")) << run.output;
    run.exitCode = RunCommand(std::string(XA_XASPCLIENT) + " -p " + std::to_string(closed.Port())
                                  + " -t 500 --user admin --password admin profiles 2>&1",
                              &run.output);
    EXPECT_EQ(run.exitCode, 2) << run.output;
}

// A server that stops in the middle of its reply: the tool says what it was
// reading and, when the wait ran out, that it timed out and after how long.
TEST(XaspClientTool, AStalledReplyIsReportedAsATimeOutOfItsWait)
{
    struct Case {
        std::string operation;
        std::string reply;    // sent after the request head, then the server stalls
        bool closeAfterReply; // the server closes instead of stalling
        std::string expected;
    };
    const Case cases[] = {
        {"emapversion", "XASP/2.0 200 OK\r\nCSeq: 0\r\n", false,
         "EMAPGETVERSION to 127.0.0.1:PORT timed out while reading the reply head: nothing arrived for 700 ms"},
        {"emapversion", "", false,
         "EMAPGETVERSION to 127.0.0.1:PORT timed out while reading the reply head: nothing arrived for 700 ms"},
        {"snapshot deviceid=1 file=stalled.jpg", "XASP/2.0 200 OK\r\nCSeq: 0\r\nContent-Length: 100\r\n\r\n0123",
         false, "GETSNAPSHOT to 127.0.0.1:PORT timed out while reading the picture: nothing arrived for 700 ms"},
        {"emapversion", "XASP/2.0 200 OK\r\nCSeq: 0\r\n", true,
         "EMAPGETVERSION to 127.0.0.1:PORT failed with socket error 10054 while reading the reply head"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " / " + c.reply);
        LoopbackServer server([&c](LoopbackConnection& connection) {
            connection.ReadUntil("\r\n\r\n", 10000);
            connection.Send(c.reply);
            if (c.closeAfterReply)
                connection.Close();
            else
                connection.ReadUntilClose(30000);
        });
        ASSERT_TRUE(server.IsListening());
        ToolRun run;
        run.exitCode = RunCommand("cd " + dir.Path().string() + " && " + XA_XASPCLIENT + " -p "
                                      + std::to_string(server.Port()) + " -t 700 --session 1 " + c.operation + " 2>&1",
                                  &run.output);
        std::string expected = c.expected;
        expected.replace(expected.find("PORT"), 4, std::to_string(server.Port()));
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("socket error 0"), std::string::npos) << run.output;
        EXPECT_TRUE(run.Has("Result: 0")) << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
    }
}
