#include <gtest/gtest.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/XaThread.h"
#include "tests/support/ThreadStats.h"
#include "tests/support/WaitUntil.h"

namespace {

// A looping body that answers every command with code * 10 and stops on 0.
class EchoThread : public CXaThread {
public:
    ~EchoThread() override { Stop(); }
    std::atomic<int> handled{0};

protected:
    uint32_t Run() override
    {
        for (;;) {
            if (IsCommandPending(1)) {
                const int code = CommandCode();
                ++handled;
                Acknowledge(code * 10);
                if (code == 0)
                    return 0;
            }
        }
    }
};

class CountingWorker : public XaWorker<int> {
public:
    ~CountingWorker() override { Stop(); }
    void Add(int item)
    {
        {
            CScopedLock lock(m_queueLock);
            m_queue.push_back(item);
        }
        WakeBody();
    }
    size_t Queued()
    {
        CScopedLock lock(m_queueLock);
        return m_queue.size();
    }
    std::vector<int> seen;
    std::mutex seenLock;
    std::function<void()> onProcess;
    std::atomic<int> processing{0};
    // No item is being handled and none is queued.
    bool Idle() { return processing == 0 && Queued() == 0; }
    platform::Event firstSeen{platform::Event::Reset::Manual};
    platform::Event release{platform::Event::Reset::Manual, true};

protected:
    void Process(int& item) override
    {
        ++processing;
        if (onProcess)
            onProcess();
        {
            std::lock_guard l(seenLock);
            seen.push_back(item);
        }
        firstSeen.Set();
        release.Wait();
        // An item that asks for a follow-up is handled in the same drain.
        if (item == 100)
            Add(101);
        --processing;
    }
};

} // namespace

TEST(CXaThread, PostCommandReturnsTheBodysResultAndFailsAfterTheEnd)
{
    EchoThread t;
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(t.Start()) << "a second start must not create another thread";
    EXPECT_EQ(t.PostCommand(3), 30);
    EXPECT_EQ(t.PostCommand(0), 0);
    // The body has returned: a post fails at once.
    for (int i = 0; i < 100 && t.PostCommand(5) != XA_E_FAIL; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(t.PostCommand(5), XA_E_FAIL);
    EXPECT_EQ(t.handled.load(), 2);
}

TEST(CXaThread, NeverStartedObjectFailsPostsAndStopsAtOnce)
{
    EchoThread t;
    EXPECT_EQ(t.PostCommand(1), XA_E_FAIL);
    const auto before = std::chrono::steady_clock::now();
    t.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(t.ForceStop(), 1);
}

TEST(CXaThread, ConcurrentPostersEachGetTheirOwnResult)
{
    EchoThread t;
    ASSERT_TRUE(t.Start());
    std::vector<std::thread> posters;
    std::atomic<int> wrong{0};
    for (int p = 1; p <= 4; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < 200; ++i)
                if (t.PostCommand(p) != p * 10)
                    ++wrong;
        });
    for (auto& th : posters)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(XaWorker, ProcessesInOrderAndFollowUpsInTheSameDrain)
{
    CountingWorker w;
    w.Add(1);
    w.Add(100);
    w.Add(2);
    ASSERT_TRUE(w.Start());
    // The stop command is looked at before a drain starts: posted while
    // items are still queued, it would end the worker with them unseen.
    ASSERT_TRUE(xatest::WaitUntil([&] { return w.Queued() == 0; }));
    EXPECT_EQ(w.PostCommand(0), 0);
    std::lock_guard l(w.seenLock);
    EXPECT_EQ(w.seen, (std::vector<int>{1, 100, 2, 101}));
}

TEST(XaWorker, StopsOnAnyCodeAndLeavesUnseenItemsQueued)
{
    CountingWorker w;
    w.release.ResetEvent();
    w.Add(1);
    w.Add(2);
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(w.firstSeen.Wait(5000));
    // The drain that started goes on to its end before the command is seen.
    std::thread stopper([&] { EXPECT_EQ(w.PostCommand(42), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.Add(3);  // queued while item 1 is being handled: same drain
    w.release.Set();
    stopper.join();
    std::lock_guard l(w.seenLock);
    EXPECT_EQ(w.seen, (std::vector<int>{1, 2, 3}));
}

// An idle worker sleeps until an item or a command comes: it does not wake
// up every millisecond to look at an empty queue, and an item queued while it
// sleeps is handled at once.
TEST(XaWorker, SleepsWhileIdleAndWakesForItemsAndCommands)
{
    CountingWorker w;
    std::atomic<pid_t> thread{0};
    w.onProcess = [&] { thread = gettid(); };
    ASSERT_TRUE(w.Start());
    w.Add(1);
    ASSERT_TRUE(xatest::WaitUntil([&] { return w.Queued() == 0 && thread != 0; }));
    ASSERT_TRUE(xatest::WaitUntil([&] { return w.Idle(); }));
    EXPECT_LE(xatest::SwitchesWhileIdle(thread), 3) << "a polling worker switches about 200 times";
    w.Add(2);
    ASSERT_TRUE(xatest::WaitUntil([&] { return w.Queued() == 0; }));
    EXPECT_EQ(w.PostCommand(0), 0) << "a command wakes the sleeping worker";
    std::lock_guard l(w.seenLock);
    EXPECT_EQ(w.seen, (std::vector<int>{1, 2}));
}

TEST(CScopedLock, NestsOnOneThreadAndExcludesOthers)
{
    CCriticalSectionObject lock;
    CScopedLock outer(lock);
    {
        CScopedLock inner(&lock);
        std::atomic<bool> got{true};
        std::thread other([&] { got = lock.TryEnter(); if (got) lock.Leave(); });
        other.join();
        EXPECT_FALSE(got.load());
    }
}

TEST(OwnedHandle, ClosesOnceAndReportsIt)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    OwnedHandle h(fds[0]);
    ::close(fds[1]);
    EXPECT_TRUE(h.CloseOwnedHandle());
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(h.CloseOwnedHandle());
}

namespace {

// Returns as soon as it has acknowledged its first command, like every body
// told to stop.
class OneShotAck : public CXaThread {
public:
    ~OneShotAck() override { Stop(); }
    platform::Event acknowledged{platform::Event::Reset::Manual};
    platform::Event mayReturn{platform::Event::Reset::Manual};

protected:
    uint32_t Run() override
    {
        while (!IsCommandPending(1)) {
        }
        Acknowledge(0);
        acknowledged.Set();
        mayReturn.Wait();
        return 0;
    }
};

} // namespace

TEST(CXaThread, PostToABodyThatReturnsWithoutAcknowledgingFails)
{
    // The second post lands after the body has acknowledged the stop but
    // before its thread has ended: it must fail, not wait for ever.
    OneShotAck t;
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.PostCommand(0), 0);
    ASSERT_TRUE(t.acknowledged.Wait(5000));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t.mayReturn.Set();
    });
    EXPECT_EQ(t.PostCommand(0), XA_E_FAIL);
    release.join();
}

namespace {

// A body that sleeps in poll() on a descriptor of its own: only the post hook
// can wake it, so a missing hook call would hang the post.
class PollingThread : public CXaThread {
public:
    PollingThread() : m_wake(::eventfd(0, EFD_CLOEXEC)) {}
    ~PollingThread() override { Stop(); }

protected:
    void OnCommandPosted() override
    {
        const uint64_t one = 1;
        ssize_t ignored = ::write(m_wake.Get(), &one, sizeof one);
        (void)ignored;
    }
    uint32_t Run() override
    {
        for (;;) {
            pollfd fd{m_wake.Get(), POLLIN, 0};
            ::poll(&fd, 1, -1);
            uint64_t value = 0;
            ssize_t ignored = ::read(m_wake.Get(), &value, sizeof value);
            (void)ignored;
            if (!IsCommandPending(0))
                continue;
            const int code = CommandCode();
            Acknowledge(code + 1);
            if (code == 0)
                return 0;
        }
    }

private:
    OwnedHandle m_wake;
};

} // namespace

TEST(CXaThread, PostHookWakesABodyThatSleepsOnItsOwnDescriptor)
{
    PollingThread t;
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.PostCommand(4), 5);
    EXPECT_EQ(t.PostCommand(7), 8);
}
