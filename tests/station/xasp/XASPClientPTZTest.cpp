// PTZ requests of CXASPClient against the fake server's PTZ service: the
// golden request texts, the preset body (written by Python's struct), the
// PTZ information and user preset keys, the patrol upload, and the requests
// refused before anything is sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/station/bridge/PtzPresetBodies.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "xasp/PTZSettings.h"
#include "xasp/XASPClient.h"

namespace xasp_client_ptz_test {
using namespace xatest;

namespace {

// Session number every request in this file sends; the expected heads show it as "User-Session-No:
// 4242".
constexpr uint32_t kSession = 4242;
// Session record for the 2.0 calls; of its three members only the first, 4242, appears in any
// expected request text here.
const XaspSessionRecord kRecord{kSession, 1, 2};

// Bundles a test server, its PTZ service and a client aimed at the server's port. Each case builds
// a fresh rig, so the client's CSeq starts at 0 and the server's request list starts empty.
struct PtzRig {
    // The service is built from the server, so server must stay declared before service; members
    // are initialized in declaration order, whatever the initializer list says.
    explicit PtzRig(XaspPtzOptions options = {}) : service(server, std::move(options))
    {
        AimXaspClient(client, server.Port());
        // The pause before the patrol body is recorded, not waited.
        client.SetPartPause([this](int ms) { pauses.push_back(ms); });
    }
    XaspFakeServer server;
    XaspPtzService service;
    CXASPClient client;
    // Every pause the client asks for, in milliseconds and in order; the patrol upload is expected
    // to add exactly one entry of 100.
    std::vector<int> pauses;
};

// A handler that answers with a head of its own.
XaspFakeServer::Handler RawReply(std::string head)
{
    // The handler ignores the request and sends the head exactly as given, so a test can feed any
    // status, token, length or cut body. The lambda holds its own copy of head, so the text
    // outlives RawReply.
    return [head](const XaspRecordedRequest&, LoopbackConnection& connection) { connection.Send(head); };
}

// Every value names its place. Point p of group g is g * 100 + p, and period, preTime and
// nextPoint are 10, 20 and 30 plus g. So the upload test can look for point 63 of group 2 as 263
// and for group 2's period as 12.
XaspPatrolSetting TourSetting()
{
    XaspPatrolSetting setting;
    setting.enable = 1;
    setting.activeGroupIndex = 2;
    setting.eventTriggerGroupIndex = 3;
    // Four groups of 64 points each, the same sizes the body announces as MaxPatrolGroup: 4 and
    // MaxPatrolPoint: 64.
    for (int g = 0; g < 4; ++g) {
        XaspPatrolGroup& group = setting.groups[g];
        for (int p = 0; p < 64; ++p)
            group.points[p] = g * 100 + p;
        // Point counts far below 64: all 64 points go all the same.
        group.pointCount = g + 1;
        group.period = 10 + g;
        group.preTime = 20 + g;
        group.nextPoint = 30 + g;
        group.name = "Tour" + std::to_string(g);
    }
    return setting;
}

} // namespace

// Each case calls one client method on a fresh rig, then compares the single request it sent with
// the expected text byte for byte, with an empty body. The CSeq is 0 in every head because every
// rig has a new client.
TEST(XASPClientPTZ, RequestsEqualTheirGoldenTexts)
{
    struct Case {
        const char* what;
        std::function<bool(CXASPClient&, const std::string&)> call;
        std::string head;
    };
    // The PTZGETPRESET and PTZGETPTZINFO cases pass "ignored" as their second argument, and no
    // expected head carries it. PTZGETPTZINFO adds "DefaultPresetNumber: 256" on its own.
    // GETUSERDEFINEPRESET takes the plain session, yet its head still says XASP/2.0.
    const std::vector<Case> cases = {
        {"PTZCONTROL 1.0", [](CXASPClient& c, const std::string& u) { return c.SendPTZCommandV1(u, "PresetGo 3", kSession); },
         "PTZCONTROL xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nControl: PresetGo 3\r\n\r\n"},
        {"PTZCONTROL 2.0", [](CXASPClient& c, const std::string& u) { return c.SendPTZCommand(u, "Home", kRecord); },
         "PTZCONTROL xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nControl: Home\r\n\r\n"},
        {"JOYSTICKPTZCONTROL 1.0",
         [](CXASPClient& c, const std::string& u) { return c.SendJoystickPTZV1(u, kSession, -5, 7, 0); },
         "JOYSTICKPTZCONTROL xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nx: -5\r\ny: 7\r\nz: 0\r\n\r\n"},
        {"JOYSTICKPTZCONTROL 2.0",
         [](CXASPClient& c, const std::string& u) { return c.SendJoystickPTZ(u, kRecord, 1, -2, 3); },
         "JOYSTICKPTZCONTROL xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nx: 1\r\ny: -2\r\nz: 3\r\n\r\n"},
        {"PTZGETPRESET 1.0",
         [](CXASPClient& c, const std::string& u) {
             CPTZSettings s;
             CPTZSettingsExt e;
             return c.GetPatrolStatusV1(u, "ignored", kSession, s, e);
         },
         "PTZGETPRESET xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n"},
        {"PTZGETPRESET 2.0",
         [](CXASPClient& c, const std::string& u) {
             CPTZSettings s;
             CPTZSettingsExt e;
             return c.GetPatrolStatus(u, "ignored", kRecord, s, e);
         },
         "PTZGETPRESET xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n"},
        {"GETUSERDEFINEPRESET",
         [](CXASPClient& c, const std::string& u) {
             CPTZSettings s;
             return c.GetUserDefinePresets(u, kSession, s);
         },
         "GETUSERDEFINEPRESET xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n"},
        {"PTZGETPTZINFO",
         [](CXASPClient& c, const std::string& u) {
             CPTZSettings s;
             CPTZSettingsExt e;
             return c.GetPTZInfo(u, "ignored", kRecord, s, e);
         },
         "PTZGETPTZINFO xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nDefaultPresetNumber: 256\r\n\r\n"},
    };
    // Every rig gets a preset body so the PTZGETPRESET calls can succeed. A reply without a usable
    // body makes them return false, as a later test shows, and that would fail the EXPECT_TRUE
    // below.
    XaspPtzOptions options;
    options.presetBody = PythonPresetBody("four");
    for (const Case& c : cases) {
        PtzRig rig(options);
        // The call must also return true, so a method that sends the right text but mishandles its
        // reply still fails this test.
        EXPECT_TRUE(c.call(rig.client, rig.server.Url())) << c.what;
        const auto requests = rig.server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0].head, c.head) << c.what;
        EXPECT_EQ(requests[0].body, "") << c.what;
    }
}

TEST(XASPClientPTZ, SetPatrolSettingsSendsFourGroupsOf64PointsApartFromTheHead)
{
    PtzRig rig;
    // Camera 9 shows up as "Camera-ID: 9"; this call takes the plain session, not the record.
    ASSERT_TRUE(rig.client.SetPatrolSettings(rig.server.Url(), kSession, 9, TourSetting()));
    const auto requests = rig.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // "Content-Length:" has no blank after the colon. The server records head and body apart, so
    // the expected length is built from the body it received.
    EXPECT_EQ(requests[0].head, "SETPATROLSETTING xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n"
                                "Camera-ID: 9\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n");
    // rfind starting at position 0 returns 0 only when the body begins with this text. The body
    // starts with the four setting keys, then lists the points in group-then-point order, counting
    // from 000.
    EXPECT_EQ(body.rfind("bEnable: 1\r\nActiveGroupIndex: 2\r\nEventTriggerGroupIndex: 3\r\nMaxPatrolGroup: 4\r\n"
                         "MaxPatrolPoint: 64\r\nGroup000_PstPt000: 0\r\nGroup000_PstPt001: 1\r\n", 0),
              0u);
    // Within a group, all 64 points come before the count, period, pre time, next point and name,
    // and the next group follows at once. Group 2 has a pointCount of 3 and still lists point 063
    // as 263, so pointCount does not shorten the list.
    EXPECT_NE(body.find("Group002_PstPt063: 263\r\nGroup002_PointCount: 3\r\nGroup002_Period: 12\r\n"
                        "Group002_PreTime: 22\r\nGroup002_NextPoint: 32\r\nGroup002_Name: Tour2\r\nGroup003_PstPt000: 300\r\n"),
              std::string::npos);
    // The body must end with the last group's name line and one blank line. The difference equals
    // the length of that tail only when its last occurrence sits at the very end.
    EXPECT_EQ(body.size() - body.rfind("Group003_Name: Tour3\r\n\r\n"), std::string("Group003_Name: Tour3\r\n\r\n").size());
    // Searching again from one past each hit counts every "_PstPt": 4 groups times 64 points gives
    // 256, whatever each group's pointCount.
    size_t points = 0;
    for (size_t at = body.find("_PstPt"); at != std::string::npos; at = body.find("_PstPt", at + 1))
        ++points;
    EXPECT_EQ(points, 256u);
    // The upload asks for exactly one pause, of 100 ms.
    EXPECT_EQ(rig.pauses, std::vector<int>{100});
}

// The same body from PythonPresetBody("full") answers both the 1.0 and the 2.0 request, and both
// must fill the settings and the capabilities with the same values.
TEST(XASPClientPTZ, PresetReplyFillsSettingsAndCapabilitiesInBothVersions)
{
    XaspPtzOptions options;
    options.presetBody = PythonPresetBody("full");
    // A fresh rig for each version, so each request goes out with CSeq 0 to an empty server.
    for (bool version2 : {false, true}) {
        PtzRig rig(options);
        CPTZSettings settings;
        CPTZSettingsExt capabilities;
        // The 1.0 call takes the plain session and the 2.0 call the record; an empty second
        // argument is accepted by both.
        const bool ok = version2 ? rig.client.GetPatrolStatus(rig.server.Url(), "", kRecord, settings, capabilities)
                                 : rig.client.GetPatrolStatusV1(rig.server.Url(), "", kSession, settings, capabilities);
        ASSERT_TRUE(ok) << version2;
        EXPECT_EQ(settings.MaxPresetNumber, 40);
        EXPECT_EQ(settings.PresetName[31], "Preset 31");
        EXPECT_EQ(settings.PatrolSetting.groups[3].name, "Tour 3");
        EXPECT_EQ(settings.UserPresets[8].number, 508);
        EXPECT_EQ(settings.PTZEnable, 1);
        EXPECT_EQ(capabilities.ContinuousPatrol, 0);
        EXPECT_EQ(capabilities.ClearAllPresetsSupport, 1);
        EXPECT_EQ(capabilities.PTZCapability, 256);
    }
}

// Every reply here lacks a usable body. The cases are: no body; length 0; 1048577 bytes, one past
// 1 MiB; status 500; a 1.0 token answering a 2.0 request; and 4 bytes where 40 were announced.
// Even when the head carries Camera-ContinusPatrol or PTZCapability, ContinuousPatrol must stay 1,
// PTZCapability -1 and MaxPresetNumber 0, so nothing from a failed reply is applied.
TEST(XASPClientPTZ, PresetRepliesWithoutAUsableBodyFailAndLeaveTheCapabilities)
{
    struct Case {
        const char* what;
        std::string head;
    };
    const std::vector<Case> cases = {
        {"no body", "XASP/2.0 200 OK\r\nCSeq: 0\r\nCamera-ContinusPatrol: disable\r\nPTZCapability: 5\r\n\r\n"},
        {"length 0", "XASP/2.0 200 OK\r\nCSeq: 0\r\nPTZCapability: 5\r\nContent-Length: 0\r\n\r\n"},
        {"above 1 MiB", "XASP/2.0 200 OK\r\nCSeq: 0\r\nPTZCapability: 5\r\nContent-Length: 1048577\r\n\r\n"},
        {"status 500", "XASP/2.0 500 Error\r\nCSeq: 0\r\nPTZCapability: 5\r\nContent-Length: 4\r\n\r\nabcd"},
        {"version 1 token", "XASP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 4\r\n\r\nabcd"},
        {"body cut short", "XASP/2.0 200 OK\r\nCSeq: 0\r\nContent-Length: 40\r\n\r\nabcd"},
    };
    for (const Case& c : cases) {
        PtzRig rig;
        // Replaces the PTZ service's PTZGETPRESET answer for this rig only.
        rig.server.SetHandler("PTZGETPRESET", RawReply(c.head));
        CPTZSettings settings;
        CPTZSettingsExt capabilities;
        EXPECT_FALSE(rig.client.GetPatrolStatus(rig.server.Url(), "", kRecord, settings, capabilities)) << c.what;
        EXPECT_EQ(capabilities.ContinuousPatrol, 1) << c.what;
        EXPECT_EQ(capabilities.PTZCapability, -1) << c.what;
        EXPECT_EQ(settings.MaxPresetNumber, 0) << c.what;
    }
}

// Feeds PTZGETPTZINFO key lines and checks how each kind of value is read.
TEST(XASPClientPTZ, PTZInformationKeysFillTheSettings)
{
    XaspPtzOptions options;
    // A flag is set only by the exact word "true", so "True" is not. Dwell and speed values are
    // read as character codes. Names are cut at their first blank. Patrol groups come without a
    // MaxPatrolPointNum key. The lines also carry lock keys and user presets with gaps.
    options.ptzInfoLines = "Camera-ContinusPatrol: enable\r\nPreset-ClearAllSuooprt: Disable\r\nPTZCapability: 1024\r\n"
                           "MaxPresetNumber: 3\r\n"
                           "PresetSet_0: true\r\nPresetName_0: Gate\r\nPresetDwells_0: 5\r\nPresetSpeeds_0: AB\r\n"
                           "PresetSet_1: True\r\nPresetDwells_1:\r\nPresetSpeeds_1: 12\r\n"
                           "PresetSet_2: false\r\nPresetName_2: Yard east\r\n"
                           "SetPresetByIndex: 1\r\nPatrolEnabled: 1\r\nPatrolActiveGroupIndex: 1\r\n"
                           "PatrolEventTriggerGroupIndex: 2\r\nMaxPatrolGroupNum: 2\r\n"
                           "PatrolPresetPoint_0_0: 5\r\nPatrolPointCount_0: 4\r\nPatrolPeriod_0: 30\r\n"
                           "PatrolPreTime_0: 2\r\nPatrolNextPoint_0: 1\r\nPatrolName_0: Night Tour\r\n"
                           "PatrolPointCount_1: 6\r\n"
                           "IsLiLinPTZ: 1\r\nLiLinGroups: 3\r\nSupportHome: 1\r\nSupportMouseMove: 0\r\nPTZEnable: 1\r\n"
                           "LockPTZ: 1\r\nHasLockPTZPrivilege: 0\r\n"
                           "MaxUserDefinePresetNum: 2\r\nUserPresetName_0: Door\r\nUserPresetNumber_0: 17\r\n"
                           "UserPresetSet_0: true\r\nUserPresetNumber_1: 18\r\n";
    PtzRig rig(options);
    CPTZSettings settings;
    // These values are set before the call to show what missing keys do. PresetName_1 and the
    // patrol points are left alone. CameraType, which has no key here, is reset to 0.
    settings.PresetName[1] = "kept";
    settings.PatrolSetting.groups[0].points[0] = 77;
    settings.PatrolSetting.groups[1].points[3] = 77;
    settings.CameraType = 9;
    CPTZSettingsExt capabilities;
    ASSERT_TRUE(rig.client.GetPTZInfo(rig.server.Url(), "", kRecord, settings, capabilities));

    // "Camera-ContinusPatrol: enable" gives 1.
    EXPECT_EQ(capabilities.ContinuousPatrol, 1);
    // Compared exactly: "Disable" is neither word.
    EXPECT_EQ(capabilities.ClearAllPresetsSupport, 1);
    EXPECT_EQ(capabilities.PTZCapability, 1024);

    EXPECT_EQ(settings.MaxPresetNumber, 3);
    EXPECT_EQ(settings.PresetSet[0], 1);
    EXPECT_EQ(settings.PresetSet[1], 0); // "True" is not "true"
    EXPECT_EQ(settings.PresetSet[2], 0);
    EXPECT_EQ(settings.PresetName[0], "Gate");
    EXPECT_EQ(settings.PresetName[1], "kept");
    EXPECT_EQ(settings.PresetName[2], "Yard east");
    EXPECT_EQ(settings.PresetDwells[0], 53); // the code of "5"
    EXPECT_EQ(settings.PresetDwells[1], 0);  // no value before the line end
    // A speed adds up the character codes of its value: 'A' + 'B' is 65 + 66 = 131, and '1' + '2'
    // is 49 + 50 = 99.
    EXPECT_EQ(settings.PresetSpeeds[0], 'A' + 'B');
    EXPECT_EQ(settings.PresetSpeeds[1], '1' + '2');
    // SetPresetByIndex is read as a number.
    EXPECT_EQ(settings.SetPresetByIndex, 1);

    const XaspPatrolSetting& patrol = settings.PatrolSetting;
    // PatrolEnabled, PatrolActiveGroupIndex and PatrolEventTriggerGroupIndex fill enable,
    // activeGroupIndex and eventTriggerGroupIndex.
    EXPECT_EQ(patrol.enable, 1);
    EXPECT_EQ(patrol.activeGroupIndex, 1);
    EXPECT_EQ(patrol.eventTriggerGroupIndex, 2);
    // Without "MaxPatrolPointNum:" no point is read, the rest of each group is.
    EXPECT_EQ(patrol.groups[0].points[0], 77);
    EXPECT_EQ(patrol.groups[1].points[3], 77);
    EXPECT_EQ(patrol.groups[0].pointCount, 4);
    EXPECT_EQ(patrol.groups[0].period, 30);
    EXPECT_EQ(patrol.groups[0].preTime, 2);
    EXPECT_EQ(patrol.groups[0].nextPoint, 1);
    EXPECT_EQ(patrol.groups[0].name, "Night"); // cut at its blank
    // Group 1 is read because MaxPatrolGroupNum is 2. It has a count key but no name key, so only
    // its name stays empty.
    EXPECT_EQ(patrol.groups[1].pointCount, 6);
    EXPECT_EQ(patrol.groups[1].name, "");

    EXPECT_EQ(settings.CameraType, 0); // 0 when missing
    EXPECT_EQ(settings.IsLiLinPTZ, 1);
    // LiLinGroups keeps the character '3', whose code is 51, not the number 3.
    EXPECT_EQ(settings.LiLinGroups, '3');
    EXPECT_EQ(settings.SupportHome, 1);
    EXPECT_EQ(settings.SupportMouseMove, 0);
    EXPECT_EQ(settings.PTZEnable, 1);
    // HasLockInfo is set because both LockPTZ and HasLockPTZPrivilege are present; the next test
    // shows that LockPTZ alone leaves it false.
    EXPECT_TRUE(settings.HasLockInfo);
    EXPECT_EQ(settings.LockPTZ, 1);
    EXPECT_EQ(settings.HasLockPTZPrivilege, 0);

    // MaxUserDefinePresetNum: 2 reads entries 0 and 1. Entry 1 has only a number line, so its name
    // is empty and set is false. Entry 2 lies past the count and holds -1.
    EXPECT_EQ(settings.UserPresets[0].name, "Door");
    EXPECT_EQ(settings.UserPresets[0].number, 17);
    EXPECT_TRUE(settings.UserPresets[0].set);
    EXPECT_EQ(settings.UserPresets[1].name, "");
    EXPECT_EQ(settings.UserPresets[1].number, 18);
    EXPECT_FALSE(settings.UserPresets[1].set);
    EXPECT_EQ(settings.UserPresets[2].number, -1);
}

// MaxPatrolPointNum: 2 reads only points 0 and 1, so point 2's line is skipped and that point
// stays 0. LockPTZ without HasLockPTZPrivilege gives no lock info. With no PTZCapability key, the
// capability is -1.
TEST(XASPClientPTZ, PointsAreReadWithMaxPatrolPointNumAndLockNeedsBothKeys)
{
    XaspPtzOptions options;
    options.ptzInfoLines = "MaxPatrolGroupNum: 1\r\nMaxPatrolPointNum: 2\r\nPatrolPresetPoint_0_0: 5\r\n"
                           "PatrolPresetPoint_0_1: 6\r\nPatrolPresetPoint_0_2: 7\r\nLockPTZ: 1\r\n";
    PtzRig rig(options);
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    ASSERT_TRUE(rig.client.GetPTZInfo(rig.server.Url(), "", kRecord, settings, capabilities));
    EXPECT_EQ(settings.PatrolSetting.groups[0].points[0], 5);
    EXPECT_EQ(settings.PatrolSetting.groups[0].points[1], 6);
    EXPECT_EQ(settings.PatrolSetting.groups[0].points[2], 0);
    EXPECT_FALSE(settings.HasLockInfo);
    EXPECT_EQ(capabilities.PTZCapability, -1);
}

// Counts larger than the records are cut. MaxPresetNumber 100000 becomes 272, which makes index
// 271 the last one read. Asking for 9 groups and 100 points still reaches group 3, point 63. A
// 40-character name keeps 31 characters. User preset counts of 50 and 99 still reach entry 9.
TEST(XASPClientPTZ, CountsBeyondTheRecordsAreClamped)
{
    const std::string longName(40, 'n');
    XaspPtzOptions options;
    options.ptzInfoLines = "MaxPresetNumber: 100000\r\nPresetSet_271: true\r\nPresetSet_272: true\r\n"
                           "MaxPatrolGroupNum: 9\r\nMaxPatrolPointNum: 100\r\nPatrolPresetPoint_3_63: 44\r\n"
                           "PatrolName_3: " + longName + "\r\n"
                           "MaxUserDefinePresetNum: 50\r\nUserPresetNumber_9: 99\r\nUserPresetName_9: " + longName + "\r\n";
    options.userPresetLines = "UDPCount: 99\r\nUDP0009_PresetNumber: 19\r\nUDP0009_PresetName: " + longName + "\r\n";
    PtzRig rig(options);
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    ASSERT_TRUE(rig.client.GetPTZInfo(rig.server.Url(), "", kRecord, settings, capabilities));
    EXPECT_EQ(settings.MaxPresetNumber, 272);
    EXPECT_EQ(settings.PresetSet[271], 1);
    EXPECT_EQ(settings.PatrolSetting.groups[3].points[63], 44);
    // 31 of the 40 characters are kept.
    EXPECT_EQ(settings.PatrolSetting.groups[3].name, std::string(31, 'n'));
    EXPECT_EQ(settings.UserPresets[9].number, 99);
    EXPECT_EQ(settings.UserPresets[9].name, std::string(31, 'n'));
    // GETUSERDEFINEPRESET then replaces entry 9's number with 19, and cuts the long name to 31
    // characters again.
    ASSERT_TRUE(rig.client.GetUserDefinePresets(rig.server.Url(), kSession, settings));
    EXPECT_EQ(settings.UserPresets[9].number, 19);
    EXPECT_EQ(settings.UserPresets[9].name, std::string(31, 'n'));
}

// GETUSERDEFINEPRESET runs second and rewrites the entries below UDPCount key by key, over what
// PTZGETPTZINFO put there. UDP0000_IsPresetSet: 0 turns entry 0's set flag from true to false.
TEST(XASPClientPTZ, UserDefinedPresetsFillTheTableThatPTZInformationFills)
{
    XaspPtzOptions options;
    options.ptzInfoLines = "MaxUserDefinePresetNum: 3\r\nUserPresetName_0: Old\r\nUserPresetNumber_0: 1\r\n"
                           "UserPresetSet_0: true\r\nUserPresetName_2: Third\r\nUserPresetNumber_2: 3\r\n";
    // The keys carry four-digit indexes such as UDP0000. Here the set flag is the number 1 or 0,
    // where PTZGETPTZINFO uses the word "true".
    options.userPresetLines = "UDPCount: 2\r\nUDP0000_IsPresetSet: 0\r\nUDP0000_PresetNumber: 40\r\n"
                              "UDP0000_PresetName: Lobby\r\nUDP0001_IsPresetSet: 1\r\n";
    PtzRig rig(options);
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    ASSERT_TRUE(rig.client.GetPTZInfo(rig.server.Url(), "", kRecord, settings, capabilities));
    ASSERT_TRUE(rig.client.GetUserDefinePresets(rig.server.Url(), kSession, settings));
    EXPECT_EQ(settings.UserPresets[0].name, "Lobby");
    EXPECT_EQ(settings.UserPresets[0].number, 40);
    EXPECT_FALSE(settings.UserPresets[0].set);
    // Missing keys: number 0, empty name.
    EXPECT_EQ(settings.UserPresets[1].name, "");
    EXPECT_EQ(settings.UserPresets[1].number, 0);
    EXPECT_TRUE(settings.UserPresets[1].set);
    // Beyond "UDPCount:" the entries stay as PTZGETPTZINFO left them.
    EXPECT_EQ(settings.UserPresets[2].name, "Third");
    EXPECT_EQ(settings.UserPresets[2].number, 3);
}

// A CR or LF in any sent value would end its header line early. Each such call returns false
// before connecting: no request reaches the server, the CSeq counter stays 0 and no pause is
// taken. A lone "\n" is refused like "\r\n", and one bad group name refuses the whole patrol
// upload.
TEST(XASPClientPTZ, LineBreaksInControlWordsAndGroupNamesAreRefusedUnsent)
{
    PtzRig rig;
    EXPECT_FALSE(rig.client.SendPTZCommandV1(rig.server.Url(), "Home\r\nControl: Stop", kSession));
    EXPECT_FALSE(rig.client.SendPTZCommand(rig.server.Url(), "Home\n", kRecord));
    XaspPatrolSetting setting = TourSetting();
    setting.groups[2].name = "Tour\r\nbEnable: 0";
    EXPECT_FALSE(rig.client.SetPatrolSettings(rig.server.Url(), kSession, 9, setting));
    EXPECT_TRUE(rig.server.Requests().empty());
    EXPECT_EQ(rig.client.RequestCounter(), 0);
    EXPECT_TRUE(rig.pauses.empty());
}

TEST(XASPClientPTZ, FailedRepliesAndMissingServersAnswerFalse)
{
    PtzRig rig;
    const std::string refused = "XASP/2.0 403 Forbidden\r\nCSeq: 0\r\n\r\n";
    // One 403 reply answers each of these methods. GETUSERDEFINEPRESET, although it is called with
    // the plain session, fails on it too.
    for (const char* method : {"PTZCONTROL", "JOYSTICKPTZCONTROL", "PTZGETPTZINFO", "GETUSERDEFINEPRESET",
                               "SETPATROLSETTING"})
        rig.server.SetHandler(method, RawReply(refused));
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    const std::string url = rig.server.Url();
    EXPECT_FALSE(rig.client.SendPTZCommand(url, "Home", kRecord));
    EXPECT_FALSE(rig.client.SendJoystickPTZ(url, kRecord, 1, 1, 1));
    EXPECT_FALSE(rig.client.GetPTZInfo(url, "", kRecord, settings, capabilities));
    EXPECT_FALSE(rig.client.GetUserDefinePresets(url, kSession, settings));
    EXPECT_FALSE(rig.client.SetPatrolSettings(url, kSession, 1, TourSetting()));
    // A 2.0 reply does not answer a 1.0 request.
    EXPECT_FALSE(rig.client.SendPTZCommandV1(url, "Home", kSession));

    // This client is aimed at port 1, where nothing is expected to listen, so the connect fails.
    // The counter stays 0, so these calls take no CSeq when they cannot connect, unlike
    // GETSNAPSHOT in the profile tests.
    CXASPClient nowhere;
    AimXaspClient(nowhere, 1);
    EXPECT_FALSE(nowhere.SendPTZCommandV1("xasp://127.0.0.1", "Home", kSession));
    EXPECT_FALSE(nowhere.SetPatrolSettings("xasp://127.0.0.1", kSession, 1, TourSetting()));
    EXPECT_EQ(nowhere.RequestCounter(), 0);
}
}  // namespace xasp_client_ptz_test
