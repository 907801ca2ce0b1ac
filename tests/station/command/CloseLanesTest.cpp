// The close lanes: the work of one lane in its order, side-by-side jobs of a
// lane together, lanes beside each other, and a drain that cancels what a
// server that does not answer still holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "station/command/CloseLanes.h"

namespace {

using namespace std::chrono_literals;

// What the jobs did, in order, and a gate they can wait at.
struct Journal {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> entries;
    int waiting = 0;
    bool open = false;

    void Add(const std::string& entry)
    {
        std::lock_guard guard(lock);
        entries.push_back(entry);
        changed.notify_all();
    }
    // Waits until `count` jobs wait together, or the gate opens.
    bool MeetAt(int count)
    {
        std::unique_lock guard(lock);
        ++waiting;
        changed.notify_all();
        return changed.wait_for(guard, 10s, [&] { return waiting >= count || open; });
    }
    // Blocks until the gate opens (a request that gets no reply).
    void WaitForOpen()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return open; });
    }
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 10s, [&] { return entries.size() >= count; });
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard guard(lock);
        return entries;
    }
};

TEST(CloseLanes, RunsALaneInOrderItsSideBySideJobsTogetherAndLanesApart)
{
    Journal journal;
    CCloseLanes lanes;
    const int server = 0;
    const int other = 0;
    // Two TEARDOWNs of one server wait for each other: they only meet when
    // they run at the same time. The logout comes after both.
    for (const std::string name : {"teardown 1", "teardown 2"}) {
        CCloseLanes::Job job;
        job.work = [&journal, name] {
            if (journal.MeetAt(2))
                journal.Add(name);
        };
        job.sideBySide = true;
        lanes.Post(&server, std::move(job));
    }
    CCloseLanes::Job logout;
    logout.work = [&journal] { journal.Add("logout"); };
    logout.release = [&journal] { journal.Add("retire"); };
    lanes.Post(&server, std::move(logout));
    // Another server's lane does not wait for the first one.
    CCloseLanes::Job elsewhere;
    elsewhere.work = [&journal] { journal.Add("other server"); };
    lanes.Post(&other, std::move(elsewhere));

    ASSERT_TRUE(journal.WaitFor(5));
    EXPECT_TRUE(lanes.Drain(5000));
    const std::vector<std::string> entries = journal.Entries();
    ASSERT_EQ(entries.size(), 5u);
    const auto at = [&](const std::string& name) { return std::find(entries.begin(), entries.end(), name); };
    EXPECT_NE(at("teardown 1"), entries.end());
    EXPECT_NE(at("teardown 2"), entries.end());
    EXPECT_GT(at("logout"), at("teardown 1"));
    EXPECT_GT(at("logout"), at("teardown 2"));
    EXPECT_EQ(at("retire"), at("logout") + 1);
    EXPECT_FALSE(lanes.Busy(&server));
    EXPECT_EQ(lanes.Pending(), 0u);
}

TEST(CloseLanes, ADrainCancelsWhatAServerThatDoesNotAnswerHolds)
{
    Journal journal;
    CCloseLanes lanes;
    const int server = 0;
    // A request that gets no reply until it is cancelled, and the logout
    // queued behind it on the same lane.
    CCloseLanes::Job teardown;
    teardown.work = [&journal] {
        journal.Add("teardown sent");
        journal.WaitForOpen();
        journal.Add("teardown ended");
    };
    teardown.cancel = [&journal] { journal.Open(); };
    teardown.release = [&journal] { journal.Add("session deleted"); };
    lanes.Post(&server, std::move(teardown));
    CCloseLanes::Job logout;
    logout.work = [&journal] { journal.Add("logout"); };
    logout.cancel = [&journal] { journal.Add("logout cancelled"); };
    logout.release = [&journal] { journal.Add("retire"); };
    lanes.Post(&server, std::move(logout));
    ASSERT_TRUE(journal.WaitFor(1));
    EXPECT_TRUE(lanes.Busy(&server));
    EXPECT_EQ(lanes.Pending(), 2u);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(lanes.Drain(200));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    // Everything ran to its end in the lane's order, the cancelled logout
    // too (it fails at once in a real client), and nothing is left.
    std::vector<std::string> entries = journal.Entries();
    const auto cancelled = std::find(entries.begin(), entries.end(), "logout cancelled");
    ASSERT_NE(cancelled, entries.end());
    EXPECT_LT(cancelled, std::find(entries.begin(), entries.end(), "logout"));
    entries.erase(cancelled);
    EXPECT_EQ(entries, (std::vector<std::string>{"teardown sent", "teardown ended", "session deleted", "logout",
                                                 "retire"}));
    EXPECT_FALSE(lanes.Busy(&server));

    // The lanes serve on after a drain.
    CCloseLanes::Job later;
    later.work = [&journal] { journal.Add("later"); };
    lanes.Post(&server, std::move(later));
    EXPECT_TRUE(lanes.Drain(5000));
    EXPECT_EQ(journal.Entries().back(), "later");
}

} // namespace
