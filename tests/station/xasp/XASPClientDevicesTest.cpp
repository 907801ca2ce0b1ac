// Device, recording, metadata, event, server information, talk and fisheye
// requests of CXASPClient against the fake server's device service: the
// golden request texts, the reply values, the parsers of the support
// functions reply, the talk hand-over and the requests refused unsent.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/NetHelper.h"
#include "tests/peers/xasp/XaspDeviceService.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/LoopbackPeer.h"
#include "xasp/DeviceUniqueId.h"
#include "xasp/XASPClient.h"

using namespace xatest;

namespace {

// Session number every request of this file sends; each golden head below expects it as the
// User-Session-No value, so the two must change together.
constexpr uint32_t kSession = 4242;

// Bundles a fake server, its device service and a client aimed at the server's port. Members are
// built in declaration order, so the server exists before the service is attached to it, and the
// constructor body aims the client only after both are ready. Each case builds a fresh rig, so its
// first request carries CSeq 0.
struct DeviceRig {
    explicit DeviceRig(XaspDeviceOptions options = {}) : service(server, std::move(options))
    {
        AimXaspClient(client, server.Port());
    }
    XaspFakeServer server;
    XaspDeviceService service;
    CXASPClient client;
};

// Handler that ignores the request and writes the given bytes as the reply. It lets a test send a
// head the device service would not produce, such as a 500 status with extra headers.
XaspFakeServer::Handler RawReply(std::string head)
{
    return [head](const XaspRecordedRequest&, LoopbackConnection& connection) { connection.Send(head); };
}

// Expected request head: the request line with the fixed loopback URL, CSeq 0 for the first
// request of a fresh rig, then the caller's header lines and the empty line that ends the head.
// For example, Head("SETMRECORD", "XASP/1.0", "Channel: 6\r\n") ends in "Channel: 6\r\n\r\n".
std::string Head(const std::string& method, const std::string& version, const std::string& lines)
{
    return method + " xasp://127.0.0.1 " + version + "\r\nCSeq: 0\r\n" + lines + "\r\n";
}

} // namespace

// Each case makes one client call on a fresh rig. The call must succeed and must send exactly one
// request whose head is byte for byte the golden text, so header order and each method's version
// token are pinned down.
TEST(XASPClientDevices, RequestsEqualTheirGoldenTexts)
{
    using Call = std::function<bool(CXASPClient&, const std::string&)>;
    struct Case {
        const char* what;
        Call call;
        std::string head;
    };
    // Session line shared by the cases; most heads put it first, but QUERYSUPPORTAUDIO puts it
    // after CameraID.
    const std::string session = "User-Session-No: 4242\r\n";
    const std::vector<Case> cases = {
        {"QUERYIODEV 1.0",
         [](CXASPClient& c, const std::string& u) {
             int count = 0;
             std::string a, b, d, e, f, g;
             // Outputs are placeholders here; only the sent head is checked. The reply values are
             // checked in the next test.
             return c.QueryIODevicesV1(u, kSession, count, a, b, d, e, f, g);
         },
         Head("QUERYIODEV", "XASP/1.0", session)},
        {"QUERYIODEV 2.0",
         [](CXASPClient& c, const std::string& u) {
             std::string head;
             // Starts at -1 so the call has a value of its own to overwrite.
             int codePage = -1;
             return c.QueryIODevices(u, kSession, head, codePage);
         },
         Head("QUERYIODEV", "XASP/2.0", session)},
        {"QUERYINPUT",
         [](CXASPClient& c, const std::string& u) {
             uint32_t status = 0;
             return c.QueryInputStatus(u, kSession, "Relay Box", status, 3);
         },
         Head("QUERYINPUT", "XASP/1.0", session + "Device-Name: Relay Box\r\nModule-ID: 3\r\n")},
        {"QUERYPINSTATE",
         [](CXASPClient& c, const std::string& u) {
             uint32_t a = 0, b = 0, d = 0, e = 0;
             return c.QueryPinState(u, kSession, "Door IO", a, b, d, e, 2);
         },
         Head("QUERYPINSTATE", "XASP/1.0", session + "Device-Name: Door IO\r\nModule-ID: 2\r\n")},
        {"FORCEOUTPUT on",
         [](CXASPClient& c, const std::string& u) {
             // A true output state is sent as Output-Status 1. The next case sends false, which
             // becomes 0, with the other headers unchanged.
             return c.XASPForceOutput(u, kSession, "Relay Box", 4, true, 1, DeviceUniqueId());
         },
         Head("FORCEOUTPUT", "XASP/1.0",
              session + "Device-Name: Relay Box\r\nOutput-Pin: 4\r\nOutput-Status: 1\r\nModule-ID: 1\r\n")},
        {"FORCEOUTPUT off",
         [](CXASPClient& c, const std::string& u) {
             return c.XASPForceOutput(u, kSession, "Relay Box", 4, false, 1, DeviceUniqueId());
         },
         Head("FORCEOUTPUT", "XASP/1.0",
              session + "Device-Name: Relay Box\r\nOutput-Pin: 4\r\nOutput-Status: 0\r\nModule-ID: 1\r\n")},
        {"SETMRECORD",
         [](CXASPClient& c, const std::string& u) { return c.SetManualRecord(u, kSession, 6, 1); },
         Head("SETMRECORD", "XASP/1.0", session + "Channel: 6\r\nEnable: 1\r\n")},
        {"QUERYMETADATASTATE",
         [](CXASPClient& c, const std::string& u) {
             std::map<uint32_t, uint32_t> states;
             return c.QueryMetadataState(u, kSession, states);
         },
         Head("QUERYMETADATASTATE", "XASP/2.0", session)},
        {"CANCELEVENT",
         [](CXASPClient& c, const std::string& u) { return c.CancelEvent(u, kSession, 99); },
         Head("CANCELEVENT", "XASP/2.0", session + "EventID: 99\r\nCancelAll: 0\r\n")},
        {"CANCELEVENT all",
         [](CXASPClient& c, const std::string& u) { return c.CancelAllEvents(u, kSession); },
         Head("CANCELEVENT", "XASP/2.0", session + "EventID: 0xFFFFFFFF\r\nCancelAll: 1\r\n")},
        {"QUERYSUPPORTFUNCTIONS",
         [](CXASPClient& c, const std::string& u) {
             std::string head;
             // QuerySupportFunctions returns a status code, not a bool, so it is compared with
             // kXaspQueryOk to fit the case's bool signature.
             return c.QuerySupportFunctions(u, kSession, head) == kXaspQueryOk;
         },
         Head("QUERYSUPPORTFUNCTIONS", "XASP/2.0", session)},
        {"QUERYUPGRADEINFO",
         [](CXASPClient& c, const std::string& u) {
             std::string a, b, d, e;
             return c.QueryUpgradeInfo(u, kSession, a, b, d, e) == kXaspQueryOk;
         },
         Head("QUERYUPGRADEINFO", "XASP/2.0", session)},
        {"QUERYWEBPORT",
         [](CXASPClient& c, const std::string& u) {
             int port = 0;
             return c.QueryWebPort(u, kSession, port) == kXaspQueryOk;
         },
         Head("QUERYWEBPORT", "XASP/2.0", session)},
        {"QUERYRPBSERVERPORT",
         [](CXASPClient& c, const std::string& u) {
             int port = 0;
             return c.QueryPlaybackServerPort(u, kSession, port);
         },
         Head("QUERYRPBSERVERPORT", "XASP/2.0", session)},
        {"QUERYSERVERTIME",
         [](CXASPClient& c, const std::string& u) {
             CFileDateTime time;
             return c.QueryServerTime(u, kSession, time);
         },
         Head("QUERYSERVERTIME", "XASP/2.0", session)},
        {"QUERYSUPPORTAUDIO",
         [](CXASPClient& c, const std::string& u) {
             int support = 0;
             // Here the camera id comes before the session number in the argument list, and
             // CameraID precedes the session line in the head.
             return c.QuerySupportAudio(u, 12, kSession, support);
         },
         Head("QUERYSUPPORTAUDIO", "XASP/2.0", "CameraID: 12\r\n" + session)},
        {"TALK off",
         [](CXASPClient& c, const std::string& u) {
             CNetHelper socket;
             int a = 0, b = 0, d = 0, e = 0, f = 0;
             // With Enable 0 only the head is checked; the talk socket and the codec outputs stay
             // unused.
             return c.Talk(u, kSession, 8, false, socket, a, b, d, e, f) == kXaspQueryOk;
         },
         Head("TALK", "XASP/2.0", session + "DeviceID: 8\r\nEnable: 0\r\n")},
        {"GETFISHEYEPARAM",
         [](CXASPClient& c, const std::string& u) {
             std::string a, b, d, e;
             return c.GetFisheyeParam(u, kSession, 5, a, b, d, e);
         },
         Head("GETFISHEYEPARAM", "XASP/2.0", session + "DeviceID: 5\r\n")},
        {"SETFISHEYEPARAM",
         [](CXASPClient& c, const std::string& u) {
             // A negative coordinate is written with its sign ("y1: -2"). The three mode texts are
             // copied verbatim, spaces included.
             return c.SetFisheyeParam(u, kSession, 5, "Wall", "Single View", "PTZ", 1, -2, 300, 400);
         },
         Head("SETFISHEYEPARAM", "XASP/2.0",
              session + "DeviceID: 5\r\nMountType: Wall\r\nDisplayMode: Single View\r\nOperationMode: PTZ\r\n"
                        "x1: 1\r\ny1: -2\r\nx2: 300\r\ny2: 400\r\n")},
        {"ISFISHEYECAMERA",
         [](CXASPClient& c, const std::string& u) {
             int flag = 0;
             return c.IsFisheyeCamera(u, kSession, 5, flag);
         },
         Head("ISFISHEYECAMERA", "XASP/2.0", session + "DeviceID: 5\r\n")},
    };
    // ASSERT_EQ inside this loop ends the whole test at the first case with a wrong request count,
    // so later cases are then not run.
    for (const Case& c : cases) {
        DeviceRig rig;
        EXPECT_TRUE(c.call(rig.client, rig.server.Url())) << c.what;
        const auto requests = rig.server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0].head, c.head) << c.what;
    }
}

// Values come from the device service's default replies and must arrive unchanged in each output
// parameter.
TEST(XASPClientDevices, ReplyValuesReachTheOutputs)
{
    DeviceRig rig;
    const std::string url = rig.server.Url();
    int count = 0;
    std::string names, pins, pinNames, access, ids, modules;
    // Version 1 lists come back as comma-joined strings. The pin name list has 6 entries, which is
    // the sum of the two pin counts "4,2".
    ASSERT_TRUE(rig.client.QueryIODevicesV1(url, kSession, count, names, pins, pinNames, access, ids, modules));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, "Relay Box,Door IO");
    EXPECT_EQ(pins, "4,2");
    EXPECT_EQ(pinNames, "Siren,Light,Gate,Spare,In1,In2");
    EXPECT_EQ(access, "1,1,0,0");
    EXPECT_EQ(ids, "11,12");
    EXPECT_EQ(modules, "1,2");

    uint32_t input = 0;
    ASSERT_TRUE(rig.client.QueryInputStatus(url, kSession, "Relay Box", input, 1));
    EXPECT_EQ(input, 5u);
    uint32_t in = 0, out = 0, inEnable = 0, outEnable = 0;
    ASSERT_TRUE(rig.client.QueryPinState(url, kSession, "Relay Box", in, out, inEnable, outEnable, 1));
    // The four pin values are compared as one vector, so a failure shows all of them at once.
    EXPECT_EQ(std::vector<uint32_t>({in, out, inEnable, outEnable}), std::vector<uint32_t>({1, 2, 3, 4}));

    std::string latest, company, type, clientVersion;
    EXPECT_EQ(rig.client.QueryUpgradeInfo(url, kSession, latest, company, type, clientVersion), kXaspQueryOk);
    EXPECT_EQ(latest, "3.2.1");
    EXPECT_EQ(company, "Example Security");
    EXPECT_EQ(type, "Recorder 64");
    EXPECT_EQ(clientVersion, "3.2.0");
    int port = 0;
    EXPECT_EQ(rig.client.QueryWebPort(url, kSession, port), kXaspQueryOk);
    EXPECT_EQ(port, 8080);
    // The port variable is reused. The playback port call returns a bool, while QueryWebPort
    // returns a status code.
    ASSERT_TRUE(rig.client.QueryPlaybackServerPort(url, kSession, port));
    EXPECT_EQ(port, 5160);
    int support = 0;
    ASSERT_TRUE(rig.client.QuerySupportAudio(url, 3, kSession, support));
    EXPECT_EQ(support, 1);
    std::string mount, display, operation, view;
    ASSERT_TRUE(rig.client.GetFisheyeParam(url, kSession, 5, mount, display, operation, view));
    // Joining the four outputs with '|' makes one comparison and shows their order.
    EXPECT_EQ(mount + "|" + display + "|" + operation + "|" + view, "Ceiling|Quad|PTZ|2");
    int fisheye = 0;
    ASSERT_TRUE(rig.client.IsFisheyeCamera(url, kSession, 5, fisheye));
    EXPECT_EQ(fisheye, 1);
}

// When the version 1 device count is not above zero the call fails, but it has already written the
// count. The name list is left as the caller had it. With the count line missing, only a caller
// value below 1 is used, so the count stays 0.
TEST(XASPClientDevices, VersionOneDeviceCountIsWrittenBeforeItIsJudged)
{
    struct Case {
        const char* what;
        std::string lines;
        int countBefore;
        int countAfter;
    };
    const std::vector<Case> cases = {
        {"count 0", "Device-Count: 0\r\nDevice-Name: x\r\n", 5, 0},
        {"negative", "Device-Count: -3\r\n", 5, -3},
        {"missing, caller below 1", "Device-Name: x\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        XaspDeviceOptions options;
        // Replaces the reply lines for this method and version only, keyed as "METHOD/version".
        options.lines["QUERYIODEV/1.0"] = c.lines;
        DeviceRig rig(options);
        int count = c.countBefore;
        std::string names = "before", a, b, d, e, f;
        EXPECT_FALSE(rig.client.QueryIODevicesV1(rig.server.Url(), kSession, count, names, a, b, d, e, f)) << c.what;
        EXPECT_EQ(count, c.countAfter) << c.what;
        // The lists are written only when the count is accepted, so the caller's text survives
        // every failure here.
        EXPECT_EQ(names, "before") << c.what;
    }
}

TEST(XASPClientDevices, HeadQueriesHandTheWholeReplyHeadOverEvenWhenRefused)
{
    DeviceRig rig;
    // The reply head carries no code page line, so the 1252 reported below comes from this client
    // setting.
    rig.client.SetServerCodePage(1252);
    std::string head;
    int codePage = 0;
    ASSERT_TRUE(rig.client.QueryIODevices(rig.server.Url(), kSession, head, codePage));
    // The whole reply head is handed over, status line and final empty line included, not only the
    // parsed fields.
    EXPECT_EQ(head, "XASP/2.0 200 OK\r\nCSeq: 0\r\nIODeviceCount: 1\r\nIODeviceName_0000: Relay Box\r\n"
                    "IODevicePinCount_0000: 4\r\n\r\n");
    EXPECT_EQ(codePage, 1252);

    // A 500 reply still has its head handed over, even though the calls report failure.
    const std::string refusal = "XASP/2.0 500 Internal Error\r\nCSeq: 1\r\nSupportTalk: 1\r\n\r\n";
    rig.server.SetHandler("QUERYIODEV", RawReply(refusal));
    rig.server.SetHandler("QUERYSUPPORTFUNCTIONS", RawReply(refusal));
    head.clear();
    EXPECT_FALSE(rig.client.QueryIODevices(rig.server.Url(), kSession, head, codePage));
    EXPECT_EQ(head, refusal);
    head.clear();
    // QuerySupportFunctions tells a non-200 status apart from a lost connection by its return
    // code.
    EXPECT_EQ(rig.client.QuerySupportFunctions(rig.server.Url(), kSession, head), kXaspQueryStatusNot200);
    EXPECT_EQ(head, refusal);

    // Nothing listens on this port. With no reply there is no head, so the caller's "kept" stays.
    ClosedPort closed;
    CXASPClient nowhere;
    AimXaspClient(nowhere, closed.Port());
    head = "kept";
    EXPECT_EQ(nowhere.QuerySupportFunctions(rig.server.Url(), kSession, head), kXaspQueryNoConnection);
    EXPECT_EQ(head, "kept");
}

TEST(XASPClientDevices, MetadataStateIsReadAfterTheVersionOneToken)
{
    struct Case {
        const char* what;
        std::string token;
        std::string lines;
        bool ok;
        std::map<uint32_t, uint32_t> states;
    };
    // 150 entries with indices printed by %02d. From index 100 on the key has three digits (e.g.
    // "Metadata100-DeviceID"), and the expected map holds only devices 1000 to 1099, so only the
    // first 100 entries are taken.
    std::string many = "MetadataCount: 150\r\n";
    for (int i = 0; i < 150; ++i) {
        char line[80];
        std::snprintf(line, sizeof(line), "Metadata%02d-DeviceID: %d\r\nMetadata%02d-Status: 1\r\n", i, 1000 + i, i);
        many += line;
    }
    std::map<uint32_t, uint32_t> hundred = {{3, 3}};
    for (uint32_t i = 0; i < 100; ++i)
        hundred[1000 + i] = 1;
    // A reply with the 2.0 token fails and leaves the map alone. Device 7 appears twice and keeps
    // the later status 4. Device 9 has no status line and gets 0. A reply without MetadataCount
    // succeeds but adds nothing.
    const std::vector<Case> cases = {
        {"2.0 token fails", "XASP/2.0", "MetadataCount: 1\r\nMetadata00-DeviceID: 7\r\nMetadata00-Status: 1\r\n",
         false, {{3, 3}}},
        {"entries added and replaced, others kept", "XASP/1.0",
         "MetadataCount: 3\r\nMetadata00-DeviceID: 7\r\nMetadata00-Status: 1\r\nMetadata01-DeviceID: 7\r\n"
         "Metadata01-Status: 4\r\nMetadata02-DeviceID: 9\r\n",
         true, {{3, 3}, {7, 4}, {9, 0}}},
        {"no count", "XASP/1.0", "Metadata00-DeviceID: 7\r\n", true, {{3, 3}}},
        {"count beyond the two-digit keys", "XASP/1.0", many, true, hundred},
    };
    for (const Case& c : cases) {
        XaspDeviceOptions options;
        options.metadataToken = c.token;
        options.lines["QUERYMETADATASTATE"] = c.lines;
        DeviceRig rig(options);
        // The map starts with {3,3}, so the cases show that entries are merged into the caller's
        // map and it is never cleared.
        std::map<uint32_t, uint32_t> states = {{3, 3}};
        EXPECT_EQ(rig.client.QueryMetadataState(rig.server.Url(), kSession, states), c.ok) << c.what;
        EXPECT_EQ(states, c.states) << c.what;
    }
}

TEST(XASPClientDevices, ServerTimeIsValidOnlyForSixNumbersOfARealDate)
{
    struct Case {
        std::string value;
        DateTimeStatus status;
    };
    const std::vector<Case> cases = {
        {"2015/1/2;3:4:5", DateTimeStatus::Valid},
        {"2015-01-02 03:04:05", DateTimeStatus::Invalid},
        {"2015/1/2;3:4", DateTimeStatus::Invalid},
        {"2015/13/2;3:4:5", DateTimeStatus::Invalid},
        {"", DateTimeStatus::Invalid},
    };
    for (const Case& c : cases) {
        XaspDeviceOptions options;
        options.lines["QUERYSERVERTIME"] = "ServerCurrentTime: " + c.value + "\r\n";
        DeviceRig rig(options);
        CFileDateTime time(12345);
        // The call succeeds for every value, even an unusable one; only the status of the time
        // tells the cases apart.
        EXPECT_TRUE(rig.client.QueryServerTime(rig.server.Url(), kSession, time)) << c.value;
        EXPECT_EQ(time.GetStatus(), c.status) << c.value;
        // Unpadded "2015/1/2;3:4:5" reads as 2015-01-02 03:04:05. Dashes, five numbers, month 13
        // or an empty value give Invalid.
        if (c.status == DateTimeStatus::Valid) {
            EXPECT_EQ(time.Format("%Y-%m-%d %H:%M:%S"), "2015-01-02 03:04:05");
        }
    }
}

TEST(XASPClientDevices, SupportFunctionsReplyParsers)
{
    // The parsers are called directly on reply texts, with no server or connection.
    CXASPClient client;
    struct FlagCase {
        std::string reply;
        std::string name;
        bool result;
        bool flag;
    };
    // Any nonzero number sets the flag and 0 clears it. A non-numeric value fails and leaves the
    // flag alone. A header whose name only starts with the wanted name does not count, and a
    // missing header fails.
    const std::vector<FlagCase> flags = {
        {"XASP/2.0 200 OK\r\nSupportTalk: 2\r\n", "SupportTalk", true, true},
        {"XASP/2.0 200 OK\r\nSupportTalk: 0\r\n", "SupportTalk", true, false},
        {"XASP/2.0 200 OK\r\nSupportTalk: yes\r\n", "SupportTalk", false, true},
        {"XASP/2.0 200 OK\r\nSupportTalkCameraCount: 3\r\n", "SupportTalk", false, true},
        {"XASP/2.0 200 OK\r\n", "SupportFisheye", false, true},
    };
    for (const FlagCase& c : flags) {
        // The flag starts true, so the cases show when the parser leaves it untouched.
        bool flag = true;
        EXPECT_EQ(client.ParseFunctionFlag(c.reply, c.name, flag), c.result) << c.reply;
        EXPECT_EQ(flag, c.flag) << c.reply;
    }

    struct ListCase {
        std::string reply;
        size_t size;
        std::vector<uint32_t> first;
    };
    // The count sets the list size. An id line that is missing gives 4294967295, the largest
    // uint32_t. Without a count, or with a negative one, the list ends empty. A count of 20000 is
    // cut to 10000 entries.
    const std::vector<ListCase> lists = {
        {"SupportTalkCameraCount: 2\r\nSupportTalkCameraID_0: 3\r\n", 2, {3, 4294967295u}},
        {"SupportTalkCameraID_0: 3\r\n", 0, {}},
        {"SupportTalkCameraCount: -2\r\n", 0, {}},
        {"SupportTalkCameraCount: 20000\r\nSupportTalkCameraID_9999: 5\r\n", 10000, {4294967295u}},
    };
    for (const ListCase& c : lists) {
        // Starts non-empty to show that the parser replaces the caller's list rather than
        // appending to it.
        std::vector<uint32_t> ids = {1, 2, 3};
        EXPECT_TRUE(client.ParseTalkCameraList(c.reply, ids)) << c.reply;
        ASSERT_EQ(ids.size(), c.size) << c.reply;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(ids[i], c.first[i]) << c.reply;
    }
    std::vector<uint32_t> ids;
    // With the cap at 10000, index 9999 is the last entry, and its id 5 is read.
    client.ParseTalkCameraList("SupportTalkCameraCount: 20000\r\nSupportTalkCameraID_9999: 5\r\n", ids);
    EXPECT_EQ(ids.back(), 5u);
}

TEST(XASPClientDevices, TalkHandsANoDelayConnectionToTheCaller)
{
    DeviceRig rig;
    int type = 0, channels = 0, bits = 0, rate = 0, request = 0;
    {
        // The inner block ends the CNetHelper's life before the final checks, so the bytes must
        // have reached the service while the connection was open.
        CNetHelper talk;
        ASSERT_EQ(rig.client.Talk(rig.server.Url(), kSession, 8, true, talk, type, channels, bits, rate, request),
                  kXaspQueryOk);
        EXPECT_EQ(type, 2);
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(rate, 8000);
        EXPECT_EQ(request, 320);
        ASSERT_TRUE(talk.IsValid());
        EXPECT_TRUE(talk.OwnsSocket());
        int noDelay = 0;
        socklen_t size = sizeof(noDelay);
        // The handed-over socket must have TCP_NODELAY set, so small voice packets are sent
        // without delay.
        ASSERT_EQ(::getsockopt(talk.Socket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0);
        talk.SendStdString("voice");
        // Waits for the 5 bytes of "voice", for up to 5000 ms.
        EXPECT_TRUE(rig.service.WaitForTalkBytes(5, 5000));
    }
    EXPECT_EQ(rig.service.TalkBytes(), "voice");
    // The talk request announces Enable 1 when talk is switched on.
    EXPECT_EQ(rig.server.Requests("TALK")[0].Header("Enable"), "1");
}

TEST(XASPClientDevices, TalkWithAnUnknownCodecOrARefusalKeepsNoConnection)
{
    struct Case {
        std::string lines;
        int status;
        int result;
    };
    // A codec name the client does not know, and a missing Codec line, both give
    // kXaspTalkUnknownCodec. A known codec with a 500 status gives kXaspQueryStatusNot200.
    const std::vector<Case> cases = {
        {"Codec: talk_audio_g711_alaw\r\nChannel: 1\r\n", 200, kXaspTalkUnknownCodec},
        {"Channel: 1\r\n", 200, kXaspTalkUnknownCodec},
        {"Codec: TALK_AUDIO_PCM\r\n", 500, kXaspQueryStatusNot200},
    };
    for (const Case& c : cases) {
        DeviceRig rig;
        rig.server.SetHandler("TALK", RawReply("XASP/2.0 " + std::to_string(c.status) + " X\r\nCSeq: 0\r\n" + c.lines
                                               + "\r\n"));
        CNetHelper talk;
        // 77 marks untouched outputs: a refused talk must not write the audio format.
        int type = 77, channels = 77, bits = 0, rate = 0, request = 0;
        EXPECT_EQ(rig.client.Talk(rig.server.Url(), kSession, 8, true, talk, type, channels, bits, rate, request),
                  c.result)
            << c.lines;
        // No connection is handed over on either kind of failure.
        EXPECT_FALSE(talk.IsValid()) << c.lines;
        EXPECT_EQ(type, 77) << c.lines;
        EXPECT_EQ(channels, 77) << c.lines;
    }
}

TEST(XASPClientDevices, LineBreaksInDeviceNamesAndModeTextsAreRefusedUnsent)
{
    DeviceRig rig;
    const std::string url = rig.server.Url();
    uint32_t a = 0, b = 0, d = 0, e = 0;
    // A CR, an LF or both anywhere in a device name or fisheye mode text refuses the call before
    // anything is sent. Otherwise the text could add header lines of its own to the request.
    EXPECT_FALSE(rig.client.QueryInputStatus(url, kSession, "Box\r\nUser-Session-No: 1", a, 1));
    EXPECT_FALSE(rig.client.QueryPinState(url, kSession, "Box\n", a, b, d, e, 1));
    EXPECT_FALSE(rig.client.XASPForceOutput(url, kSession, "Box\r", 1, true, 1, DeviceUniqueId()));
    EXPECT_FALSE(rig.client.SetFisheyeParam(url, kSession, 1, "Wall\r\n\r\nTALK", "Quad", "PTZ", 0, 0, 0, 0));
    EXPECT_FALSE(rig.client.SetFisheyeParam(url, kSession, 1, "Wall", "Quad\n", "PTZ", 0, 0, 0, 0));
    EXPECT_FALSE(rig.client.SetFisheyeParam(url, kSession, 1, "Wall", "Quad", "P\rTZ", 0, 0, 0, 0));
    EXPECT_TRUE(rig.server.Requests().empty());
    // Refused calls leave the request counter at zero as well as sending nothing.
    EXPECT_EQ(rig.client.RequestCounter(), 0);
}

TEST(XASPClientDevices, ServerTextsAreConvertedOnlyFromAnotherCodePage)
{
    CXASPClient client;
    std::string text = "Caf\xE9";
    // Code page 0 means no conversion: the call reports false and leaves the bytes as they are.
    EXPECT_FALSE(client.ConvertServerText(0, text));
    EXPECT_EQ(text, "Caf\xE9");
    // From code page 1252 the text is rewritten into the station's form shown by the expected
    // bytes.
    EXPECT_TRUE(client.ConvertServerText(1252, text));
    EXPECT_EQ(text, "Caf\xC3\xA9");
    std::string utf8 = "Stra\xC3\x9F" "e";
    // A 65001 source is already in the station's form: the call reports true and the bytes stay
    // the same.
    EXPECT_TRUE(client.ConvertServerText(65001, utf8));
    EXPECT_EQ(utf8, "Stra\xC3\x9F" "e");
}
