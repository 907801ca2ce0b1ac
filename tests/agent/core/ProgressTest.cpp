// The progress texts: written as given, without line ends, whole per call.
#include "agent/core/Progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/agent/support/ProgressCapture.h"

namespace {

// PrintProgressOf joins all its arguments into one text, with numbers written as decimals. No line
// end is added, so only an explicit "\n" separates two texts.
TEST(Progress, TextsRunTogetherUnlessTheyEndALine)
{
    const xatest::ProgressCapture capture;
    xaagent::PrintProgress("Push Request, type = ");
    xaagent::PrintProgressOf(7, "Consume Request, type = ", 7u, "\n");
    xaagent::PrintProgress("RPC OK");
    EXPECT_EQ(capture.Text(), "Push Request, type = 7Consume Request, type = 7\nRPC OK");
}

TEST(Progress, CallsOfManyThreadsStayWhole)
{
    const xatest::ProgressCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads print 200 pieces each, of the form <t:i>.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                xaagent::PrintProgressOf("<", t, ":", i, ">");
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::string text = capture.Text();
    size_t pieces = 0;
    // If one call's output were split by another thread's, some piece would not start at '<' or
    // would hold a second '<'. 4 × 200 gives the 800 pieces expected.
    for (size_t pos = 0; pos < text.size(); ++pieces) {
        ASSERT_EQ(text[pos], '<') << pos;
        const size_t end = text.find('>', pos);
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(text.substr(pos + 1, end - pos - 1).find('<'), std::string::npos);
        pos = end + 1;
    }
    EXPECT_EQ(pieces, 800u);
}

TEST(Progress, GoesToStandardOutputWithoutASink)
{
    // With no ProgressCapture alive, texts go to standard output, again with no line end between
    // them.
    testing::internal::CaptureStdout();
    xaagent::PrintProgress("soap_call_np__getServerList begin");
    xaagent::PrintProgress("RPC Failed, error code:");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "soap_call_np__getServerList beginRPC Failed, error code:");
}

} // namespace
