#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/NativeThread.h"
#include "platform/Ticks.h"
#include "platform/WaitWord.h"

using platform::Event;

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event e(Event::Reset::Manual);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.ResetEvent();
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AutoResetIsConsumedByOneWait)
{
    Event e(Event::Reset::Auto, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, AZeroTimeOutLooksWithoutSleeping)
{
    // A loop that looks for a command before its work must not give up its
    // processor on every look: on a busy machine each sleep costs a turn in
    // the run queue.
    Event e(Event::Reset::Auto);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    int seen = 0;
    for (int i = 0; i < 1000; ++i)
        seen += e.Wait(0) ? 1 : 0;
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(seen, 0);
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 10);
}

TEST(Event, WaitWakesWhenAnotherThreadSets)
{
    Event e(Event::Reset::Auto);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_TRUE(e.Wait(5000));
    setter.join();
}

// A manual-reset signal wakes every waiter; an auto-reset one is taken by
// exactly one, and none is lost: four waiters take 2000 signals set one
// after the other, each only once the one before was taken.
TEST(Event, ManualSetWakesEveryWaiterAndEveryAutoSignalIsTakenOnce)
{
    Event open(Event::Reset::Manual);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (open.Wait(30000))
                ++through;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(through.load(), 0);
    open.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(through.load(), 3);
    waiters.clear();

    constexpr int kSignals = 2000;
    Event signal(Event::Reset::Auto);
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            while (!done.load())
                if (signal.Wait(20))
                    ++taken;
        });
    for (int i = 1; i <= kSignals; ++i) {
        signal.Set();
        const uint32_t start = platform::TickCount();
        while (taken.load() < i && platform::TicksSince(start, platform::TickCount()) < 10000)
            std::this_thread::yield();
        ASSERT_EQ(taken.load(), i) << "signal " << i << " was lost or taken twice";
    }
    done = true;
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(taken.load(), kSignals);
    EXPECT_FALSE(signal.IsSet());
}

TEST(Event, ATimedWaitEndsAtItsTimeOut)
{
    Event e(Event::Reset::Auto);
    const uint32_t before = platform::TickCount();
    EXPECT_FALSE(e.Wait(100));
    const uint32_t waited = platform::TicksSince(before, platform::TickCount());
    EXPECT_GE(waited, 95u);
    EXPECT_LT(waited, 30000u);
}

TEST(Ticks, DifferenceIsRightAcrossTheWrap)
{
    EXPECT_EQ(platform::TicksSince(0xFFFFFFF0u, 0x10u), 0x20u);
    const uint32_t a = platform::TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_GE(platform::TicksSince(a, platform::TickCount()), 14u);
}

TEST(NativeThread, TimedWaitAndExitCode)
{
    Event release(Event::Reset::Manual);
    auto t = platform::NativeThread::Start([&] { release.Wait(); return 7u; }, 0, "xatest");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->WaitEnded(20));
    release.Set();
    EXPECT_TRUE(t->WaitEnded(5000));
    EXPECT_EQ(t->ExitCode(), 7u);
}

TEST(NativeThread, StackIsAtLeastOneMiB)
{
    // A body that puts 768 KiB on its stack survives only with the raised size.
    auto t = platform::NativeThread::Start([] {
        volatile char big[768 * 1024];
        big[0] = 1;
        big[sizeof big - 1] = 2;
        return static_cast<uint32_t>(big[0] + big[sizeof big - 1]);
    }, 256 * 1024);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->WaitEnded(5000));
    EXPECT_EQ(t->ExitCode(), 3u);
}

TEST(NativeThread, BodyRunsUnderItsOwnNameFromTheStart)
{
    // The first thing a body does (a log line, a crash) already carries the
    // name; the name is cut to the 15 characters Linux keeps.
    auto t = platform::NativeThread::Start([] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        return std::string(name) == "xa-a-long-threa" ? 1u : 0u;
    }, 0, "xa-a-long-thread-name");
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->WaitEnded(5000));
    EXPECT_EQ(t->ExitCode(), 1u);
}

// Sleepers on a word wake when it changes, all of them, and no later than
// their time-out when it does not; a sleeper that comes after the change
// does not sleep.
TEST(WaitWord, AChangeWakesEverySleeperAndATimeOutEndsTheSleep)
{
    platform::WaitWord word;
    const uint32_t seen = word.Load();
    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 3; ++i)
        sleepers.emplace_back([&] {
            while (word.Load() == seen)
                word.WaitWhile(seen, 60000);
            ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken.load(), 0);
    const uint32_t start = platform::TickCount();
    word.Advance();
    for (std::thread& sleeper : sleepers)
        sleeper.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_LT(platform::TicksSince(start, platform::TickCount()), 30000u);

    const uint32_t before = platform::TickCount();
    word.WaitWhile(seen, 60000); // changed already: no sleep
    word.WaitWhile(word.Load(), 100);
    const uint32_t slept = platform::TicksSince(before, platform::TickCount());
    EXPECT_GE(slept, 90u);
    EXPECT_LT(slept, 30000u);
}
