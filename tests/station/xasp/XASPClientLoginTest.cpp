// Server query and login of CXASPClient against the fake XASP server's login
// service, which decodes and checks every password itself, and the hand-over
// of the login connection to the text session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ModulePath.h"
#include "station/bridge/TextSessionClient.h"
#include "station/bridge/TextSessionMessageQueue.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/station/bridge/ManualClock.h"
#include "tests/station/xasp/ScopedLoginKey.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MediaCache.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "xasp/PasswordCipher.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace xasp_client_login_test {
using namespace xatest;

namespace {

// Upper bound in milliseconds for the waits in this file. WaitForState polls every 5 ms, so it
// makes up to 1000 polls.
constexpr int kWaitMs = 5000;

// Aims the client at a local port; kept short because the tests re-aim often.
void Aim(CXASPClient& client, int port)
{
    AimXaspClient(client, port);
}

// Three cameras that exercise each reply field. Gate has talk, PTZ, a lens position and a lens
// type the client knows. Hall has a lens type in lower case. Yard has no lens position but has
// fisheye keys, which set its position and lens values in the version 2 reply.
std::vector<XaspFakeCamera> Cameras()
{
    XaspFakeCamera gate;
    gate.channel = 1;
    gate.id = 101;
    gate.type = 3;
    gate.name = "Gate";
    gate.model = "IP-9";
    gate.talk = true;
    gate.ptz = true;
    gate.lensPosition = "Ceiling";
    gate.lensType = "Generic";
    gate.lensDescription = "B9VVT";
    XaspFakeCamera hall;
    hall.channel = 2;
    hall.id = 102;
    hall.name = "Hall";
    hall.model = "IP-2";
    hall.lensPosition = "Wall";
    // The version 2 reply below gives lens types {2, 0, 1}: the word in upper case maps to 2, this
    // lower-case one maps to 0.
    hall.lensType = "generic";  // not a known word: lens type 0
    XaspFakeCamera yard;
    yard.channel = 7;
    // 4000000000 is above the signed 32-bit maximum, and both reply forms must return it
    // unchanged.
    yard.id = 4000000000u;
    yard.name = "Yard";
    yard.model = "FE-1";
    yard.fisheyeKeys = {{"Camera-ImmerVisionCameraPosition", "Floor"}, {"Camera-ImmerModelType", "1"},
                        {"Camera-EnableOpenCL", "0"},                 {"Camera-FOV", "190"},
                        {"Camera-fXFactor", "0.25"},                  {"Camera-fRotateAngle", "90"}};
    return {gate, hall, yard};
}

// Deterministic bytes for time-zone records, so a comparison with another call shows exactly which
// bytes arrived. Size 3 gives 0, 1, 2, and byte 251 wraps back to 0.
std::string TimeZoneBytes(size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    return bytes;
}

struct LoginOutcome {
    // -1 marks a Login that was never run; Login itself returns 0 on success and codes such as 601
    // or 606 otherwise.
    int result = -1;
    uint32_t sessionNo = 0;
    XaspLoginRequest request;
    XaspLoginV1Lists v1;
    XaspLoginReply v2;
};

// Logs in as "admin" at the fixed loopback URL. The handshake key is put into the request record
// before Login is called, so a key of 0 means none is used.
LoginOutcome LogIn(CXASPClient& client, const std::string& password, std::string dual, bool withDual,
                   CTextSessionClient* session = nullptr, uint32_t handshakeKey = 0)
{
    LoginOutcome out;
    out.request.handshakeKey = handshakeKey;
    out.result = client.Login("xasp://127.0.0.1", "admin", password, dual, out.sessionNo, session, out.request,
                              out.v1, out.v2, withDual);
    return out;
}

// A fake server with its login service, and a client aimed at it.
struct LoginRig {
    // The server and service are built before the constructor body aims the client, following the
    // order in which the members are declared.
    explicit LoginRig(XaspLoginOptions options) : service(server, std::move(options)) { Aim(client, server.Port()); }

    XaspFakeServer server;
    XaspLoginService service;
    CXASPClient client;
};

XaspLoginOptions WithTextSession(XaspTextSessionMode mode)
{
    XaspLoginOptions options;
    options.textSession = mode;
    return options;
}

// Polls the session state every 5 ms until it matches or kWaitMs runs out.
bool WaitForState(CTextSessionClient& session, int state)
{
    for (int i = 0; i < kWaitMs / 5; ++i) {
        if (session.State() == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(XaspQueryServer, CountAndListsOrFailure)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.cameras = Cameras();
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    int count = -1;
    std::string channels = "old";
    std::string names = "old";
    // On success the count and comma-joined lists replace the caller's values.
    ASSERT_TRUE(client.QueryServer("xasp://127.0.0.1", count, channels, names));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(channels, "1,2,7");
    EXPECT_EQ(names, "Gate,Hall,Yard");
    EXPECT_EQ(server.Requests("QUERYSERVER").at(0).head, "QUERYSERVER xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\n\r\n");

    struct Case {
        const char* what;
        XaspCannedReply reply;
    };
    // A failed status, a missing or negative count, and the 2.0 token in reply to this 1.0 request
    // all fail the query.
    const Case cases[] = {
        {"status 500", {500, "", {{"Camera-Count", "1"}}, {}}},
        {"no count", {200, "", {{"Camera-Names", "A"}}, {}}},
        {"negative count", {200, "", {{"Camera-Count", "-1"}}, {}}},
        {"XASP/2.0 token", {200, "XASP/2.0", {{"Camera-Count", "1"}}, {}}},
    };
    for (const Case& c : cases) {
        XaspFakeServer bad;
        bad.SetReply("QUERYSERVER", c.reply);
        // The same client is re-aimed at each new server, so the failures do not depend on a fresh
        // client.
        Aim(client, bad.Port());
        count = -1;
        names = "kept";
        EXPECT_FALSE(client.QueryServer("xasp://127.0.0.1", count, channels, names)) << c.what;
        // Failures leave count and names as the caller had them.
        EXPECT_EQ(count, -1) << c.what;
        EXPECT_EQ(names, "kept") << c.what;
    }
    ClosedPort closed;
    Aim(client, closed.Port());
    EXPECT_FALSE(client.QueryServer("xasp://127.0.0.1", count, channels, names));
}

TEST(XaspHandshakeKey, EncodedPasswordsAreCheckedAndTheKeyReturned)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.password = "s3cret";
    options.handshakeKey = 8812;
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    uint32_t key = 0;
    EXPECT_EQ(client.GetLoginHandshakingKey("xasp://127.0.0.1", "admin", "s3cret", "second", key), 0);
    EXPECT_EQ(key, 8812u);
    const auto request = server.Requests("GETLOGINHANDSHAKINGKEY").at(0);
    // Only the lengths travel in the head: "s3cret" and "second" are both 6 bytes. The passwords
    // themselves go in the body, encoded.
    EXPECT_EQ(request.head, "GETLOGINHANDSHAKINGKEY xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUsername: admin\r\n"
                            "Password-Length: 6\r\nDualPassword-Length: 6\r\nXASP-Version: 2.0\r\n\r\n");
    EXPECT_EQ(request.body.find("s3cret"), std::string::npos) << "never in the clear";
    // The service decodes the body itself, so the password it saw shows the encoding can be
    // undone.
    const auto seen = service.Logins().at(0);
    EXPECT_EQ(seen.password, "s3cret");
    EXPECT_EQ(seen.dualPassword, "second");
    EXPECT_TRUE(seen.accepted);

    key = 5;
    // The server's 401 comes back as the result, and the key is left as it was.
    EXPECT_EQ(client.GetLoginHandshakingKey("xasp://127.0.0.1", "admin", "wrong", "", key), 401);
    EXPECT_EQ(key, 5u);

    XaspFakeServer silent;
    // A reply with the 3.0 token gives 606, the same code as a port with no listener.
    silent.SetReply("GETLOGINHANDSHAKINGKEY", {200, "XASP/3.0", {}, {}});
    Aim(client, silent.Port());
    EXPECT_EQ(client.GetLoginHandshakingKey("xasp://127.0.0.1", "admin", "s3cret", "", key), 606);
    ClosedPort closed;
    Aim(client, closed.Port());
    EXPECT_EQ(client.GetLoginHandshakingKey("xasp://127.0.0.1", "admin", "s3cret", "", key), 606);
}

TEST(XaspLogin, VersionOneReplyFillsTheTextListsAndRights)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.version = 1;
    options.serverType = "Podline 4";
    options.cameras = Cameras();
    options.rights = {{"Allow-Channels", "16"}, {"EMap", "1"}, {"IO-Control", "0"}};
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    // The GUID set here is sent as Client-GUID in the head checked below.
    client.SetClientGUID("{G-1}");
    LoginOutcome out = LogIn(client, "admin", "", false);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.sessionNo, 4242u);
    EXPECT_FALSE(client.IsVersion2Server());
    EXPECT_EQ(out.request.serverType, "Podline 4");
    EXPECT_EQ(out.request.modelType, "NVR-16");
    EXPECT_EQ(out.request.version, "3.5.0.1");
    // Without "ServerCodePageCap:" a Podline server speaks UTF-8.
    EXPECT_EQ(out.request.serverCodePage, 65001u);
    // The client keeps the code page it took from the reply.
    EXPECT_EQ(client.ServerCodePage(), 65001);
    EXPECT_EQ(out.request.allowedChannels, 16);
    EXPECT_EQ(out.request.emapRight, 1);
    EXPECT_EQ(out.request.emapEditRight, 0);
    // Rights absent from the reply stay -1, and those present are parsed; IO-Control 0 comes
    // through as 0.
    EXPECT_EQ(out.request.posRight, -1);
    EXPECT_EQ(out.request.smartGuardRight, -1);
    EXPECT_EQ(out.request.countingRight, -1);
    EXPECT_EQ(out.request.ioControlRight, 0);
    EXPECT_EQ(out.v1.channelNumbers, "1,2,7");
    EXPECT_EQ(out.v1.cameraNames, "Gate,Hall,Yard");
    EXPECT_EQ(out.v1.cameraModels, "IP-9,IP-2,FE-1");
    EXPECT_EQ(out.v1.cameraPTZs, "1,0,0");
    EXPECT_EQ(out.v1.cameraIds, "101,102,4000000000");
    // Yard has no lens position in the version 1 lists, so the list ends with an empty item after
    // the last comma.
    EXPECT_EQ(out.v1.cameraPositions, "Ceiling,Wall,");
    // A version 1 login leaves the version 2 reply empty.
    EXPECT_TRUE(out.v2.channelNumbers.empty());

    // The head: request line, then the headers in byte order of their names.
    const auto request = server.Requests("USERLOGIN").at(0);
    EXPECT_EQ(request.head, "USERLOGIN xasp://127.0.0.1 XASP/1.0\r\n"
                            "Accept-Encodeing: lz4\r\n"
                            "CSeq: 0\r\n"
                            "Client-GUID: {G-1}\r\n"
                            "ClientCodepageCap: 0\r\n"
                            "HasLoginHandShakingKey: 0\r\n"
                            "HasTextSession: 1\r\n"
                            "Password-Length: 5\r\n"
                            "SupportDualPwd: 1\r\n"
                            "SupportIVSObjectScramble: 1\r\n"
                            "SupportIVSRender: 1\r\n"
                            "SupportMetadataExtension: 1\r\n"
                            "SupportMetadataMultipart: 1\r\n"
                            "Username: admin\r\n"
                            "XASP-Version: 2.0\r\n\r\n");
    // The body is the station's cipher text of the password; Password-Length 5 matches "admin".
    EXPECT_EQ(request.body, PasswordCipherString("admin"));
    EXPECT_EQ(service.Logins().at(0).password, "admin");
}

TEST(XaspLogin, VersionTwoWithHandshakeKeyAndDualPassword)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.password = "pw";
    options.dualPassword = "second person";
    options.handshakeKey = 90817;
    options.serverCodePage = 1252;
    options.cameras = Cameras();
    options.timeZoneRecord = TimeZoneBytes(172);
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    uint32_t key = 0;
    // The key is fetched first; passing it to LogIn then makes the client append its digits to
    // both passwords.
    ASSERT_EQ(client.GetLoginHandshakingKey("xasp://127.0.0.1", "admin", "pw", "second person", key), 0);
    LoginOutcome out = LogIn(client, "pw", "second person", true, nullptr, key);
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(client.IsVersion2Server());
    const auto seen = service.Logins().at(1);
    // The service saw "pw" with the key's digits 90817 appended, and the dual password likewise.
    EXPECT_EQ(seen.password, "pw90817");
    EXPECT_EQ(seen.dualPassword, "second person90817");
    const auto request = server.Requests("USERLOGIN").at(0);
    EXPECT_EQ(request.Header("HasLoginHandShakingKey"), "1");
    // The dual password goes as Base64 of the cipher text of the dual password with the key
    // appended. CSeq 1 shows that USERLOGIN was this client's second request.
    EXPECT_EQ(request.Header("DualPwdContent"), EncodeBase64(PasswordCipherString("second person90817")));
    EXPECT_EQ(request.Header("CSeq"), "1");
    EXPECT_EQ(out.request.serverCodePage, 1252u);

    const XaspLoginReply& r = out.v2;
    ASSERT_EQ(r.channelNumbers, (std::vector<int>{1, 2, 7}));
    ASSERT_EQ(r.cameraIds.size(), 3u);
    // The id text is the server's host and port. The device number is the camera id, including
    // Yard's value above 2^31.
    EXPECT_EQ(r.cameraIds[0].text, "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(r.cameraIds[0].serverNumber, 0u);
    EXPECT_EQ(r.cameraIds[0].deviceNumber, 101u);
    EXPECT_EQ(r.cameraIds[2].deviceNumber, 4000000000u);
    EXPECT_EQ(r.cameraTypes, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(r.names, (std::vector<std::string>{"Gate", "Hall", "Yard"}));
    EXPECT_EQ(r.models, (std::vector<std::string>{"IP-9", "IP-2", "FE-1"}));
    EXPECT_EQ(r.talkFlags, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(r.ptzFlags, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(r.lensPositions, (std::vector<std::string>{"Ceiling", "Wall", "Floor"}));
    EXPECT_EQ(r.lensTypes, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(r.lensDescriptions, (std::vector<std::string>{"B9VVT", "", ""}));
    // Only the camera without a lens position key has fisheye values.
    EXPECT_EQ(r.openCLEnable, (std::vector<int>{0}));
    EXPECT_EQ(r.fieldOfView, (std::vector<int>{190}));
    ASSERT_EQ(r.fisheyeFactors.size(), 1u);
    EXPECT_FLOAT_EQ(r.fisheyeFactors[0].xFactor, 0.25f);
    // Yard's keys give only the x factor and the rotation, so the y and semi-vertical factors come
    // out as 0.5.
    EXPECT_FLOAT_EQ(r.fisheyeFactors[0].yFactor, 0.5f);
    EXPECT_FLOAT_EQ(r.fisheyeFactors[0].semiVerticalAxisFactor, 0.5f);
    EXPECT_FLOAT_EQ(r.fisheyeFactors[0].rotateAngle, 90.0f);
    // The 172-byte time-zone record arrives byte for byte.
    EXPECT_EQ(std::string(out.request.timeZoneInformation.begin(), out.request.timeZoneInformation.end()),
              TimeZoneBytes(172));

    // A later login answered in XASP/1.0 leaves the version-2 flag set.
    XaspFakeServer old;
    XaspLoginOptions oldOptions;
    oldOptions.version = 1;
    XaspLoginService oldService(old, oldOptions);
    Aim(client, old.Port());
    // The old server's 1.0 reply does not clear the flag that the earlier 2.0 login set.
    EXPECT_EQ(LogIn(client, "admin", "", false).result, 0);
    EXPECT_TRUE(client.IsVersion2Server());
}

// Camera names come in the server's code page ("ServerCodePageCap:", or
// UTF-8 for a Podline server without it) and are kept in the station's; a
// name that is no text of that code page is kept as it came.
TEST(XaspLogin, VersionTwoCameraNamesAreConvertedFromTheServersCodePage)
{
    struct Case {
        const char* what;
        std::optional<uint32_t> codePage;
        std::string serverType;
        std::string sent;
        std::string kept;
    };
    // nullopt sends no code page key at all, and 0 names the station's own code page. Neither that
    // case nor invalid UTF-8 changes the name bytes.
    const Case cases[] = {
        {"Western European", 1252, "Pallador Desk", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Japanese", 932, "Pallador Desk", "\x83\x4A\x83\x81\x83\x89", "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9"},
        {"UTF-8", 65001, "Pallador Desk", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"Podline without the key", std::nullopt, "Podline 7", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"station's own code page", 0, "Pallador Desk", "Caf\xE9", "Caf\xE9"},
        {"invalid UTF-8", 65001, "Pallador Desk", "Caf\xE9", "Caf\xE9"},
    };
    for (const Case& c : cases) {
        XaspLoginOptions options;
        options.serverCodePage = c.codePage;
        options.serverType = c.serverType;
        XaspFakeCamera camera;
        camera.channel = 1;
        camera.id = 11;
        camera.name = c.sent;
        camera.model = "IP-9";
        options.cameras = {camera};
        LoginRig rig(options);
        LoginOutcome out = LogIn(rig.client, "admin", "", false);
        ASSERT_EQ(out.result, 0) << c.what;
        EXPECT_EQ(out.v2.names, std::vector<std::string>{c.kept}) << c.what;
        // Models are not converted; only the names depend on the code page.
        EXPECT_EQ(out.v2.models, std::vector<std::string>{"IP-9"}) << c.what;
    }
}

TEST(XaspLogin, RefusedUserStillStoresTheValues)
{
    struct Case {
        const char* what;
        std::string password;
        bool sendUserValid;
        int result;
    };
    // A wrong password and a missing User-Valid line both give 601.
    const Case cases[] = {
        {"right password", "admin", true, 0},
        {"wrong password", "nimda", true, 601},
        {"no User-Valid", "admin", false, 601},
    };
    for (const Case& c : cases) {
        XaspFakeServer server;
        XaspLoginOptions options;
        options.version = 1;
        options.sendUserValid = c.sendUserValid;
        options.sessionNo = 77;
        XaspLoginService service(server, options);
        CXASPClient client;
        Aim(client, server.Port());
        LoginOutcome out = LogIn(client, c.password, "", false);
        EXPECT_EQ(out.result, c.result) << c.what;
        // Even when the login is refused, the session number, rights and code page from the reply
        // are stored; 16 channels comes from the service's default rights.
        EXPECT_EQ(out.sessionNo, 77u) << c.what;
        EXPECT_EQ(out.request.allowedChannels, 16) << c.what;
        EXPECT_EQ(out.request.serverCodePage, 0u) << c.what;
    }
}

TEST(XaspLogin, DualPasswordIsRequiredWhenTheServerHasOne)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.dualPassword = "dual";
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    // The dual password is not sent when withDual is false, so the server refuses with 601.
    EXPECT_EQ(LogIn(client, "admin", "dual", false).result, 601) << "not sent";
    EXPECT_EQ(LogIn(client, "admin", "laud", true).result, 601) << "wrong";
    EXPECT_EQ(LogIn(client, "admin", "dual", true).result, 0);
}

TEST(XaspLogin, PasswordsOfAnyLengthAndAnOverLongDualPasswordRefused)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.password = std::string(5000, 'p');
    options.dualPassword = std::string(768, 'd');
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    // A 5000-byte password and a 768-byte dual password are accepted, and Password-Length gives
    // the full 5000.
    EXPECT_EQ(LogIn(client, std::string(5000, 'p'), std::string(768, 'd'), true).result, 0);
    EXPECT_EQ(server.Requests("USERLOGIN").at(0).Header("Password-Length"), "5000");

    DebugCapture capture;
    // 769 bytes is one over the limit. The login gives 606 without sending, and the counter stays
    // at 1 from the first login.
    EXPECT_EQ(LogIn(client, std::string(5000, 'p'), std::string(769, 'd'), true).result, 606);
    EXPECT_EQ(server.Requests("USERLOGIN").size(), 1u) << "nothing sent";
    EXPECT_EQ(client.RequestCounter(), 1);
    EXPECT_TRUE(capture.Contains("the dual password is longer than 768 bytes"));
    // With a handshake key the digits count as well.
    EXPECT_EQ(LogIn(client, "p", std::string(766, 'd'), true, nullptr, 123).result, 606);
}

TEST(XaspLogin, NoPasswordOrDualPasswordIsEverLogged)
{
    DebugCapture capture;
    XaspFakeServer server;
    XaspLoginOptions options;
    options.password = "Pa55word";
    options.dualPassword = "DualSecret";
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    EXPECT_EQ(LogIn(client, "Pa55word", "DualSecret", true).result, 0);
    // Successful, refused and unconnected logins all log something, and the scan below covers
    // every one of them.
    EXPECT_EQ(LogIn(client, "Pa55word", "DualSecret", true, nullptr, 5).result, 601);
    ClosedPort closed;
    Aim(client, closed.Port());
    EXPECT_EQ(LogIn(client, "Pa55word", "DualSecret", true).result, 606);
    // The encoded form of the dual password, and its header's name, must not be logged either.
    const std::string base64 = EncodeBase64(PasswordCipherString("DualSecret"));
    for (const std::string& line : capture.Lines()) {
        EXPECT_EQ(line.find("Pa55word"), std::string::npos) << line;
        EXPECT_EQ(line.find("DualSecret"), std::string::npos) << line;
        EXPECT_EQ(line.find(base64), std::string::npos) << line;
        EXPECT_EQ(line.find("DualPwdContent"), std::string::npos) << line;
    }
}

TEST(XaspLogin, TheKeySettingMustMatchTheServers)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.cipherKey = "SiteKey-2024";
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    // The server uses a site key the station does not have, so the password it decodes does not
    // match and the login gives 601.
    EXPECT_EQ(LogIn(client, "admin", "", false).result, 601);
    // The station uses this key only while the ScopedLoginKey lives.
    ScopedLoginKey key("SiteKey-2024");
    EXPECT_EQ(LogIn(client, "admin", "", false).result, 0);
}

TEST(XaspLogin, ReplyFailures)
{
    struct Case {
        const char* what;
        XaspCannedReply reply;
        int result;
        bool version2;
    };
    // The server's status is returned as it came. A token other than XASP gives 606. Only an
    // accepted reply with the 2.0 token sets the version 2 flag.
    const Case cases[] = {
        {"status 403", {403, "XASP/1.0", {{"User-Valid", "1"}}, {}}, 403, false},
        {"no token", {200, "RTSP/1.0", {{"User-Valid", "1"}}, {}}, 606, false},
        {"version 2 refused", {404, "XASP/2.0", {}, {}}, 404, false},
        {"version 2 accepted", {200, "XASP/2.0", {{"User-Valid", "1"}}, {}}, 0, true},
    };
    for (const Case& c : cases) {
        XaspFakeServer server;
        server.SetReply("USERLOGIN", c.reply);
        CXASPClient client;
        Aim(client, server.Port());
        EXPECT_EQ(LogIn(client, "admin", "", false).result, c.result) << c.what;
        EXPECT_EQ(client.IsVersion2Server(), c.version2) << c.what;
    }
    XaspFakeServer silent;
    silent.SetFault("USERLOGIN", {200, "", {}, "", false, true});
    silent.SetReply("USERLOGIN", {});
    CXASPClient client;
    Aim(client, silent.Port());
    // A USERLOGIN that gets no usable reply ends in 606.
    EXPECT_EQ(LogIn(client, "admin", "", false).result, 606);
}

// The login connection becomes the text session's: both peers of the text
// session tests speak on it after the reply (and after an over-long
// time-zone record, which is read to its end so the session starts in step).
TEST(XaspLogin, HandsItsConnectionToTheTextSession)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.serverType = "Pallador NVR";
    options.serverCodePage = 65001;
    options.metadataExtension = 1;
    // 200 bytes are announced, but only 172 are kept, as the check below shows; the client still
    // reads the rest.
    options.timeZoneRecord = TimeZoneBytes(200);
    options.textSession = XaspTextSessionMode::Manual;
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    CTextSessionClient session;
    CTextSessionMessageQueue queue;
    session.SetServerId(3);
    session.SetMessageSink(queue.Sink());
    // Passing the session object hands it the login connection once the login succeeds.
    LoginOutcome out = LogIn(client, "admin", "", false, &session);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(std::string(out.request.timeZoneInformation.begin(), out.request.timeZoneInformation.end()),
              TimeZoneBytes(172));
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kRunning));
    EXPECT_EQ(session.ServerType(), "Pallador NVR");
    EXPECT_EQ(session.ServerCodePage(), 65001);
    EXPECT_EQ(session.MetadataExtension(), 1u);

    // The fake's end of the handed-over connection, through which it speaks as the text session's
    // server.
    std::unique_ptr<TextSessionPeer> peer = service.TakeTextSession(kWaitMs);
    ASSERT_NE(peer, nullptr);
    TextSessionOutgoing packed;
    packed.method = "TEXTTRANSACTION";
    packed.headers = {{"CameraID", "101"}};
    packed.body = "ITEM 1\r\nITEM 2";
    // The body is sent lz4-packed; the session must unpack it before storing it.
    packed.lz4 = true;
    ASSERT_TRUE(peer->Send(packed));
    TextSessionOutgoing probe;
    probe.method = "PROBE";
    probe.headers = {{"X", "1"}};
    ASSERT_TRUE(peer->Send(probe));
    TextSessionIncoming reply;
    ASSERT_TRUE(peer->Read(reply, kWaitMs));
    // The session answers an unknown method with WRONGMETHOD.
    EXPECT_EQ(reply.body, "WRONGMETHOD");
    PosTransactionInfo record;
    // The transaction's text is stored under the camera named by its CameraID header, 101.
    ASSERT_TRUE(session.GetPOSSetting(101, record));
    EXPECT_EQ(record.text, "ITEM 1\r\nITEM 2");

    // A login while the session runs leaves it alone; the new connection is
    // closed.
    EXPECT_EQ(LogIn(client, "admin", "", false, &session).result, 0);
    std::unique_ptr<TextSessionPeer> second = service.TakeTextSession(kWaitMs);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->WaitClosed(kWaitMs));
    EXPECT_EQ(session.State(), CTextSessionClient::kRunning);

    // Kicked, the session has ended; the next login disconnects it and hands
    // it the new connection.
    TextSessionOutgoing kick;
    kick.method = "KICKBYSERVER";
    kick.body = "KickReason: 2";
    ASSERT_TRUE(peer->Send(kick));
    TextSessionMessage kicked;
    ASSERT_TRUE(queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs));
    // KickReason 2 arrives as the message's lParam.
    EXPECT_EQ(kicked.lParam, 2);
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kEnded));
    EXPECT_EQ(LogIn(client, "admin", "", false, &session).result, 0);
    EXPECT_TRUE(peer->WaitClosed(kWaitMs)) << "the old connection is closed";
    std::unique_ptr<TextSessionPeer> third = service.TakeTextSession(kWaitMs);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kRunning));
    ASSERT_TRUE(third->Send(probe));
    ASSERT_TRUE(third->Read(reply, kWaitMs));
    EXPECT_EQ(reply.body, "WRONGMETHOD");

    // Logout: USERLOGOUT to the server, then on the text session, which ends.
    EXPECT_TRUE(client.Logout("xasp://127.0.0.1", out.sessionNo, &session));
    EXPECT_EQ(server.Requests("USERLOGOUT").at(0).head,
              "USERLOGOUT xasp://127.0.0.1 XASP/1.0\r\nCSeq: 3\r\nUser-Session-No: 4242\r\n\r\n");
    ASSERT_TRUE(third->Read(reply, kWaitMs));
    EXPECT_EQ(reply.requestLine, "USERLOGOUT XATEXTSESSION/1.0");
    EXPECT_TRUE(third->WaitClosed(kWaitMs));
    // After logout the session returns to kNotStarted, not kEnded.
    EXPECT_EQ(session.State(), CTextSessionClient::kNotStarted);
}

// A second login right after the first, before the session thread has run
// at all (its clock holds it here), finds the session running: the first
// connection stays the session's and the second is closed.
TEST(XaspLogin, ASecondLoginRightAfterTheFirstKeepsTheStartedSession)
{
    XaspFakeServer server;
    XaspLoginService service(server, WithTextSession(XaspTextSessionMode::Manual));
    CXASPClient client;
    Aim(client, server.Port());
    CTextSessionClient session;
    session.SetServerId(3);
    ManualClock clock;
    std::mutex gateLock;
    std::condition_variable gateOpened;
    bool gateOpen = false;
    const std::thread::id testThread = std::this_thread::get_id();
    const LocalTimeSource source = clock.Source();
    // The session thread blocks on its first clock read until the gate opens, while the test
    // thread reads the clock freely. This holds the thread back so the second login arrives before
    // it runs.
    session.SetClock([&, source] {
        if (std::this_thread::get_id() != testThread) {
            std::unique_lock lock(gateLock);
            gateOpened.wait(lock, [&] { return gateOpen; });
        }
        return source();
    });
    auto openGate = [&] {
        std::lock_guard lock(gateLock);
        gateOpen = true;
        gateOpened.notify_all();
    };

    ASSERT_EQ(LogIn(client, "admin", "", false, &session).result, 0);
    // The state is already kRunning when Login returns, before the thread has done anything.
    EXPECT_EQ(session.State(), CTextSessionClient::kRunning);
    std::unique_ptr<TextSessionPeer> first = service.TakeTextSession(kWaitMs);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LogIn(client, "admin", "", false, &session).result, 0);
    std::unique_ptr<TextSessionPeer> second = service.TakeTextSession(kWaitMs);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->WaitClosed(kWaitMs));
    // The gate opens only after the second connection has been closed.
    openGate();

    TextSessionOutgoing probe;
    probe.method = "PROBE";
    probe.headers = {{"X", "1"}};
    ASSERT_TRUE(first->Send(probe));
    TextSessionIncoming reply;
    ASSERT_TRUE(first->Read(reply, kWaitMs)) << "the first connection lost its reader";
    EXPECT_EQ(reply.body, "WRONGMETHOD");
    // Ends the session while the gate variables that its clock captures by reference are still
    // alive.
    session.Disconnect();
}

TEST(XaspLogin, WithoutASessionObjectTheConnectionIsClosed)
{
    LoginRig rig(WithTextSession(XaspTextSessionMode::Manual));
    XaspLoginService& service = rig.service;
    CXASPClient& client = rig.client;
    EXPECT_EQ(LogIn(client, "admin", "", false, nullptr).result, 0);
    std::unique_ptr<TextSessionPeer> peer = service.TakeTextSession(kWaitMs);
    ASSERT_NE(peer, nullptr);
    // With no session object to take it, the login connection is closed.
    EXPECT_TRUE(peer->WaitClosed(kWaitMs));
}

TEST(XaspLogin, TimeZoneRecordLimits)
{
    XaspFakeServer server;
    XaspLoginOptions options;
    options.timeZoneRecord = TimeZoneBytes(100);
    // 172 + 64 * 1024 + 1 = 65709 bytes, one over the size the client accepts, so the login is
    // given up with 606.
    options.timeZoneInfoSize = 172 + 64 * 1024 + 1;
    XaspLoginService service(server, options);
    CXASPClient client;
    Aim(client, server.Port());
    DebugCapture capture;
    EXPECT_EQ(LogIn(client, "admin", "", false).result, 606);
    EXPECT_TRUE(capture.Contains("announces a time-zone record of 65709 bytes; login given up"));

    // Fewer bytes than announced: the read runs out of time.
    XaspFakeServer shortServer;
    XaspLoginOptions shortOptions;
    shortOptions.timeZoneRecord = TimeZoneBytes(100);
    shortOptions.timeZoneInfoSize = 172;
    XaspLoginService shortService(shortServer, shortOptions);
    CXASPClient shortClient;
    Aim(shortClient, shortServer.Port());
    XaspReplyWaits waits = shortClient.ReplyWaits();
    // A 200 ms body wait makes the short record fail quickly instead of waiting out the default.
    waits.bodyMs = 200;
    shortClient.SetReplyWaits(waits);
    EXPECT_EQ(LogIn(shortClient, "admin", "", false).result, 606);
}

TEST(XaspLogout, TheTextSessionIsLoggedOutOnEveryPath)
{
    LoginRig rig(WithTextSession(XaspTextSessionMode::Manual));
    XaspLoginService& service = rig.service;
    CXASPClient& client = rig.client;
    CTextSessionClient session;
    LoginOutcome out = LogIn(client, "admin", "", false, &session);
    ASSERT_EQ(out.result, 0);
    std::unique_ptr<TextSessionPeer> peer = service.TakeTextSession(kWaitMs);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kRunning));

    // The server has gone: the logout fails, the text session still ends.
    ClosedPort closed;
    Aim(client, closed.Port());
    // The USERLOGOUT request fails, yet the text session still sends its own logout and closes.
    EXPECT_FALSE(client.Logout("xasp://127.0.0.1", out.sessionNo, &session));
    TextSessionIncoming message;
    ASSERT_TRUE(peer->Read(message, kWaitMs));
    EXPECT_EQ(message.method, "USERLOGOUT");
    EXPECT_TRUE(peer->WaitClosed(kWaitMs));
    EXPECT_EQ(session.State(), CTextSessionClient::kNotStarted);

    XaspFakeServer refusing;
    refusing.SetReply("USERLOGOUT", {500, "", {}, {}});
    Aim(client, refusing.Port());
    // A refused logout with no session object reports false.
    EXPECT_FALSE(client.Logout("xasp://127.0.0.1", 1, nullptr));
}

// The fake's own decoding, against the station's encoder and fixed Base64.
TEST(XaspLoginService, DecodesWhatTheStationEncodes)
{
    // The fake's Decode undoes the station's cipher when given the same key text.
    EXPECT_EQ(XaspLoginService::Decode("XaVoLoginKey", PasswordCipherString("hello")), "hello");
    std::string bytes;
    ASSERT_TRUE(XaspLoginService::DecodeBase64("Zm9vYmE=", bytes));
    EXPECT_EQ(bytes, "fooba");
    // Three characters are not a whole Base64 group, so decoding fails.
    EXPECT_FALSE(XaspLoginService::DecodeBase64("Zm9", bytes));
}

// The demo server's text session acknowledges keep-alives by itself.
TEST(XaspLoginService, AutoAnswerModeAcknowledgesKeepAlives)
{
    LoginRig rig(WithTextSession(XaspTextSessionMode::AutoAnswer));
    XaspLoginService& service = rig.service;
    CXASPClient& client = rig.client;
    CTextSessionClient session;
    ManualClock clock;
    session.SetClock(clock.Source());
    LoginOutcome out = LogIn(client, "admin", "", false, &session);
    ASSERT_EQ(out.result, 0);
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kRunning));
    // Minute by minute the keep-alive is answered, so the 180 s silence rule
    // never strikes.
    for (int minute = 1; minute <= 5; ++minute) {
        // Each minute the client sends a keep-alive, and the auto-answering fake must reply before
        // the next minute.
        clock.AddSeconds(60);
        bool answered = false;
        for (int i = 0; i < kWaitMs / 5 && !answered; ++i) {
            // The session records a reply at the fake clock's current time.
            answered = session.ReplyTime().GetTicks() == clock.Now().GetTicks();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(answered) << "minute " << minute;
    }
    EXPECT_EQ(session.State(), CTextSessionClient::kRunning);
    EXPECT_TRUE(client.Logout("xasp://127.0.0.1", out.sessionNo, &session));
    // The fake counts the text session's logout asynchronously, so the test waits for it.
    xatest::WaitUntil([&] { return service.TextSessionLogouts() != 0; }, kWaitMs);
    EXPECT_EQ(service.TextSessionLogouts(), 1);
}

// The demo's fake server program takes logins and answers its text sessions.
TEST(XaspLogin, TheFakeServerProgramTakesALoginWithItsTextSession)
{
    // The program is looked up in the folder of the running test binary.
    const std::string program = platform::FolderOf(platform::ProgramFilePath()) + "/fake_xasp_server";
    ChildProcess server;
    ASSERT_TRUE(server.Start({program, "--codec", "mjpeg", "--size", "64x48", "--frames", "2", "--user", "op",
                              "--password", "pw", "--cameras", "2", "--until-stdin-closes"}));
    std::string line;
    // The program's first output line is "port N"; N is parsed below.
    ASSERT_TRUE(server.ReadLine(line, 60000));
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    CXASPClient client;
    Aim(client, std::stoi(line.substr(5)));
    int count = 0;
    std::string channels;
    std::string names;
    ASSERT_TRUE(client.QueryServer("xasp://127.0.0.1", count, channels, names));
    EXPECT_EQ(count, 2);
    // --cameras 2 gives two cameras with generated names.
    EXPECT_EQ(names, "Camera 1,Camera 2");

    CTextSessionClient session;
    LoginOutcome out;
    std::string dual;
    out.result = client.Login("xasp://127.0.0.1", "op", "pw", dual, out.sessionNo, &session, out.request, out.v1,
                              out.v2, false);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.v2.names, (std::vector<std::string>{"Camera 1", "Camera 2"}));
    ASSERT_TRUE(WaitForState(session, CTextSessionClient::kRunning));
    EXPECT_TRUE(client.Logout("xasp://127.0.0.1", out.sessionNo, &session));
    // The program ends once ffmpeg has made its stream: wait for that as
    // long as its own requests would, not within the exit's 10 s.
    ASSERT_TRUE(server.ReadLine(line, 60000));
    EXPECT_EQ(line, "serving XAMJ 64x48, 2 pictures, at xasp://127.0.0.1");
    EXPECT_EQ(server.Finish(10000), 0);
}

// ffmpeg makes the program's stream after it listens: a login is taken
// while ffmpeg is held (an ffmpeg ahead in PATH waits for the test's word),
// and a DESCRIBE sent meanwhile waits for the stream instead of being
// answered from no stream; "serving ..." comes once the stream is made.
TEST(XaspLogin, TheFakeServerProgramTakesALoginBeforeItsStreamIsMade)
{
    const std::string program = platform::FolderOf(platform::ProgramFilePath()) + "/fake_xasp_server";
    TempDir dir;
    const std::string go = dir.File("go");
    const char* path = std::getenv("PATH");
    std::filesystem::create_directory(dir.File("bin"));
    // The loop also ends when the folder goes, so a failed test leaves no
    // waiting script behind.
    WriteFile(dir.File("bin/ffmpeg"), "#!/bin/sh\nwhile [ ! -e '" + go + "' ] && [ -d '" + dir.Path().string()
                                          + "' ]; do sleep 0.05; done\nPATH='" + (path ? path : "")
                                          + "' exec ffmpeg \"$@\"\n");
    std::filesystem::permissions(dir.File("bin/ffmpeg"), std::filesystem::perms::owner_all);
    ChildProcess server;
    // Unsets the media cache variable and puts the holding script first in PATH, so the program's
    // stream must wait for that script.
    ASSERT_TRUE(server.Start({"/usr/bin/env", "-u", kMediaCacheVariable,
                              "PATH=" + dir.File("bin") + ":" + (path ? path : ""), program, "--codec", "mjpeg",
                              "--size", "64x48", "--frames", "2", "--log-requests", "--until-stdin-closes"}));
    std::string line;
    ASSERT_TRUE(server.ReadLine(line, 30000));
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const int port = std::stoi(line.substr(5));
    CXASPClient client;
    Aim(client, port);
    LoginOutcome out;
    std::string dual;
    out.result = client.Login("xasp://127.0.0.1", "admin", "admin", dual, out.sessionNo, nullptr, out.request,
                              out.v1, out.v2, false);
    ASSERT_EQ(out.result, 0);
    // Without --cameras the program offers four cameras.
    EXPECT_EQ(out.v2.names.size(), 4u);

    LoopbackConnection describe;
    ASSERT_TRUE(describe.Connect(port));
    ASSERT_TRUE(describe.Send("DESCRIBE xasp://127.0.0.1/live/1 XASP/1.0\r\nCSeq: 5\r\n\r\n"));
    std::vector<std::string> lines;
    // The request log is read up to the DESCRIBE line, and the earlier lines are kept to look for
    // the login.
    while (line.rfind("request DESCRIBE", 0) != 0 && server.ReadLine(line, 30000))
        lines.push_back(line);
    ASSERT_EQ(line, "request DESCRIBE xasp://127.0.0.1/live/1");
    // ffmpeg is released only after DESCRIBE was logged, so the reply below must have waited for
    // the stream.
    WriteFile(go, "");
    const std::string head = describe.ReadUntil("\r\n\r\n", 60000).bytes;
    EXPECT_EQ(head.rfind("XASP/1.0 200 OK\r\nCSeq: 5\r\n", 0), 0u) << head;
    const size_t length = head.find("Content-Length: ");
    ASSERT_NE(length, std::string::npos) << head;
    // 16 is the length of "Content-Length: ", so the number that follows gives the body size to
    // read.
    EXPECT_NE(describe.ReadExactly(std::stoul(head.substr(length + 16)), 5000).bytes.find("XAMJ"), std::string::npos);
    ASSERT_TRUE(server.ReadLine(line, 60000));
    EXPECT_EQ(line, "serving XAMJ 64x48, 2 pictures, at xasp://127.0.0.1");
    // USERLOGIN was logged before DESCRIBE, so the login was taken before the stream existed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "request USERLOGIN xasp://127.0.0.1"), lines.end());
    EXPECT_TRUE(client.Logout("xasp://127.0.0.1", out.sessionNo, nullptr));
    EXPECT_EQ(server.Finish(10000), 0);
}
}  // namespace xasp_client_login_test
