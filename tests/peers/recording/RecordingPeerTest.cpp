// The canned-reply file of fake_recording_server: valid replies reach the
// fake's answers, and every kind of bad file is refused with its reason. The
// request log of a mix of served and unknown operations on one connection
// holds each served body alone and never a credential.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/peers/recording/RecordingPeer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

namespace {

namespace rs = XavoVorunRecordingService;

// One peer with canned replies. The two replies read from the file reach the SOAP client, a
// scripted fault makes the third call fail, and all three calls are recorded.
TEST(RecordingPeer, CannedRepliesReachTheAnswers)
{
    // Declared before the peer so it is destroyed after it, as ApplyTo requires of the store.
    xatest::RecordingReplyStore store;
    std::string error;
    ASSERT_TRUE(store.Load(R"({"replies": {)"
                           R"("getRecordingDates": "<np:getRecordingDatesResponse><recordingDates>1,5</recordingDates></np:getRecordingDatesResponse>",)"
                           R"("queryBackupDataSize": "<np:queryBackupDataSizeResponse><size>123456789012</size></np:queryBackupDataSizeResponse>"},)"
                           R"( "faults": {"startRecording": {"errorCode": 1036, "errorInfo": "busy"}}})",
                           error))
        << error;
    xatest::RecordingPeer peer({}, nullptr);
    ASSERT_TRUE(peer.IsListening());
    store.ApplyTo(peer.Recording());

    auto context = xasoap::NewSoapContext();
    // Port() is the front's port, so the client goes through the peeking front like an agent
    // would.
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/api/RPC";
    rs::np__getRecordingDatesResponse dates;
    ASSERT_EQ(rs::soap_call_np__getRecordingDates(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, 0, 0, 0, 0,
                                                  &dates),
              SOAP_OK);
    EXPECT_EQ(dates.recordingDates, "1,5");
    rs::np__queryBackupDataSizeResponse size;
    ASSERT_EQ(rs::soap_call_np__queryBackupDataSize(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, 0, 0, &size),
              SOAP_OK);
    // 123456789012 needs more than 32 bits, so this checks that the size arrives whole.
    EXPECT_EQ(size.size, 123456789012ull);
    rs::np__startRecordingResponse started;
    // startRecording has no reply slot, only the fault from the file (errorCode 1036), so the call
    // must not return SOAP_OK.
    EXPECT_NE(rs::soap_call_np__startRecording(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, &started),
              SOAP_OK);
    const auto calls = peer.Recording().Calls();
    // The faulted call is recorded too, which makes three calls in all.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0].body.find("<np:getRecordingDates>"), std::string::npos);
    // The recorded body is the SOAP text alone, without HTTP headers such as Host.
    EXPECT_EQ(calls[0].body.find("Host:"), std::string::npos);
}

TEST(RecordingPeer, BadReplyFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char* json;
        const char* reason;  // the start of the error text
    };
    // Each case stops Load at its first problem, and the expected text is only a prefix of the
    // error.
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"replies\": {}, \"extra\": 1}", "unknown member \"extra\""},
        {R"({"replies": {"noSuchOperation": "<x/>"}})", "replies.noSuchOperation: no such reply"},
        {R"({"replies": {"getRecordingDates": 5}})", "replies.getRecordingDates: no such reply, or not an XML text"},
        {R"({"replies": {"getRecordingDates": "<np:queryBackupDataSizeResponse><size>1</size></np:queryBackupDataSizeResponse>"}})",
         "replies.getRecordingDates: not a valid np:getRecordingDatesResponse element"},
        {R"({"replies": {"getRecordingDates": "<np:getRecordingDatesResponse>"}})",
         "replies.getRecordingDates: not a valid"},
        {R"({"faults": {"startRecording": {"errorInfo": "busy"}}})", "faults.startRecording: needs a numeric errorCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh store per case, so one case's partial load cannot affect the next.
        xatest::RecordingReplyStore store;
        std::string error;
        EXPECT_FALSE(store.Load(c.json, error));
        // rfind from position 0 checks that the error starts with the reason.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

// Declares only the SOAP-ENV and np prefixes, which these request bodies use.
std::string Envelope(const std::string& element)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
           " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:np=\""
           + std::string(xasoap::NpNamespace()) + "\"><SOAP-ENV:Body>" + element + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// One HTTP request of the body, with the user's Basic credentials, framed by
// its length or in chunks of 1000 bytes.
std::string HttpRequest(const std::string& body, const std::string& credentials, bool chunked)
{
    // Each request carries its own Basic credentials, none of which may appear in the log.
    std::string request = "POST /api/RPC HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                          "Connection: keep-alive\r\nAuthorization: Basic " + credentials + "\r\nSOAPAction: \"\"\r\n";
    if (!chunked)
        return request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    request += "Transfer-Encoding: chunked\r\n\r\n";
    // Example: a 2500-byte body becomes chunks of sizes 3e8, 3e8 and 1f4, followed by the zero
    // chunk that ends the body.
    for (size_t at = 0; at < body.size(); at += 1000) {
        const std::string chunk = body.substr(at, 1000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", chunk.size());
        request += std::string(size) + "\r\n" + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

// The reply's head and body (by its Content-Length).
std::string ReadReply(xatest::LoopbackConnection& connection)
{
    // Waits up to 10 s for the head. When a Content-Length header is there, exactly that many more
    // bytes are read; without it, nothing more is read.
    std::string reply = connection.ReadUntil("\r\n\r\n", 10000).bytes;
    const size_t at = reply.find("Content-Length: ");
    if (at != std::string::npos)
        reply += connection.ReadExactly(std::stoul(reply.substr(at + 16)), 10000).bytes;
    return reply;
}

// Sends eight requests on as few connections as the server allows: plain and chunked, served and
// unknown, each with other credentials. The five served ones must appear as calls and as log
// files, in order, with bodies only.
TEST(RecordingPeer, EachRequestIsReadWholeAndTheLogKeepsBodiesOnly)
{
    const std::string dates = Envelope("<np:getRecordingDates><sessionId>1</sessionId><serverId>2</serverId>"
                                       "<cameraIdList></cameraIdList><startDate>0</startDate><endDate>0</endDate>"
                                       "<areaCode>0</areaCode><dst>0</dst></np:getRecordingDates>");
    // An operation of the management service, which this one does not have;
    // the long one spans many reads.
    const std::string commit = Envelope("<np:beginCommit><sessionId>1</sessionId></np:beginCommit>");
    // At about 300 KB, this body has to be read to its end, or its leftover bytes would be taken
    // for the next request on the connection.
    const std::string longCommit =
        Envelope("<np:beginCommit><sessionId>1</sessionId><note>" + std::string(300000, 'n') + "</note></np:beginCommit>");
    struct Step {
        const std::string* body;
        const char* credentials; // base64 of "user:password"
        bool chunked;
        const char* answer;      // in the reply
    };
    // The text of the canned reply loaded below.
    const char* const kServed = "<recordingDates>1,5</recordingDates>";
    // The recording service has no beginCommit, so the answer is this fault.
    const char* const kUnknown = "Method 'np:beginCommit' not implemented";
    const Step steps[] = {
        {&dates, "dTE6cHcx", false, kServed},          // u1:pw1
        {&commit, "dTI6cHcy", false, kUnknown},        // u2:pw2
        {&dates, "dTM6cHcz", false, kServed},          // u3:pw3
        {&dates, "dTQ6cHc0", true, kServed},           // u4:pw4
        {&commit, "dTU6cHc1", true, kUnknown},         // u5:pw5
        {&longCommit, "dTY6cHc2", false, kUnknown},    // u6:pw6
        {&dates, "dTc6cHc3", false, kServed},          // u7:pw7
        {&dates, "dTg6cHc4", true, kServed},           // u8:pw8
    };

    xatest::TempDir log;
    xatest::RecordingReplyStore store;
    std::string error;
    ASSERT_TRUE(store.Load(R"({"replies": {"getRecordingDates": )"
                           R"("<np:getRecordingDatesResponse><recordingDates>1,5</recordingDates></np:getRecordingDatesResponse>"}})",
                           error))
        << error;
    // Logging on: each served call is written into the temporary folder.
    xatest::RecordingPeer peer({"127.0.0.1", 0, log.Path().string()}, nullptr);
    ASSERT_TRUE(peer.IsListening());
    store.ApplyTo(peer.Recording());

    // One connection as long as the server keeps it: a fault closes it, and
    // the next request goes on a new one.
    xatest::LoopbackConnection connection;
    std::vector<std::string> servedBodies;
    for (const Step& step : steps) {
        // A failure names the step by its credentials token.
        SCOPED_TRACE(step.credentials);
        if (!connection.IsOpen()) {
            ASSERT_TRUE(connection.Connect(peer.Port()));
        }
        ASSERT_TRUE(connection.Send(HttpRequest(*step.body, step.credentials, step.chunked)));
        const std::string reply = ReadReply(connection);
        EXPECT_NE(reply.find(step.answer), std::string::npos) << reply.substr(0, 600);
        // A pointer comparison. It holds because each step's answer is one of the two constants
        // above.
        if (step.answer == kServed)
            servedBodies.push_back(*step.body);
        // A reply that closes the connection makes the next step connect again.
        if (reply.find("Connection: close") != std::string::npos)
            connection.Close();
    }

    const auto calls = peer.Recording().Calls();
    // Unknown operations are not recorded, so the calls match the served bodies only.
    ASSERT_EQ(calls.size(), servedBodies.size());
    std::vector<std::string> logged;
    for (const auto& entry : std::filesystem::directory_iterator(log.Path()))
        logged.push_back(entry.path().filename().string());
    // directory_iterator gives no order; the zero-padded names sort in numbering order.
    std::sort(logged.begin(), logged.end());
    ASSERT_EQ(logged.size(), servedBodies.size());
    for (size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(logged[i]);
        const std::string text = xatest::ReadFile(log.File(logged[i]));
        // Example: i = 0 gives "0001-getRecordingDates.xml" and i = 9 would give
        // "0010-getRecordingDates.xml". With five served steps, the files run from 0001 to 0005.
        EXPECT_EQ(logged[i], (i < 9 ? "000" : "00") + std::to_string(i + 1) + "-getRecordingDates.xml");
        EXPECT_EQ(text, servedBodies[i]);
        EXPECT_EQ(calls[i].body, servedBodies[i]);
        // The log holds no Authorization header, none of the Basic tokens and no password text.
        EXPECT_EQ(text.find("Authorization"), std::string::npos);
        for (const Step& step : steps)
            EXPECT_EQ(text.find(step.credentials), std::string::npos);
        EXPECT_EQ(text.find("pw"), std::string::npos);
    }
}

} // namespace
