// Profile, privacy-mask and snapshot requests of CXASPClient.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/HeaderReaders.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/xasp/XaspSettingsRig.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "xasp/PrivacyMask.h"
#include "xasp/XASPClient.h"

namespace xasp_client_profiles_test {
using namespace xatest;

namespace {

// Session used in the expected heads; the GETSNAPSHOT case passes its own value instead.
constexpr uint32_t kSession = 4242;

// A privacy-mask reply for one device, id 7, with one rectangle. Its password line lets a later
// test check that the password never reaches the debug log.
const char* kMaskText = "PrivacyMask_DeviceCount: 1\r\n"
                        "PrivacyMask0000_DeviceID: 7\r\nPrivacyMask0000_RectCount: 1\r\n"
                        "PrivacyMask0000_UserName: op\r\nPrivacyMask0000_PassWord: mask-secret\r\n"
                        "PrivacyMask0000_RectSizeInRgn: 1\r\n"
                        "PrivacyMask0000_RgnRect0000_Top: 10\r\nPrivacyMask0000_RgnRect0000_Left: 20\r\n"
                        "PrivacyMask0000_RgnRect0000_Bottom: 30\r\nPrivacyMask0000_RgnRect0000_Right: 40\r\n";

using Rig = XaspSettingsRig;

} // namespace

// The cases run through ExpectGoldenRequests on the settings rig. Header order differs by method:
// GETPROFILES puts Support-Record2 before the session, GETCAMERAPROFILES puts DeviceID before it,
// and GETSNAPSHOT puts DeviceID after it.
TEST(XASPClientProfiles, RequestsEqualTheirGoldenTexts)
{
    const std::vector<XaspGoldenRequest> cases = {
        {"GETPROFILES",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::string body;
             return c.GetProfiles(url, kSession, body);
         },
         "GETPROFILES xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nSupport-Record2: 1\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"GETCAMERAPROFILES with a 64-bit id",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::string body;
             // The largest 64-bit value, 18446744073709551615, is written out in full, so the
             // device id is sent unsigned. The 5 does not appear in the head.
             return c.GetCameraProfiles(url, kSession, 5, 18446744073709551615ull, body);
         },
         "GETCAMERAPROFILES xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nDeviceID: 18446744073709551615\r\n"
         "User-Session-No: 4242\r\n\r\n",
         ""},
        {"GETPRIVACYMASKINFO",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::string body;
             return c.GetPrivacyMaskInfo(url, kSession, body);
         },
         "GETPRIVACYMASKINFO xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"SETPRIVACYMASKINFO",
         [](CXASPClient& c, const std::string& url, const TempDir&) { return c.SetPrivacyMaskInfo(url, kSession, "mask\r\ntext"); },
         "SETPRIVACYMASKINFO xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n"
         "Content-Length: 10\r\n\r\n",
         "mask\r\ntext"},
        {"GETSNAPSHOT with the session as a signed number",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             // GetSnapshot takes no URL, so the URL is remembered first.
             c.RememberUrl(url);
             std::vector<uint8_t> picture;
             uint32_t size = 0;
             // Session 4294967295 goes out as -1, the same 32 bits printed as a signed number.
             return c.GetSnapshot(7, 2, 4294967295u, picture, size);
         },
         "GETSNAPSHOT xasp://127.0.0.1 XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: -1\r\nDeviceID: 7\r\n"
         "Resolution: 2\r\n\r\n",
         ""},
    };
    // The snapshot answer must be set for the GETSNAPSHOT case to return true.
    XaspSettingsOptions options;
    options.snapshot = "jpeg";
    ExpectGoldenRequests(cases, options);
}

TEST(XASPClientProfiles, BodiesAreReturnedAsTexts)
{
    XaspSettingsOptions options;
    options.profiles = "Profile-Count: 1\r\nProfile_0: Main\r\n";
    options.cameraProfiles["12"] = "Camera-Profile: 1080p\r\n";
    options.privacyMasks = kMaskText;
    Rig rig(options);
    const std::string url = rig.server.Url();
    std::string body;
    ASSERT_TRUE(rig.client.GetProfiles(url, kSession, body));
    EXPECT_EQ(body, options.profiles);
    ASSERT_TRUE(rig.client.GetCameraProfiles(url, kSession, 0, 12, body));
    EXPECT_EQ(body, "Camera-Profile: 1080p\r\n");
    body = "stale";
    // Camera 13 has no profile on the service, so the reply has Content-Length 0. The call still
    // succeeds, and the stale text is cleared rather than kept.
    ASSERT_TRUE(rig.client.GetCameraProfiles(url, kSession, 0, 13, body)) << "Content-Length 0";
    EXPECT_EQ(body, "");

    // What is set is what the next query returns, and parses into a mask.
    DebugCapture log;
    // One extra key makes the set text differ from the starting mask, so reading it back proves
    // the set took effect.
    const std::string changed = std::string(kMaskText) + "PrivacyMask0000_ViewSizeX: 800\r\n";
    ASSERT_TRUE(rig.client.SetPrivacyMaskInfo(url, kSession, changed));
    ASSERT_TRUE(rig.client.GetPrivacyMaskInfo(url, kSession, body));
    EXPECT_EQ(body, changed);
    PrivacyMaskMap masks;
    // The ViewSizeX key becomes referenceWidth 800 for device 7.
    ParsePrivacyMaskReply(body, masks);
    ASSERT_EQ(masks.count(7), 1u);
    EXPECT_EQ(masks[7].referenceWidth, 800);
    EXPECT_EQ(masks[7].password, "mask-secret");
    // The capture spans both the set and the query, and no captured line may hold the password.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("mask-secret"), std::string::npos) << line;
}

// A reply body ends at its first NUL byte. A reply with no body at all gives an empty string, and
// the call still returns true.
TEST(XASPClientProfiles, ABodyEndsAtItsFirstNulAndAMissingLengthIsEmpty)
{
    XaspFakeServer server;
    // Passing the length keeps all 10 bytes, including the NUL and "after", in the canned body.
    server.SetReply("GETPROFILES", {200, "", {}, std::string("text\0after", 10)});
    server.SetReply("GETPRIVACYMASKINFO", {200, "", {}, ""});
    CXASPClient client;
    AimXaspClient(client, server.Port());
    std::string body;
    ASSERT_TRUE(client.GetProfiles(server.Url(), kSession, body));
    EXPECT_EQ(body, "text");
    body = "stale";
    ASSERT_TRUE(client.GetPrivacyMaskInfo(server.Url(), kSession, body));
    EXPECT_EQ(body, "");
}

TEST(XASPClientProfiles, TheSnapshotReplacesTheCallersBufferWithAByteIdenticalPicture)
{
    TempDir dir;
    XaspSettingsOptions options;
    options.snapshot = MakeTestJpeg("320x240", dir.File("in.jpg"));
    ASSERT_FALSE(options.snapshot.empty()) << "ffmpeg made no JPEG";
    Rig rig(options);
    std::string profiles;
    // GetSnapshot takes no URL, so this call is what names the server to the client.
    ASSERT_TRUE(rig.client.GetProfiles(rig.server.Url(), kSession, profiles)) << "names the server";

    // The buffer starts as a million 0xAB bytes. After the call its size must equal the JPEG's, so
    // the old contents are replaced, not written over in place.
    std::vector<uint8_t> picture(1000000, 0xAB);
    uint32_t size = 0;
    ASSERT_TRUE(rig.client.GetSnapshot(3, 1, kSession, picture, size));
    EXPECT_EQ(size, options.snapshot.size());
    ASSERT_EQ(picture.size(), options.snapshot.size());
    WriteFile(dir.File("out.jpg"), std::string(picture.begin(), picture.end()));
    EXPECT_EQ(ReadFile(dir.File("out.jpg")), options.snapshot);
    // The picture, written back to a file, must still decode as 320 pixels wide.
    EXPECT_EQ(ProbeVideo(dir.File("out.jpg")).width, 320);

    // An empty picture is a picture too.
    XaspFakeServer empty;
    empty.SetReply("GETSNAPSHOT", {200, "", {}, ""});
    // Retargets the same client at a server whose answer has an empty body; both the port and the
    // remembered URL have to change.
    AimXaspClient(rig.client, empty.Port());
    rig.client.RememberUrl(empty.Url());
    ASSERT_TRUE(rig.client.GetSnapshot(3, 1, kSession, picture, size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(picture.empty());
}

TEST(XASPClientProfiles, TheSnapshotTakesACSeqEvenWithoutAConnection)
{
    CXASPClient fresh;
    std::vector<uint8_t> picture{1, 2, 3};
    uint32_t size = 9;
    // With no earlier request, no host is known, so the call fails; the counter still rises to 1,
    // and the picture and size stay as they were.
    EXPECT_FALSE(fresh.GetSnapshot(1, 0, kSession, picture, size)) << "no request before it: no host";
    EXPECT_EQ(fresh.RequestCounter(), 1);
    EXPECT_EQ(picture.size(), 3u);
    EXPECT_EQ(size, 9u);

    ClosedPort closed;
    XaspFakeServer server;
    server.SetReply("GETSNAPSHOT", {200, "", {}, "pic"});
    CXASPClient client;
    // The command port points at a closed port while the remembered URL names the live server. The
    // failed connect still uses CSeq 0, so after SetCommandPort the request goes out with CSeq 1.
    AimXaspClient(client, closed.Port());
    client.RememberUrl(server.Url());
    EXPECT_FALSE(client.GetSnapshot(1, 0, kSession, picture, size));
    EXPECT_EQ(client.RequestCounter(), 1);
    client.SetCommandPort(server.Port());
    ASSERT_TRUE(client.GetSnapshot(1, 0, kSession, picture, size));
    EXPECT_EQ(server.Requests("GETSNAPSHOT").at(0).cseq, 1);
}

// Each fault makes the snapshot reply unusable, and every case must fail. The faults are: a length
// of -1; a length of 4294967295, above the cap; a connection closed inside the 10-byte picture;
// status 404; and a 1.0 token.
TEST(XASPClientProfiles, SnapshotFailures)
{
    struct Case {
        const char* what;
        XaspCannedReply reply;
        XaspMethodFault fault;
    };
    XaspMethodFault none;
    XaspMethodFault negative;
    negative.contentLength = "-1";
    XaspMethodFault huge;
    huge.contentLength = "4294967295";
    XaspMethodFault midBody;
    midBody.closeMidBody = true;
    XaspMethodFault otherToken;
    otherToken.token = "XASP/1.0";
    const Case cases[] = {
        {"negative length", {200, "", {}, ""}, negative},
        {"length above the cap", {200, "", {}, ""}, huge},
        {"closed in the picture", {200, "", {}, "0123456789"}, midBody},
        {"status 404", {404, "", {}, ""}, none},
        {"reply in XASP/1.0", {200, "", {}, "pic"}, otherToken},
    };
    for (const Case& c : cases) {
        XaspFakeServer server;
        server.SetReply("GETSNAPSHOT", c.reply);
        server.SetFault("GETSNAPSHOT", c.fault);
        CXASPClient client;
        AimXaspClient(client, server.Port(), 500);
        client.RememberUrl(server.Url());
        std::vector<uint8_t> picture;
        uint32_t size = 0;
        EXPECT_FALSE(client.GetSnapshot(1, 0, kSession, picture, size)) << c.what;
    }
}
}  // namespace xasp_client_profiles_test
