// The stream connector: one waiting item per cell and action, cells above
// 127 refused, and what each action does on the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "station/command/XASPConnector.h"

namespace {

// Writes each call down as a text line under its own mutex, because the connector calls it from
// its worker thread while the test reads Calls() from the main thread.
struct RecordingTarget : IXASPConnectorTarget {
    int ReconnectCell(int cell, int force) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("reconnect " + std::to_string(cell) + " " + std::to_string(force));
        return 1;
    }
    void DisconnectCellChannel(int cell) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("disconnect " + std::to_string(cell));
    }
    // Returns a copy taken under the lock, so the test can compare it while the worker may still
    // be appending.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

TEST(XASPConnector, QueuesEachCellAndActionOnceAndRunsThemInOrder)
{
    RecordingTarget target;
    CXASPConnector connector(target);
    EXPECT_TRUE(connector.PostCellAction(5, CXASPConnector::kReconnect));
    // The same cell and action already waiting is refused, while the forced action for cell 5
    // counts as a separate item.
    EXPECT_FALSE(connector.PostCellAction(5, CXASPConnector::kReconnect));
    EXPECT_TRUE(connector.PostCellAction(5, CXASPConnector::kForceReconnect));
    EXPECT_TRUE(connector.PostCellAction(127, CXASPConnector::kDisconnect));
    // 127 is the highest cell accepted; 128 and -1 are refused, which leaves three waiting items.
    EXPECT_FALSE(connector.PostCellAction(128, CXASPConnector::kReconnect));
    EXPECT_FALSE(connector.PostCellAction(-1, CXASPConnector::kReconnect));
    EXPECT_EQ(connector.PendingItems(), 3u);

    // Nothing runs before Start; the worker then performs the three items in posting order, with
    // kReconnect passing force 0 and kForceReconnect passing force 1.
    ASSERT_TRUE(connector.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 2 ms for at most 5 seconds, so a stuck worker fails the comparison below instead
    // of hanging the test.
    while (target.Calls().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    connector.Stop();
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"reconnect 5 0", "reconnect 5 1", "disconnect 127"}));
}

TEST(XASPConnector, ItemsPostedWhileStoppedWaitForTheNextStart)
{
    RecordingTarget target;
    CXASPConnector connector(target);
    ASSERT_TRUE(connector.Start());
    // After a Start and Stop, posting still succeeds but the item only waits; the 20 ms pause
    // checks that the stopped connector does not run it.
    connector.Stop();
    EXPECT_TRUE(connector.PostCellAction(1, CXASPConnector::kReconnect));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(target.Calls().empty());
    // Starting again picks up the item left from the stopped period.
    ASSERT_TRUE(connector.Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (target.Calls().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"reconnect 1 0"}));
}

} // namespace
