// The connect command queue: which commands a newer one folds away, when
// waiters are released, the bounds on channel, URL and queue length, and the
// eight workers running channels in parallel but one channel at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "station/video/ConnWorker.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

using Queued = CConnWorkerMgr::QueuedCommand;

// Records what the workers run; connects of channels in `blocked` wait until
// Release().
class RecordingTarget : public IConnCommandTarget {
public:
    // Records the connect and returns connectResult. While Block is in force the call stays inside
    // Enter, which keeps it counted as running.
    int OnConnect(uint32_t, int channel, const std::string& url, int, uint64_t, uint64_t, int, bool, bool,
                  int) override
    {
        Enter(channel, "connect " + url);
        Leave(channel);
        return connectResult;
    }
    // Disconnects always return 1. The string shows whether the preview was to be cleared.
    int OnDisconnect(int channel, bool clearPreview) override
    {
        Enter(channel, clearPreview ? "disconnect clear" : "disconnect keep");
        Leave(channel);
        return 1;
    }
    void PostReconnectResult(int channel, int result) override
    {
        std::lock_guard lock(m_lock);
        m_reconnectResults.emplace_back(channel, result);
    }
    std::vector<std::pair<int, int>> ReconnectResults()
    {
        std::lock_guard lock(m_lock);
        return m_reconnectResults;
    }

    void Block()
    {
        std::lock_guard lock(m_lock);
        m_blocked = true;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_blocked = false;
        m_changed.notify_all();
    }
    bool WaitRunning(int count, int timeoutMs = 10000)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_running >= count; });
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    int MaxRunning()
    {
        std::lock_guard lock(m_lock);
        return m_maxRunning;
    }
    int MaxRunningOfOneChannel()
    {
        std::lock_guard lock(m_lock);
        return m_maxPerChannel;
    }

    // Atomic because worker threads read it through OnConnect.
    std::atomic<int> connectResult{0};

private:
    // Counts the call as running and updates the overall and per-channel peaks, then wakes
    // WaitRunning. It then waits while blocked, up to 20 seconds, so a missed Release cannot hang
    // the test forever.
    void Enter(int channel, const std::string& call)
    {
        std::unique_lock lock(m_lock);
        m_calls.push_back(std::to_string(channel) + " " + call);
        ++m_running;
        m_maxRunning = std::max(m_maxRunning, m_running);
        m_maxPerChannel = std::max(m_maxPerChannel, ++m_perChannel[channel]);
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return !m_blocked; });
    }
    // Undoes Enter's counts, so the peaks measure only calls that overlapped.
    void Leave(int channel)
    {
        std::lock_guard lock(m_lock);
        --m_running;
        --m_perChannel[channel];
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_blocked = false;
    int m_running = 0;
    int m_maxRunning = 0;
    int m_maxPerChannel = 0;
    std::map<int, int> m_perChannel;
    std::vector<std::string> m_calls;
    std::vector<std::pair<int, int>> m_reconnectResults;
};

// Without worker threads, a test takes and runs commands itself through TakeCommand and
// RunCommand, and the queue snapshots cannot change under it.
ConnWorkerSettings NoWorkers()
{
    ConnWorkerSettings settings;
    settings.startWorkers = false;
    return settings;
}

ConnWorkerSettings QuickWorkers()
{
    ConnWorkerSettings settings;
    settings.passMs = 5;
    return settings;
}

// Fixed arguments for every connect. The reconnect flag defaults to 0; the parallel test passes 1
// to get PostReconnectResult calls.
bool Connect(CConnWorkerMgr& manager, int channel, std::shared_ptr<ConnCommandWaiter> waiter = nullptr,
             const std::string& url = "xasp://127.0.0.1/live/1", int reconnect = 0)
{
    return manager.ConnectCmd(9, channel, url, 5150, 1, 2, std::move(waiter), reconnect);
}

// Short names for the command field of QueueSnapshot entries. The third field is 1 for a command
// still to run and 0 for one that was folded away.
constexpr int C = ConnCommand::kConnect;
constexpr int D = ConnCommand::kDisconnect;

// Takes and runs commands as a worker would until none is left.
std::vector<std::string> Drain(CConnWorkerMgr& manager, RecordingTarget& target)
{
    ConnCommand command;
    while (manager.TakeCommand(command))
        manager.RunCommand(command);
    return target.Calls();
}

} // namespace

TEST(ConnWorkerMgr, DisconnectCancelsAQueuedConnectAndIsReleasedWhenRemoved)
{
    RecordingTarget target;
    CConnWorkerMgr manager(target, NoWorkers());
    ASSERT_TRUE(Connect(manager, 5));
    auto waiter = std::make_shared<ConnCommandWaiter>();
    waiter->result = 7;
    // The disconnect cancels the queued connect, so both records become 0. The waiter stays
    // unreleased while they remain in the queue.
    ASSERT_TRUE(manager.DisconnectCmd(5, waiter));
    EXPECT_EQ(manager.QueueSnapshot(), (std::vector<Queued>{{C, 5, 0}, {D, 5, 0}}));
    EXPECT_FALSE(waiter->done.IsSet());

    EXPECT_TRUE(Drain(manager, target).empty()) << "the channel keeps whatever connection it had";
    EXPECT_TRUE(waiter->done.Wait(0));
    // The drain runs nothing and releases the waiter with 0, replacing the 7 it held.
    EXPECT_EQ(waiter->result, 0);
    EXPECT_TRUE(manager.QueueSnapshot().empty());
}

TEST(ConnWorkerMgr, ConnectFoldsEarlierConnectsAndTheDisconnectsAfterThem)
{
    xatest::DebugCapture log;
    RecordingTarget target;
    CConnWorkerMgr manager(target, NoWorkers());
    manager.DisconnectCmd(5, nullptr);
    Connect(manager, 5, nullptr, "xasp://first");
    manager.DisconnectCmd(5, nullptr);
    Connect(manager, 3);
    // The second disconnect of channel 5 folds the connect before it together with itself. The
    // first disconnect, which had no connect before it, stays active.
    EXPECT_EQ(manager.QueueSnapshot(), (std::vector<Queued>{{D, 5, 1}, {C, 5, 0}, {D, 5, 0}, {C, 3, 1}}));

    // A newer connect folds the earlier connects of its channel and any disconnects queued after
    // them. The lone leading disconnect of channel 5 survives.
    Connect(manager, 5, nullptr, "xasp://second");
    Connect(manager, 3, nullptr, "xasp://third");
    EXPECT_EQ(manager.QueueSnapshot(),
              (std::vector<Queued>{{D, 5, 1}, {C, 5, 0}, {D, 5, 0}, {C, 3, 0}, {C, 5, 1}, {C, 3, 1}}));
    EXPECT_TRUE(log.Contains("[LIVEVIEWE_CONN_LOGGER] ConnectCmd: Discard channel 5 CONNECTION command pair."));
    EXPECT_TRUE(log.Contains("[LIVEVIEWE_CONN_LOGGER] ConnectCmd: Discard channel 5 DISCONNECT command pair."));
    EXPECT_TRUE(
        log.Contains("[LIVEVIEWE_CONN_LOGGER] DisconnectCmd: Discard channel 5 CONNECTION/DISCONNECT command pair."));

    // Oldest first, one command per channel at a time.
    EXPECT_EQ(Drain(manager, target),
              (std::vector<std::string>{"5 disconnect clear", "5 connect xasp://second", "3 connect xasp://third"}));
}

TEST(ConnWorkerMgr, DisconnectSearchesFromTheNewestCommand)
{
    RecordingTarget target;
    CConnWorkerMgr manager(target, NoWorkers());
    Connect(manager, 1);
    Connect(manager, 2);
    manager.DisconnectCmd(2, nullptr);
    manager.DisconnectCmd(2, nullptr);
    // The newest connect of channel 2 (already folded) is found again: the
    // second disconnect goes too; channel 1 is untouched.
    EXPECT_EQ(manager.QueueSnapshot(), (std::vector<Queued>{{C, 1, 1}, {C, 2, 0}, {D, 2, 0}, {D, 2, 0}}));
    // A disconnect for a channel with nothing queued is simply appended as active.
    manager.DisconnectCmd(7, nullptr);
    EXPECT_EQ(manager.QueueSnapshot().back(), (Queued{D, 7, 1}));
}

TEST(ConnWorkerMgr, DiscardedWaitersOfABusyChannelWaitForItsCommand)
{
    RecordingTarget target;
    CConnWorkerMgr manager(target, NoWorkers());
    manager.DisconnectCmd(5, nullptr);
    ConnCommand running;
    // Taking the disconnect marks channel 5 as busy until RunCommand finishes it.
    ASSERT_TRUE(manager.TakeCommand(running));
    Connect(manager, 5);
    auto waiter = std::make_shared<ConnCommandWaiter>();
    manager.DisconnectCmd(5, waiter);

    ConnCommand next;
    // The connect and disconnect queued behind it have folded each other away, so nothing can be
    // taken. The two records stay in the queue while the channel is busy.
    EXPECT_FALSE(manager.TakeCommand(next));
    EXPECT_FALSE(waiter->done.IsSet()) << "released only once channel 5 is free";
    EXPECT_EQ(manager.QueueSnapshot().size(), 2u);

    // Only once the running command has finished is the waiter released with 0. The folded pair
    // never runs.
    manager.RunCommand(running);
    EXPECT_FALSE(manager.TakeCommand(next));
    EXPECT_TRUE(waiter->done.IsSet());
    EXPECT_EQ(waiter->result, 0);
    EXPECT_EQ(target.Calls(), std::vector<std::string>{"5 disconnect clear"});
}

TEST(ConnWorkerMgr, RefusesConnectsItCannotHoldButAlwaysQueuesDisconnects)
{
    xatest::DebugCapture log;
    RecordingTarget target;
    CConnWorkerMgr manager(target, NoWorkers());

    struct Case {
        int channel;
        size_t urlBytes;
        bool queued;
    };
    const Case cases[] = {{256, 20, false}, {-1, 20, false}, {255, 255, true}, {0, 256, false}, {1, 300, false}};
    for (const Case& c : cases) {
        auto waiter = std::make_shared<ConnCommandWaiter>();
        waiter->result = 9;
        const std::string url = "xasp://h/" + std::string(c.urlBytes - 9, 'a');
        EXPECT_EQ(Connect(manager, c.channel, waiter, url), c.queued) << c.channel << " " << c.urlBytes;
        EXPECT_EQ(waiter->done.IsSet(), !c.queued);
        if (!c.queued) {
            EXPECT_EQ(waiter->result, 0);
        }
    }
    EXPECT_TRUE(log.Contains("refused, URL of 256 bytes"));
    auto outside = std::make_shared<ConnCommandWaiter>();
    // An out-of-range disconnect is refused, but its waiter is still released.
    EXPECT_FALSE(manager.DisconnectCmd(256, outside));
    EXPECT_TRUE(outside->done.IsSet());

    // 128 records (active or discarded) fill the queue for connects.
    for (int channel = 0; channel < 127; ++channel)
        ASSERT_TRUE(Connect(manager, channel)) << channel;
    ASSERT_EQ(manager.QueueSnapshot().size(), 128u);
    auto refused = std::make_shared<ConnCommandWaiter>();
    EXPECT_FALSE(Connect(manager, 200, refused));
    EXPECT_TRUE(refused->done.IsSet());
    EXPECT_TRUE(manager.DisconnectCmd(200, nullptr));
    EXPECT_EQ(manager.QueueSnapshot().size(), 129u);
}

TEST(ConnWorkerMgr, ShutdownReleasesWaitersWithTheirResults)
{
    RecordingTarget target;
    auto disconnect = std::make_shared<ConnCommandWaiter>();
    auto connect = std::make_shared<ConnCommandWaiter>();
    connect->result = 5;
    {
        // Destroying the manager with commands queued releases every waiter. The disconnect waiter
        // gets 1; the connect waiter gets 0, replacing its 5.
        CConnWorkerMgr manager(target, NoWorkers());
        manager.DisconnectCmd(4, disconnect);
        Connect(manager, 6, connect);
    }
    EXPECT_TRUE(disconnect->done.IsSet());
    EXPECT_EQ(disconnect->result, 1);
    EXPECT_TRUE(connect->done.IsSet());
    EXPECT_EQ(connect->result, 0);
}

TEST(ConnWorkerMgr, StoppedWorkersTakeNothingAndDisconnectsCountAsDone)
{
    RecordingTarget target;
    CConnWorkerMgr manager(target, QuickWorkers());
    // Once the workers are stopped, a disconnect is refused but reported as done with 1. A connect
    // is refused, and the target is never called.
    manager.StopWorkers();
    auto waiter = std::make_shared<ConnCommandWaiter>();
    EXPECT_FALSE(manager.DisconnectCmd(3, waiter));
    EXPECT_TRUE(waiter->done.IsSet());
    EXPECT_EQ(waiter->result, 1);
    EXPECT_FALSE(Connect(manager, 3));
    EXPECT_TRUE(target.Calls().empty());
}

// Eight channels connect at once; commands of one channel never overlap,
// even with idle workers, and run in queue order.
TEST(ConnWorkerMgr, WorkersRunChannelsInParallelButEachChannelInTurn)
{
    RecordingTarget target;
    target.connectResult = 606;
    // Blocking keeps every connect inside the target, so WaitRunning(8) proves that eight ran at
    // the same time.
    target.Block();
    CConnWorkerMgr manager(target, QuickWorkers());
    for (int channel = 10; channel < 18; ++channel)
        Connect(manager, channel, nullptr, "xasp://h/" + std::to_string(channel), 1);
    ASSERT_TRUE(target.WaitRunning(8)) << "eight connects at once";

    auto last = std::make_shared<ConnCommandWaiter>();
    // Three disconnects of channel 20, with no connect between them, do not fold. All three run,
    // yet never two at once, although workers are idle after Release.
    manager.DisconnectCmd(20, nullptr);
    manager.DisconnectCmd(20, nullptr);
    manager.DisconnectCmd(20, last);
    target.Release();
    ASSERT_TRUE(last->done.Wait(10000));
    // The last waiter is released only after its own disconnect has run, with that disconnect's
    // result of 1.
    EXPECT_EQ(last->result, 1);
    EXPECT_EQ(target.MaxRunning(), 8);
    EXPECT_EQ(target.MaxRunningOfOneChannel(), 1);

    // Each connect queued with reconnect set posts its result, the target's 606, through
    // PostReconnectResult.
    ASSERT_TRUE(xatest::WaitUntil([&] { return target.ReconnectResults().size() == 8; }));
    for (const auto& [channel, result] : target.ReconnectResults())
        EXPECT_EQ(result, 606) << channel;
    const auto calls = target.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "20 disconnect clear"), 3);
}
