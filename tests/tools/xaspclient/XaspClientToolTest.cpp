// The xaspclient tool against the fake XASP server: every operation, with a
// login of its own or a given session, its "Key: value" output and its exit
// status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/peers/xasp/XaspDeviceService.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/bridge/PtzPresetBodies.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "tests/peers/xasp/XaspTestMedia.h"

using namespace xatest;

namespace {

// Exit status of one tool run, with stdout and stderr merged into output.
struct ToolRun {
    int exitCode = -1;
    std::string output;

    // Requires a newline right after the text, so "Result: 1" is not matched by a "Result: 10"
    // line.
    bool Has(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
};

// The members are built in declaration order, so dir and jpeg exist before SettingsOptions runs
// inside the constructor's initialiser list. That function writes made.jpg into dir and stores it
// in jpeg, and settings then gets those bytes. Putting dir or jpeg after settings would break
// this.
struct ToolRig {
    ToolRig() : login(server, LoginOptions()), settings(server, SettingsOptions()) {}

    static XaspLoginOptions LoginOptions()
    {
        XaspLoginOptions options;
        options.sessionNo = 4242;
        return options;
    }

    // This is not static because it uses dir and assigns jpeg; it runs while settings is being
    // built.
    XaspSettingsOptions SettingsOptions()
    {
        XaspSettingsOptions options;
        // When ffmpeg fails, jpeg stays empty, and the first test checks for that.
        jpeg = MakeTestJpeg("320x240", dir.File("made.jpg"));
        options.snapshot = jpeg;
        options.emapFiles["floor1.jpg"] = jpeg;
        options.langPackFiles["de.lng"] = "Hallo";
        options.cameraProfiles["12"] = "Camera-Profile: 1080p\r\n";
        // The password values contain "secret", so ExpectToolCases can check that the tool prints
        // them masked and never as they are.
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

    // The command gets -p with the fake server's port and a 3000 ms wait. When loggedIn is true it
    // also gets the admin credentials, so the tool logs in and out by itself; otherwise the
    // arguments must bring a session.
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
    // The PTZ service is added to the same server the base rig's login and settings services use.
    PtzToolRig() : ptz(server, PtzOptions()) {}

    static XaspPtzOptions PtzOptions()
    {
        XaspPtzOptions options;
        // The body whose values the ptzpresets cases check, e.g. MaxPresetNumber: 40.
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

// Arguments for one run, and the lines that run must print.
struct ToolCase {
    std::string arguments;
    std::vector<std::string> lines;
};

// Each run succeeds, prints its lines and no secret.
void ExpectToolCases(const ToolRig& rig, const std::vector<ToolCase>& cases)
{
    // Every case must exit 0, print "Result: 1" and each of its lines, and contain no "secret",
    // because the fake settings hold password values that must be masked.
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
    // mask.txt is compared byte for byte with what the server stored after setprivacymask, CRLF
    // included.
    WriteFile(rig.dir.File("mask.txt"), "PrivacyMask_DeviceCount: 0\r\n");
    // pos.txt uses LF line ends and the _0000 suffixes that possettings prints; after
    // setpossettings the server's stored set must start with "CameraId: 4\r\n" in its second part.
    WriteFile(rig.dir.File("pos.txt"), "Pos-Count: 1\nPosId_0000: 9\nName_0000: Kiosk\nAssociation-Count_0000: 1\n"
                                       "CameraId_0000_0000: 4\n");
    // The order matters: emapget writes got-floor1.jpg before emapset reads it, and emapdelete
    // then removes floor1.jpg, which the count check after the loop relies on.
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
    // Downloaded files must equal the served bytes exactly, and ProbeVideo confirms the snapshot
    // really is the 320-wide picture.
    EXPECT_EQ(ReadFile(rig.dir.File("got-floor1.jpg")), rig.jpeg);
    EXPECT_EQ(ReadFile(rig.dir.File("snap.jpg")), rig.jpeg);
    EXPECT_EQ(ProbeVideo(rig.dir.File("snap.jpg")).width, 320);
    EXPECT_EQ(ReadFile(rig.dir.File("de.lng")), "Hallo");
    EXPECT_EQ(rig.settings.EMapFiles().count("floor1.jpg"), 0u) << "uploaded, then deleted";
    EXPECT_EQ(rig.settings.PrivacyMasks(), "PrivacyMask_DeviceCount: 0\r\n");
    ASSERT_EQ(rig.settings.PosSets().size(), 1u);
    // rfind(text, 0) == 0 tests that the second stored part starts with that line.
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
    // Group 1 with one point, 8; the body check below expects this as Group001_PstPt000: 8 with
    // Group001_PstPt001: 0.
    WriteFile(rig.dir.File("patrol.txt"), "PatrolEnabled: 1\nPatrolPresetPoint_1_0: 8\nPatrolPointCount_1: 1\n"
                                          "PatrolName_1: Tour B\n");
    // The backslash keeps the space inside one shell argument, so the tool receives
    // control=PresetGo 3.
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
    // Only the two ptz cases send PTZCONTROL. The first uses the default XASP/2.0, and version=1
    // switches the second to XASP/1.0.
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

    // A non-numeric axis, a missing z and version 3 are usage errors and must give status 64.
    for (const std::string bad : {"joystick x=a y=1 z=1", "joystick x=1 y=1", "ptz control=Home version=3"})
        EXPECT_EQ(rig.Run(bad).exitCode, 64) << bad;
}

TEST(XaspClientTool, RunsTheDeviceServerAndTalkOperations)
{
    ToolRig rig;
    // The device service adds its handlers to the rig's own server, next to login and settings.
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
    // The talk bytes can reach the service after the tool has exited, so the test waits up to 5000
    // ms for all 10 bytes of "ALAW-BYTES".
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
    // loggedIn is false, so the only identity is --session 77. No login may be sent, and the
    // snapshot request must carry 77 as User-Session-No.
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
    // --password - reads the password as one line from stdin; the right one gives status 0 and a
    // wrong one gives status 1.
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
    // Status 1: the server refused, or the operation's own file or name check failed. Status 64:
    // usage errors, e.g. --session combined with credentials, no identity at all, an unknown
    // operation, a missing or non-numeric deviceid, an unknown name=value, or an unreadable POS
    // file.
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
    // With a port these cases expect to refuse connections and a 500 ms wait, both the session
    // path and the login path must end with status 2. The session path must still print "Result:
    // 0".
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
    // Three stalls: a head with no blank line, nothing at all, and a snapshot that announces 100
    // bytes and sends 4. The fourth case closes the connection after a partial head, which must be
    // reported as a socket error rather than a timeout.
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
        // The handler reads the whole request head before sending, so the tool is already waiting
        // for the reply when the partial reply arrives.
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
        // The run is done in dir so the snapshot case's stalled.jpg would land in the temporary
        // folder.
        run.exitCode = RunCommand("cd " + dir.Path().string() + " && " + XA_XASPCLIENT + " -p "
                                      + std::to_string(server.Port()) + " -t 700 --session 1 " + c.operation + " 2>&1",
                                  &run.output);
        std::string expected = c.expected;
        expected.replace(expected.find("PORT"), 4, std::to_string(server.Port()));
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
        // A timeout must never be reported as "socket error 0".
        EXPECT_EQ(run.output.find("socket error 0"), std::string::npos) << run.output;
        EXPECT_TRUE(run.Has("Result: 0")) << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
    }
}

namespace {

// A run of the tool with its standard output and standard error apart.
struct SplitRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    bool OutHas(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

// Only stdout is captured; stderr goes to stderr.txt in dir and is read back afterwards. Each call
// overwrites that file, and the tool runs in dir so relative file= names resolve there.
SplitRun RunSplit(const std::string& arguments, const TempDir& dir)
{
    SplitRun run;
    const std::string errFile = dir.File("stderr.txt");
    run.exitCode = RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " + XA_XASPCLIENT + " " + arguments
                                  + " 2>" + ShellQuote(errFile),
                              &run.out);
    run.err = ReadFile(errFile);
    return run;
}

// fake_xasp_server run as a program, as the docs run it; its port read from
// its first line.
struct FakeServerProgram {
    // The first line must start with "port " and the rest becomes port. Failures are EXPECTs, not
    // ASSERTs, so a bad start leaves port at "0" and the later requests fail.
    explicit FakeServerProgram(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> argv = {XA_FAKE_XASP_SERVER, "--until-stdin-closes"};
        argv.insert(argv.end(), options.begin(), options.end());
        EXPECT_TRUE(child.Start(argv));
        std::string line;
        EXPECT_TRUE(child.ReadLine(line, 60000));
        EXPECT_EQ(line.rfind("port ", 0), 0u) << line;
        if (line.rfind("port ", 0) == 0)
            port = line.substr(5);
        // "serving ...", once the stream is made: the snapshot and live
        // requests need it.
        child.ReadLine(line, 60000);
    }

    // Arguments for a tool run that logs in as admin with a 5000 ms wait.
    std::string Login() const { return "-p " + port + " -t 5000 --user admin --password admin "; }

    ChildProcess child;
    std::string port = "0";
};

// ffmpeg's luma PSNR of the JPEG against the first picture of the stream
// file; -1 when ffmpeg cannot tell.
double FirstPicturePsnr(const std::string& jpeg, const std::string& stream)
{
    std::string output;
    // The psnr filter compares the JPEG with the stream picture by picture; -frames:v 1 stops
    // after the first pair.
    RunCommand("ffmpeg -hide_banner -nostdin -i " + ShellQuote(jpeg) + " -i " + ShellQuote(stream)
                   + " -lavfi '[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr' -frames:v 1 -f null - 2>&1",
               &output);
    // The luma value follows " y:" and runs to the next space. Identical pictures print "inf",
    // which becomes 100 so that any threshold passes.
    const size_t at = output.find(" y:");
    if (at == std::string::npos)
        return -1;
    const std::string value = output.substr(at + 3, output.find(' ', at + 3) - at - 3);
    return value == "inf" ? 100.0 : std::atof(value.c_str());
}

// The operation names the tool's usage text lists.
std::set<std::string> ListedOperations()
{
    std::string usage;
    RunCommand(std::string(XA_XASPCLIENT) + " 2>&1", &usage);
    std::set<std::string> names;
    std::istringstream lines(usage.substr(usage.find("operations:")));
    std::string line;
    // Takes lines after "operations:" that start with exactly two spaces and then a non-space; the
    // name is the word up to the next space, so more deeply indented lines are skipped.
    while (std::getline(lines, line))
        if (line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.insert(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

} // namespace

// The docs' examples against fake_xasp_server: its PTZ camera's presets come
// back from PTZGETPRESET, and its snapshot is a JPEG of the first picture of
// the stream it serves, whatever the codec.
TEST(XaspClientTool, TheFakeServerProgramAnswersTheDocumentedExamples)
{
    {
        FakeServerProgram fake;
        TempDir dir;
        // Both protocol versions must print the same preset, patrol and capability lines from the
        // default fake camera.
        for (const std::string version : {"", " version=1"}) {
            const SplitRun run = RunSplit(fake.Login() + "ptzpresets" + version, dir);
            EXPECT_EQ(run.exitCode, 0) << version << "\n" << run.out << run.err;
            for (const std::string line : {"MaxPresetNumber: 3", "PresetSet_0: true", "PresetName_0: Gate",
                                           "PresetName_1: Parking", "PresetName_2: Yard", "PatrolPresetPoint_0_2: 2",
                                           "PatrolPointCount_0: 3", "PatrolName_0: Round", "PTZEnable: 1",
                                           "PTZCapability: 1280", "Result: 1"})
                EXPECT_TRUE(run.OutHas(line)) << version << ": " << line << "\n" << run.out;
        }
        // file=cam1.jpg is relative and RunSplit runs in dir, so the picture lands at
        // dir/cam1.jpg. The printed Content-Length must equal the size of that file.
        const SplitRun snapshot = RunSplit(fake.Login() + "snapshot deviceid=1 file=cam1.jpg", dir);
        EXPECT_EQ(snapshot.exitCode, 0) << snapshot.out << snapshot.err;
        const std::string picture = dir.File("cam1.jpg");
        EXPECT_TRUE(snapshot.OutHas("Content-Length: " + std::to_string(ReadFile(picture).size()))) << snapshot.out;
        EXPECT_EQ(ProbeCodecAndFrames(picture), "mjpeg,1");
        EXPECT_EQ(ProbeVideo(picture).width, 640);
        EXPECT_EQ(ProbeVideo(picture).height, 360);
    }

    struct Case {
        std::string codec;
        std::string size;
    };
    // Each codec has its own size, so the snapshot's size shows which stream it came from.
    const Case cases[] = {{"h264", "320x240"}, {"h265", "352x288"}, {"mpeg4", "176x144"}, {"mjpeg", "320x180"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        TempDir dir;
        const std::string stream = dir.File("stream." + c.codec);
        ASSERT_EQ(MakeTestVideo(c.size, 10, XaspEncoderOptions(c.codec, 8), stream), 0);
        FakeServerProgram fake({"--file", stream});
        const SplitRun run = RunSplit(fake.Login() + "snapshot deviceid=2 file=snap.jpg", dir);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string picture = dir.File("snap.jpg");
        EXPECT_EQ(ProbeCodecAndFrames(picture), "mjpeg,1");
        const ProbedVideo probed = ProbeVideo(picture);
        EXPECT_EQ(std::to_string(probed.width) + "x" + std::to_string(probed.height), c.size);
        // At least 38 dB of luma PSNR against the stream's first picture ties the JPEG to that
        // picture, not only to the codec or the size.
        EXPECT_GE(FirstPicturePsnr(picture, stream), 38.0);
    }
}

// Every operation that fails says why on standard error, with "Result: 0"
// and status 1 on standard output: here against a server that answers every
// request with 501 (each operation the usage text lists is in the table).
TEST(XaspClientTool, EveryFailedOperationSaysWhy)
{
    XaspFakeServer server;
    TempDir dir;
    WriteFile(dir.File("map.jpg"), "JPEG");
    WriteFile(dir.File("mask.txt"), "PrivacyMask_DeviceCount: 0\r\n");
    WriteFile(dir.File("pos.txt"), "Pos-Count: 1\nPosId_0000: 9\n");
    WriteFile(dir.File("patrol.txt"), "PatrolEnabled: 1\n");
    WriteFile(dir.File("voice.raw"), "ALAW");
    // Every operation runs with --session 5, so no login is sent and the last request the server
    // recorded is the operation's own.
    const std::vector<std::string> operations = {
        "emapversion", "emapget name=a.jpg", "emapset file=map.jpg", "emapdelete name=a.jpg", "langpackversion",
        "langpackget name=de.lng", "profiles", "cameraprofiles deviceid=1", "privacymask",
        "setprivacymask file=mask.txt", "snapshot deviceid=1 file=s.jpg", "ivssettings", "ivstextsession",
        "possettings", "setpossettings file=pos.txt", "ptz control=Home", "joystick x=1 y=1 z=1", "ptzpresets",
        "ptzpresets version=1", "ptzinfo", "userpresets", "setpatrol cameraid=1 file=patrol.txt", "iodevices",
        "iodevices version=1", "inputstatus device=A", "pinstate device=A", "forceoutput device=A pin=1 on=1",
        "manualrecord channel=1 enable=1", "metadatastate", "cancelevent eventid=1", "cancelevent",
        "supportfunctions", "upgradeinfo", "webport", "playbackport", "servertime", "supportaudio cameraid=1",
        "talk deviceid=1 file=voice.raw", "fisheyeparam deviceid=1",
        "setfisheyeparam deviceid=1 mount=a display=b operation=c", "isfisheye deviceid=1"};
    std::set<std::string> covered;
    for (const std::string& operation : operations) {
        // The name is the text before the first space, e.g. "ptzpresets" for both ptzpresets
        // entries; the set drops the duplicates.
        const std::string name = operation.substr(0, operation.find(' '));
        covered.insert(name);
        const SplitRun run = RunSplit("-p " + std::to_string(server.Port()) + " -t 3000 --session 5 " + operation, dir);
        EXPECT_EQ(run.exitCode, 1) << operation << "\n" << run.out << run.err;
        EXPECT_TRUE(run.OutHas("Result: 0")) << operation << "\n" << run.out;
        // The error must name the method of the last recorded request, e.g. EMAPGETVERSION for
        // emapversion. With no request recorded, method is empty and the find below fails.
        const std::string method = server.Requests().empty() ? "" : server.Requests().back().method;
        EXPECT_NE(run.err.find("xaspclient: " + name + " failed: " + method + " to 127.0.0.1:"
                               + std::to_string(server.Port()) + " was refused: \""),
                  std::string::npos)
            << operation << "\n" << run.err;
        EXPECT_NE(run.err.find("501 Not Implemented\""), std::string::npos) << operation << "\n" << run.err;
    }
    // Set equality works in both directions: an operation the usage text lists but the table lacks
    // fails this, and so does the reverse.
    EXPECT_EQ(covered, ListedOperations());
}

// Failures the operation itself explains: a reply it cannot use, a request
// the protocol has no form for, a request refused before it was sent. A
// snapshot reply without bytes creates no file.
TEST(XaspClientTool, FailuresAfterTheReplyAreExplained)
{
    struct Case {
        std::string arguments;
        std::string reason;
        std::string absentFile; // must not exist afterwards
    };
    XaspFakeServer server;
    XaspLoginService login(server, XaspLoginOptions{});
    XaspSettingsService settings(server, XaspSettingsOptions{}); // snapshot and POS list empty
    XaspPtzOptions ptzOptions;                                    // PTZGETPRESET without a body
    XaspPtzService ptz(server, ptzOptions);
    TempDir dir;
    // possettings with a session prints an empty list; that output, saved as a file, is what
    // setpossettings must refuse to send.
    const SplitRun empty = RunSplit("-p " + std::to_string(server.Port()) + " --session 1 possettings", dir);
    ASSERT_TRUE(empty.OutHas("Pos-Count: 0")) << empty.out;
    WriteFile(dir.File("empty-pos.txt"), empty.out);
    // Each case's reason is searched for in stderr. The file names are relative to dir, and cases
    // with an empty absentFile skip the existence check.
    const Case cases[] = {
        {"snapshot deviceid=1 file=cam1.jpg",
         "snapshot failed: the server's GETSNAPSHOT reply holds no picture; cam1.jpg was not written", "cam1.jpg"},
        {"setpossettings file=empty-pos.txt",
         "setpossettings failed: SETPOSSETTING cannot send an empty list (Pos-Count: 0); nothing was sent", ""},
        {"emapget name=missing.jpg",
         "emapget failed: EMAPGETFILE to 127.0.0.1:PORT was refused: \"XASP/1.0 404 Not Found\"", "missing.jpg"},
        {"emapget name=../x.jpg", "EMAPGETFILE not sent: \"../x.jpg\" is not a plain file name", ""},
        {"ptzpresets", "PTZGETPRESET to 127.0.0.1:PORT: the reply carries no preset body", ""},
    };
    for (const Case& c : cases) {
        const SplitRun run = RunSplit("-p " + std::to_string(server.Port()) + " --user admin --password admin "
                                          + c.arguments,
                                      dir);
        // Only reasons that contain "PORT" get it replaced with the server's port number.
        std::string reason = c.reason;
        if (reason.find("PORT") != std::string::npos)
            reason.replace(reason.find("PORT"), 4, std::to_string(server.Port()));
        EXPECT_EQ(run.exitCode, 1) << c.arguments << "\n" << run.out << run.err;
        EXPECT_TRUE(run.OutHas("Result: 0")) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.err.find(reason), std::string::npos) << c.arguments << "\n" << run.err;
        // Every failure line must also start with "xaspclient: NAME failed: ", where NAME is the
        // operation word in front of the first space.
        EXPECT_NE(run.err.find("xaspclient: " + c.arguments.substr(0, c.arguments.find(' ')) + " failed: "),
                  std::string::npos)
            << c.arguments << "\n" << run.err;
        if (!c.absentFile.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.absentFile))) << c.arguments;
        }
    }
    // The same empty snapshot, run with a session, still prints its reply header, and that header
    // must show Content-Length: 0.
    const SplitRun snapshot =
        RunSplit("-p " + std::to_string(server.Port()) + " --session 1 snapshot deviceid=1 file=cam1.jpg", dir);
    EXPECT_TRUE(snapshot.OutHas("Content-Length: 0")) << snapshot.out;
}

// Bad input gets one clear line on standard error and a documented status
// below 128: never a crash, never "Result: 1".
TEST(XaspClientTool, BadInputIsToldAndNeverAborts)
{
    ToolRig rig;
    ClosedPort closed;
    TempDir& dir = rig.dir;
    std::filesystem::create_directory(dir.File("folder"));
    WriteFile(dir.File("empty.txt"), "");
    // The explicit length of 11 keeps the embedded NUL byte; the file holds none of the lines the
    // set operations look for.
    WriteFile(dir.File("garbage.bin"), std::string("\x01\xff\x00garbage\x7f", 11));
    const std::string port = " -p " + std::to_string(rig.server.Port()) + " ";
    const std::string login = port + "--user admin --password admin ";
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    // Status 64 covers bad files and arguments caught before any request; status 1 covers
    // emapset's file checks, which fail as part of the operation, and a refused login. Status 2
    // covers an unresolved host and refused connections. The last case cuts login just before its
    // first "admin --password", keeping " -p N --user ", and appends "admin --password wrong".
    const Case cases[] = {
        {login + "setprivacymask file=absent.txt", 64, "xaspclient: cannot read absent.txt: No such file or directory"},
        {login + "setprivacymask file=folder", 64, "xaspclient: folder is a folder, not a file"},
        {login + "setprivacymask file=empty.txt", 64, "xaspclient: empty.txt is empty"},
        {login + "setprivacymask file=garbage.bin", 64,
         "xaspclient: garbage.bin has no \"PrivacyMask_DeviceCount:\" line"},
        {login + "setpossettings file=garbage.bin", 64, "xaspclient: the POS file needs \"Pos-Count:\""},
        {login + "setpatrol cameraid=1 file=garbage.bin", 64, "xaspclient: garbage.bin has no \"PatrolEnabled:\" line"},
        {login + "talk deviceid=1 file=folder", 64, "xaspclient: folder is a folder, not a file"},
        {login + "emapset file=folder", 1, "xaspclient: emapset failed: folder is a folder, not a file"},
        {login + "emapset file=empty.txt", 1, "xaspclient: emapset failed: empty.txt is empty"},
        {"-x 1" + login + "emapversion", 64, "xaspclient: unknown option -x"},
        {"-p 70000 --session 1 emapversion", 64, "xaspclient: -p 70000: not a port (1 to 65535)"},
        {"-p -1 --session 1 emapversion", 64, "xaspclient: -p -1: not a port (1 to 65535)"},
        {"-t soon --session 1 emapversion", 64, "xaspclient: -t soon: not a wait in milliseconds"},
        {login + "emapversion extra", 64, "xaspclient: \"extra\" is not a name=value argument"},
        {login + "snapshot file=a.jpg", 64, "xaspclient: snapshot needs deviceid="},
        {"-h nosuchhost.invalid --session 1 emapversion", 2, "xaspclient: cannot resolve host nosuchhost.invalid"},
        {"-h nosuchhost.invalid --user admin --password admin profiles", 2,
         "xaspclient: cannot resolve host nosuchhost.invalid"},
        {"-p " + std::to_string(closed.Port()) + " -t 500 --session 1 emapversion", 2,
         "xaspclient: emapversion failed: no connection to 127.0.0.1:" + std::to_string(closed.Port())},
        {"-p " + std::to_string(closed.Port()) + " -t 500 --user admin --password admin profiles", 2,
         "xaspclient: login as admin failed (606): no connection to 127.0.0.1:" + std::to_string(closed.Port())},
        {login.substr(0, login.find("admin --password")) + "admin --password wrong emapversion", 1,
         "xaspclient: login as admin failed (601): the server does not accept this user and password"},
    };
    for (const Case& c : cases) {
        const SplitRun run = RunSplit(c.arguments, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.out << run.err;
        // A line of its own; libraries the tool loads may have written theirs
        // before it (the renderer's start-up line, in the sanitizer build).
        EXPECT_TRUE(run.err.rfind(c.message, 0) == 0 || run.err.find("\n" + c.message) != std::string::npos)
            << c.arguments << "\n" << run.err;
        // None of these runs may print "Result: 1".
        EXPECT_EQ(run.out.find("Result: 1"), std::string::npos) << c.arguments << "\n" << run.out;
    }
    // No set request may have reached the server: every rejected file was stopped before it was
    // sent.
    EXPECT_TRUE(rig.server.Requests("SETPRIVACYMASKINFO").empty());
    EXPECT_TRUE(rig.server.Requests("SETPATROLSETTING").empty());
    EXPECT_TRUE(rig.server.Requests("EMAPSETFILE").empty());
}
