// The canned-reply file of fake_recording_server: valid replies reach the
// fake's answers, and every kind of bad file is refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "tests/peers/recording/RecordingPeer.h"

namespace {

namespace rs = XavoVorunRecordingService;

TEST(RecordingPeer, CannedRepliesReachTheAnswers)
{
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
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/api/RPC";
    rs::np__getRecordingDatesResponse dates;
    ASSERT_EQ(rs::soap_call_np__getRecordingDates(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, 0, 0, 0, 0,
                                                  &dates),
              SOAP_OK);
    EXPECT_EQ(dates.recordingDates, "1,5");
    rs::np__queryBackupDataSizeResponse size;
    ASSERT_EQ(rs::soap_call_np__queryBackupDataSize(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, 0, 0, &size),
              SOAP_OK);
    EXPECT_EQ(size.size, 123456789012ull);
    rs::np__startRecordingResponse started;
    EXPECT_NE(rs::soap_call_np__startRecording(context.get(), endpoint.c_str(), nullptr, 1, 2, {}, &started),
              SOAP_OK);
    const auto calls = peer.Recording().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0].body.find("<np:getRecordingDates>"), std::string::npos);
    EXPECT_EQ(calls[0].body.find("Host:"), std::string::npos);
}

TEST(RecordingPeer, BadReplyFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char* json;
        const char* reason;  // the start of the error text
    };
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
        xatest::RecordingReplyStore store;
        std::string error;
        EXPECT_FALSE(store.Load(c.json, error));
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

} // namespace
