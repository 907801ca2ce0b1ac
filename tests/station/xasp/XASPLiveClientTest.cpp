// The live session's protocol side against the fake recording server: the
// request texts of both versions, the failures of DESCRIBE and SETUP, the
// session requests, and the questions the live view polls.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/PayloadPacker.h"
#include "xasp/XASPClient.h"
#include "xasp/XASPLiveClient.h"
#include "xasp/XASPLiveClient2.h"

namespace xasp_live_client_test {
using namespace xatest;

namespace {

// One segment holding a 320x240 format record for the given fourcc and a single 64-byte key
// sub-frame with the value 40000.
XaspFakeStream OneFrameStream(const std::string& fourcc = "H264")
{
    XaspFakeStream stream;
    const std::string key = xastream::PackSubFrame(xastream::kTypeKey, 40000, std::string(64, 'k'));
    stream.segments.push_back({xastream::MakeFormatRecord(fourcc, 320, 240, false), {{key, true}}});
    return stream;
}

// paceFps -1 is the base media setting of every fake server in this file; the fault tests add
// their fault on top of it.
XaspMediaOptions Unpaced()
{
    XaspMediaOptions media;
    media.paceFps = -1;
    return media;
}

// Short waits and a 10 ms poll interval let failing cases end within about a second instead of the
// defaults.
XaspLiveClientSettings QuickSettings()
{
    XaspLiveClientSettings settings;
    settings.replyWaitMs = 1000;
    settings.receiver.pollMs = 10;
    settings.receiver.readWaitMs = 1000;
    return settings;
}

// A live client of the given version aimed at the server.
std::unique_ptr<CXASPLiveClient> ClientOf(const XaspFakeServer& server, int version)
{
    std::unique_ptr<CXASPLiveClient> client;
    if (version == 2)
        client = std::make_unique<CXASPLiveClient2>(QuickSettings());
    else
        client = std::make_unique<CXASPLiveClient>(QuickSettings());
    client->SetPort(server.Port());
    client->SetUserSessionNo(42);
    client->SetClientGUID("{7E1A}");
    return client;
}

// Every request line in this file is checked against this url.
const std::string kUrl = "xasp://127.0.0.1/live/3";

} // namespace

TEST(CXASPLiveClient, RequestTextsOfBothVersions)
{
    for (int version : {1, 2}) {
        XaspFakeServer server(OneFrameStream(), Unpaced());
        auto client = ClientOf(server, version);
        // Version 2 sends these switches in SETUP as EnableAudio: 1 and EnableVideo: 0, along with
        // SupportStreamEncryptType: 3; version 1 sends neither.
        client->EnableAudioVideo(true, false);
        client->SetStreamEncryptType(3);
        ASSERT_EQ(client->Connect(kUrl), 0) << version;
        ASSERT_TRUE(client->Play());
        client->Pause();
        client->Seek(1234);
        ASSERT_TRUE(client->Stop());
        const auto requests = server.Requests();
        // The session number comes from the server so the expected heads can embed it.
        const uint32_t session = server.Sessions().at(0).session;
        const std::string s = std::to_string(session);
        std::vector<std::string> expected;
        // One counter numbers the session's six requests 0 to 5. The version-1 DESCRIBE omits
        // User-Session-No, which version 2 includes.
        if (version == 1) {
            expected = {
                "DESCRIBE " + kUrl + " XASP/1.0\r\nCSeq: 0\r\nAccept: application/h264\r\n\r\n",
                "SETUP " + kUrl + " XASP/1.0\r\nCSeq: 1\r\nUser-Session-No: 42\r\nTransport: TCP\r\n"
                                  "Client-GUID: {7E1A}\r\n\r\n",
                "PLAY " + kUrl + " XASP/1.0\r\nCSeq: 2\r\nSession: " + s + "\r\n\r\n",
            };
        } else {
            expected = {
                "DESCRIBE " + kUrl + " XASP/2.0\r\nCSeq: 0\r\nUser-Session-No: 42\r\nAccept: application/h264\r\n\r\n",
                "SETUP " + kUrl + " XASP/2.0\r\nCSeq: 1\r\nUser-Session-No: 42\r\nTransport: TCP\r\nEnableAudio: 1\r\n"
                                  "EnableVideo: 0\r\nSupportH265Decoder: 1\r\nSupportStreamEncryptType: 3\r\n"
                                  "Client-GUID: {7E1A}\r\n\r\n",
                "PLAY " + kUrl + " XASP/2.0\r\nCSeq: 2\r\nSession: " + s + "\r\n\r\n",
            };
        }
        // PAUSE and SEEK are XASP/1.0 requests in both sessions.
        expected.push_back("PAUSE " + kUrl + " XASP/1.0\r\nCSeq: 3\r\nSession: " + s + "\r\n\r\n");
        // SEEK carries the position in a Time header.
        expected.push_back("SEEK " + kUrl + " XASP/1.0\r\nCSeq: 4\r\nSession: " + s + "\r\nTime: 1234\r\n\r\n");
        // The TEARDOWN sent by Stop uses the session's own version token.
        expected.push_back("TEARDOWN " + kUrl + " XASP/" + (version == 1 ? "1.0" : "2.0") + "\r\nCSeq: 5\r\nSession: " +
                           s + "\r\n\r\n");
        ASSERT_EQ(requests.size(), expected.size()) << version;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(requests[i].head, expected[i]) << version;
    }
}

TEST(CXASPLiveClient, Version2SwitchesTravelWithEnableAudioVideoOnceASessionExists)
{
    XaspFakeServer server(OneFrameStream(), Unpaced());
    auto client = ClientOf(server, 2);
    // No session yet: a connection is opened and closed, nothing is sent.
    EXPECT_FALSE(client->EnableAudioVideo(false, true));
    // DESCRIBE and SETUP used CSeq 0 and 1, so ENABLEAUDIOVIDEO gets 2. Video is still 1 from the
    // earlier failed call, which kept its switches.
    ASSERT_EQ(client->Connect(kUrl), 0);
    EXPECT_TRUE(client->EnableAudio(true));
    const auto enable = server.Requests("ENABLEAUDIOVIDEO");
    ASSERT_EQ(enable.size(), 1u);
    EXPECT_EQ(enable[0].head, "ENABLEAUDIOVIDEO " + kUrl + " XASP/2.0\r\nCSeq: 2\r\nSession: " +
                                  std::to_string(server.Sessions().at(0).session) +
                                  "\r\nEnableAudio: 1\r\nEnableVideo: 1\r\n\r\n");
    // The switches of the call that sent nothing were still applied by SETUP.
    EXPECT_EQ(server.Requests("SETUP").at(0).Header("EnableAudio"), "0");

    // The version-1 session has no such request.
    XaspFakeServer v1(OneFrameStream(), Unpaced());
    auto old = ClientOf(v1, 1);
    ASSERT_EQ(old->Connect(kUrl), 0);
    // Version 1 reports success without sending anything.
    EXPECT_TRUE(old->EnableAudioVideo(true, true));
    EXPECT_TRUE(v1.Requests("ENABLEAUDIOVIDEO").empty());
}

TEST(CXASPLiveClient, DescribeFailuresGive606AndNoSetup)
{
    struct Case {
        const char* what;
        XaspMethodFault fault;
    };
    XaspMethodFault zero;
    zero.contentLength = "0";
    XaspMethodFault over;
    over.contentLength = "101";
    XaspMethodFault missing;
    missing.dropKeys = {"Content-Length"};
    XaspMethodFault notFound;
    notFound.status = 404;
    XaspMethodFault wrongToken;
    wrongToken.token = "XASP/2.0";
    XaspMethodFault cut;
    cut.closeMidBody = true;
    XaspMethodFault silent;
    silent.stallMs = -1;
    // Each DESCRIBE fault makes Connect return 606 before SETUP is sent, and no format record is
    // kept.
    const Case cases[] = {
        {"Content-Length 0", zero},         {"Content-Length 101", over},   {"no Content-Length", missing},
        {"status 404", notFound},           {"XASP/2.0 reply", wrongToken}, {"body cut short", cut},
        {"no reply within the wait", silent},
    };
    for (const auto& c : cases) {
        XaspFakeServer server(OneFrameStream(), Unpaced());
        auto client = ClientOf(server, 1);
        server.SetFault("DESCRIBE", c.fault);
        EXPECT_EQ(client->Connect(kUrl), 606) << c.what;
        EXPECT_TRUE(server.Requests("SETUP").empty()) << c.what;
        EXPECT_EQ(client->GetFormatRecordSize(), 0) << c.what;
    }
}

TEST(CXASPLiveClient, AFailedDescribeKeepsThePreviousRecord)
{
    XaspFakeServer server(OneFrameStream("H265"), Unpaced());
    auto client = ClientOf(server, 1);
    ASSERT_EQ(client->Connect(kUrl), 0);
    XaspMethodFault over;
    over.contentLength = "101";
    server.SetFault("DESCRIBE", over);
    EXPECT_EQ(client->Connect(kUrl), 606);
    // The 32-byte record from the first successful DESCRIBE survives the failed second one.
    EXPECT_EQ(client->GetFormatRecordSize(), 32);
    std::string codec;
    client->GetCodecName(codec);
    EXPECT_EQ(codec, "H265");
    char head[6] = {};
    // Only 3 bytes are copied; the zeroed buffer terminates them, so the comparison sees "H26".
    client->CopyFormatRecord(head, 3);
    EXPECT_STREQ(head, "H26") << "only as many bytes as asked for";
}

TEST(CXASPLiveClient, SetupFailuresGiveTheStatusOr600)
{
    struct Case {
        const char* what;
        XaspMethodFault fault;
        int result;
    };
    XaspMethodFault busy;
    busy.status = 503;
    XaspMethodFault wrongToken;
    wrongToken.token = "XASP/2.0";
    XaspMethodFault closes;
    closes.closeWithoutReply = true;
    // A non-200 status is returned as the result; a reply without a usable status, or no reply at
    // all, gives 600.
    const Case cases[] = {
        {"status 503", busy, 503},
        {"reply without the token", wrongToken, 600},
        {"connection closed", closes, 600},
    };
    for (const auto& c : cases) {
        XaspFakeServer server(OneFrameStream(), Unpaced());
        server.SetFault("SETUP", c.fault);
        auto client = ClientOf(server, 1);
        EXPECT_EQ(client->Connect(kUrl), c.result) << c.what;
        // No receiver was kept: session requests send nothing.
        EXPECT_FALSE(client->Stop()) << c.what;
        EXPECT_TRUE(server.Requests("TEARDOWN").empty()) << c.what;
        EXPECT_FALSE(client->IsReceiverFailed()) << c.what;
    }
}

TEST(CXASPLiveClient, SessionRequestsWithoutASessionSendNothing)
{
    XaspFakeServer server(OneFrameStream(), Unpaced());
    auto client = ClientOf(server, 1);
    // DESCRIBE alone opens no session, so each session request returns false and only the DESCRIBE
    // reaches the server.
    client->Describe(kUrl);
    EXPECT_FALSE(client->PauseRequest());
    EXPECT_FALSE(client->SeekRequest(5));
    EXPECT_FALSE(client->PlayRequest());
    EXPECT_FALSE(client->Teardown());
    EXPECT_EQ(server.Requests().size(), 1u) << "only the DESCRIBE";

    XaspMethodFault noSession;
    noSession.dropKeys = {"Session"};
    server.SetFault("SETUP", noSession);
    // A SETUP reply without a Session header still lets Connect return 0, but PLAY then refuses to
    // send.
    ASSERT_EQ(client->Connect(kUrl), 0) << "a set-up without a session still succeeds";
    EXPECT_FALSE(client->PlayRequest()) << "but there is nothing to play";
    EXPECT_TRUE(server.Requests("PLAY").empty());
}

TEST(CXASPLiveClient, WithoutDecoderOrReceiverThePollsGiveTheirNeutralAnswers)
{
    // A client that never connected has neither decoder nor receiver.
    CXASPLiveClient client;
    EXPECT_TRUE(client.IsFrameDue(0));
    EXPECT_EQ(client.GetDecoderQueueCount(), 0);
    EXPECT_FALSE(client.IsDecoderBuffering());
    EXPECT_FLOAT_EQ(client.GetBitrate(), 0.0f);
    EXPECT_FLOAT_EQ(client.UpdateBitrate(1000), 0.0f);
    EXPECT_FALSE(client.IsStreamLost());
    EXPECT_FALSE(client.IsReceiverFailed());
    EXPECT_FALSE(client.CheckMedia());
    EXPECT_FALSE(client.HasMedia());
    EXPECT_EQ(client.GetFormatRecordSize(), 0);
    std::string codec = "x";
    client.GetCodecName(codec);
    EXPECT_EQ(codec, "");
    // Only the value 1 is accepted.
    EXPECT_TRUE(client.SetSkipKeyFrameWait(1));
    EXPECT_FALSE(client.SetSkipKeyFrameWait(2));
    client.Disconnect();
}

// Disconnect sends TEARDOWN. The later Play runs DESCRIBE and SETUP again with the url of the
// first Connect before sending PLAY.
TEST(CXASPLiveClient, APlayAfterDisconnectConnectsAgainWithTheStoredUrl)
{
    XaspFakeServer server(OneFrameStream(), Unpaced());
    auto client = ClientOf(server, 1);
    ASSERT_EQ(client->Connect(kUrl), 0);
    client->Disconnect();
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    ASSERT_TRUE(client->Play());
    EXPECT_EQ(server.Requests("DESCRIBE").size(), 2u);
    EXPECT_EQ(server.Requests("SETUP").size(), 2u);
    EXPECT_EQ(server.Requests("PLAY").size(), 1u);
    EXPECT_EQ(server.Requests("PLAY").at(0).url, kUrl);
}

TEST(CXASPLiveClient, ALostStreamIsReportedOnceAndStaysFailed)
{
    XaspMediaOptions media = Unpaced();
    media.fault = XaspMediaFault::CloseConnection;
    // The server closes the media connection at frame 0, right after Play.
    media.faultAtFrame = 0;
    XaspFakeServer server(OneFrameStream(), media);
    auto client = ClientOf(server, 1);
    ASSERT_EQ(client->Connect(kUrl), 0);
    EXPECT_FALSE(client->IsStreamLost());
    ASSERT_TRUE(client->Play());
    ASSERT_TRUE(WaitUntil([&] { return client->IsReceiverFailed(); }));
    // The loss is reported by the first call only; the receiver stays failed and media checks keep
    // answering false.
    EXPECT_TRUE(client->IsStreamLost());
    EXPECT_FALSE(client->IsStreamLost());
    EXPECT_TRUE(client->IsReceiverFailed());
    EXPECT_FALSE(client->CheckMedia());
}

// Each malformed media case, and silence longer than silenceMs (100 ms), fails the receiver and
// reports the stream lost. The version chooses the client whose framing the fault targets.
TEST(CXASPLiveClient, BadMediaEndsTheStreamWithItsLoss)
{
    struct Case {
        const char* what;
        XaspMediaFault fault;
        int version;
    };
    const Case cases[] = {
        {"length word 0x1000000", XaspMediaFault::LengthWordTooLarge, 1},
        {"frame header of 40 bytes", XaspMediaFault::UnknownHeaderLength, 2},
        {"payload beyond the cap", XaspMediaFault::PayloadTooLong, 2},
        {"scramble prefix not 0", XaspMediaFault::ScramblePrefixNotZero, 2},
        {"format record of 101 bytes", XaspMediaFault::FormatRecordTooLong, 2},
        {"silence", XaspMediaFault::Stall, 1},
    };
    for (const auto& c : cases) {
        XaspMediaOptions media = Unpaced();
        media.fault = c.fault;
        XaspFakeServer server(OneFrameStream(), media);
        XaspLiveClientSettings settings = QuickSettings();
        settings.receiver.silenceMs = 100;
        // Both branches of the conditional need the same type, so the version-2 client is wrapped
        // in a unique_ptr to the base class with new.
        auto client = c.version == 2 ? std::unique_ptr<CXASPLiveClient>(new CXASPLiveClient2(settings))
                                     : std::make_unique<CXASPLiveClient>(settings);
        client->SetPort(server.Port());
        ASSERT_EQ(client->Connect(kUrl), 0) << c.what;
        ASSERT_TRUE(client->Play()) << c.what;
        EXPECT_TRUE(WaitUntil([&] { return client->IsReceiverFailed(); })) << c.what;
        EXPECT_TRUE(client->IsStreamLost()) << c.what;
    }
}

TEST(CXASPLiveClient, ServerClientMakesTheSessionOfItsVersion)
{
    CXASPClient server;
    // Without SetVersion2Server, the server client opens a version-1 session, and CloseLiveStream
    // nulls the caller's pointer.
    ILiveClient* live = server.OpenLiveStream("ignored", 1, 2);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(dynamic_cast<CXASPLiveClient2*>(live), nullptr);
    EXPECT_NE(dynamic_cast<CXASPLiveClient*>(live), nullptr);
    server.CloseLiveStream(&live);
    EXPECT_EQ(live, nullptr);

    server.SetVersion2Server();
    live = server.OpenLiveStream("", 0, 0);
    EXPECT_NE(dynamic_cast<CXASPLiveClient2*>(live), nullptr);
    server.CloseLiveStream(&live);
}

// The live view ends a session by handing it back to its server client,
// which deletes it: the TEARDOWN of that path goes out in the session's own
// version, and the server ends the session's media.
TEST(CXASPLiveClient, ClosingThroughTheServerClientTearsDownInTheSessionsVersion)
{
    for (int version : {1, 2}) {
        XaspFakeServer server(OneFrameStream(), Unpaced());
        CXASPClient serverClient;
        if (version == 2)
            serverClient.SetVersion2Server();
        // The session is aimed at the fake server's port before Connect, because the server client
        // here is never aimed.
        ILiveClient* live = serverClient.OpenLiveStream(kUrl, 1, 3);
        ASSERT_NE(live, nullptr);
        live->SetPort(server.Port());
        ASSERT_EQ(live->Connect(kUrl), 0) << version;
        ASSERT_TRUE(live->Play()) << version;
        serverClient.CloseLiveStream(&live);
        const auto teardowns = server.Requests("TEARDOWN");
        ASSERT_EQ(teardowns.size(), 1u) << version;
        EXPECT_EQ(teardowns[0].token, version == 2 ? "XASP/2.0" : "XASP/1.0");
        // The server must see the session's media end within 5000 ms.
        EXPECT_TRUE(server.WaitForMediaEnd(1, 5000)) << version;
    }
}
}  // namespace xasp_live_client_test
