#include <gtest/gtest.h>

#include <thread>

#include "station/video/RenderTimer.h"

TEST(RenderTimer, TicksPeriodicallyAndWakesForCommands)
{
    CRenderTimer timer;
    ASSERT_TRUE(timer.Start(5));
    EXPECT_EQ(timer.Wait(), CRenderTimer::Wakeup::Tick);
    EXPECT_EQ(timer.Wait(), CRenderTimer::Wakeup::Tick);
    timer.Wake();
    timer.Wake(); // several wakes before a wait count once
    EXPECT_EQ(timer.Wait(), CRenderTimer::Wakeup::Command);
    EXPECT_EQ(timer.Wait(), CRenderTimer::Wakeup::Tick);

    // A wake from another thread ends a wait without a timer at once.
    CRenderTimer untimed;
    std::thread waker([&] { untimed.Wake(); });
    waker.join();
    EXPECT_EQ(untimed.Wait(), CRenderTimer::Wakeup::Command);
}
