// The command queue's order, cancellation and retry rules, on a recording
// executor. The queue thread is held off (not started) while commands are
// queued, so what it finds is fixed before it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "station/command/MatrixQueueHandler.h"
#include "tests/station/command/fakes/RecordingExecutor.h"
#include "tests/support/ThreadStats.h"
#include "tests/support/WaitUntil.h"

namespace {

using xatest::RecordingExecutor;

// Builds a SHOW for view 0 of layout 6; a non-zero `force` sets the camera's forceReconnectFlag,
// which decides whether a hide may cancel the show.
std::unique_ptr<MatrixCommand> Show(const std::string& url, int gridIndex, uint64_t sequence, int force = 0)
{
    auto command = std::make_unique<MatrixCommand>();
    command->type = MATRIX_CMD_SHOW_CAMERA;
    command->paneCamera.camera.url = url;
    command->paneCamera.camera.forceReconnectFlag = force;
    command->paneCamera.viewIndex = 0;
    // Layout 6 here matches the 6 passed to the cancel pushes and the "clear 6/3" the executor
    // records.
    command->paneCamera.gridType = 6;
    command->paneCamera.gridIndex = gridIndex;
    command->sequenceNumber = sequence;
    return command;
}

// Takes every field from Show, so a hide names the same pane and URL as the shows it is queued
// after.
std::unique_ptr<MatrixCommand> Hide(const std::string& url, int gridIndex, uint64_t sequence)
{
    auto command = Show(url, gridIndex, sequence);
    command->type = MATRIX_CMD_HIDE_CAMERA;
    return command;
}

// Every field but the type keeps its default, which fits types whose payload the test ignores and
// type numbers no handler knows.
std::unique_ptr<MatrixCommand> OfType(int type)
{
    auto command = std::make_unique<MatrixCommand>();
    command->type = type;
    return command;
}

struct QueueFixture : ::testing::Test {
    RecordingExecutor executor;
    // Millisecond clock handed to the queue: retry pauses are timed on it, so a retry can come due
    // only when a test adds to it.
    std::atomic<uint32_t> now{1000};
    // Built without its thread; RunUntil starts it. It is a unique_ptr so one test can destroy the
    // handler while commands still wait.
    std::unique_ptr<CMatrixQueueHandler> queue
        = std::make_unique<CMatrixQueueHandler>(executor, [this] { return now.load(); });

    // Runs the queue until the executor has seen `calls` calls (or 5 s).
    std::vector<std::string> RunUntil(size_t calls)
    {
        // Starts the thread on the first call only; later calls just wait on the running queue.
        if (!queue->HasThread())
            queue->Start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polls every 2 ms. On timeout the shorter list is returned, so the EXPECT that compares
        // it shows what ran.
        while (executor.CallCount() < calls && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return executor.Calls();
    }

    // Waits until a failed command is queued again: its next try is timed
    // from the clock when it is put back, so the test moves the clock only
    // after that.
    bool WaitRequeued(size_t pending = 1)
    {
        // The default of 1 fits tests with a single failing command.
        return xatest::WaitUntil([&] { return queue->PendingCommands() == pending; });
    }
};

TEST_F(QueueFixture, NewerShowOfAPaneCancelsTheWaitingOneAndClearsItsPane)
{
    // The cancel pushed next removes this show, so it never reaches the executor.
    queue->Push(Show("xasp://a/live/1", 3, 1));
    // The cancel also yields the pane's "clear 6/3", and that runs before both shows still
    // waiting.
    queue->PushCancelShows(1, 0, 6, 3);  // what a second SHOW of pane 3 posts
    queue->Push(Show("xasp://b/live/1", 3, 2));
    queue->Push(Show("xasp://c/live/1", 4, 3));
    EXPECT_EQ(RunUntil(3), (std::vector<std::string>{"clear 6/3", "show xasp://b/live/1 3 rv1",
                                                      "show xasp://c/live/1 4 rv1"}));
}

// Of the three shows, one unforced show is removed: the forced show runs, as does one unforced
// show, and the clear falls between them.
TEST_F(QueueFixture, HideCancelsOnlyTheFirstShowOfItsUrlWithoutForceReconnect)
{
    queue->Push(Show("xasp://a/live/1", 3, 1, /*force*/ 1));
    queue->Push(Show("xasp://a/live/1", 3, 2));
    queue->Push(Show("xasp://a/live/1", 3, 3));
    queue->PushCancelShowsOfUrl(3, 0, 6, 3, "xasp://a/live/1");
    queue->Push(Hide("xasp://a/live/1", 3, 4));
    const auto calls = RunUntil(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"show xasp://a/live/1 3 rv1", "clear 6/3",
                                               "show xasp://a/live/1 3 rv1", "hide xasp://a/live/1 3"}));
}

TEST_F(QueueFixture, InternalItemsRunBeforeQueuedCommands)
{
    queue->Push(Show("xasp://a/live/1", 0, 1));
    queue->PushChangeGrid(17);
    queue->PushReset();
    // The layout change and the reset run in their push order, both ahead of the show that was
    // queued before them.
    EXPECT_EQ(RunUntil(3), (std::vector<std::string>{"layout 17", "reset", "show xasp://a/live/1 0 rv1"}));
}

// The alarm show records "rv0" where the other tests record "rv1".
TEST_F(QueueFixture, AlarmShowIsNotRecordedInTheViewAndUnknownTypesAreDropped)
{
    auto alarm = Show("xasp://a/live/1", 0, 1);
    alarm->paneCamera.camera.alarmFlag = 1;
    // Neither unknown type reaches the executor, so the first recorded call is the alarm show and
    // nothing is left pending.
    queue->Push(OfType(MATRIX_CMD_UNKNOWN));
    queue->Push(OfType(99));
    queue->Push(std::move(alarm));
    EXPECT_EQ(RunUntil(1), (std::vector<std::string>{"show xasp://a/live/1 0 rv0"}));
    EXPECT_EQ(queue->PendingCommands(), 0u);
}

TEST_F(QueueFixture, FailedHideIsRetriedAfterLaterCommandsWithAGrowingPauseAndDroppedAtTheBound)
{
    // Each hide now reports 404, which the queue counts as a failure to retry.
    executor.hideResult = 404;
    // Two retries after the first try: three hides in all, the first two at calls 1 and 3 and the
    // last at call 4.
    queue->SetMaxRetries(2);
    queue->Push(Hide("xasp://a/live/1", 1, 1));
    queue->Push(Show("xasp://b/live/1", 2, 2));
    // The failed hide goes back behind the show that was pushed after it.
    EXPECT_EQ(RunUntil(2), (std::vector<std::string>{"hide xasp://a/live/1 1", "show xasp://b/live/1 2 rv1"}));
    // Not due before its pause ends, whatever the real time does.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Sixty real milliseconds pass while the fake clock stands still, so no retry is due.
    EXPECT_EQ(executor.CallCount(), 2u);
    now += CMatrixQueueHandler::kFirstRetryDelayMs;
    EXPECT_EQ(RunUntil(3).back(), "hide xasp://a/live/1 1");
    // The clock moves only once the hide is queued again, because its next pause is timed from
    // that moment.
    ASSERT_TRUE(WaitRequeued());
    // Moving the clock by twice the first pause is enough for the second retry.
    now += 2 * CMatrixQueueHandler::kFirstRetryDelayMs;
    EXPECT_EQ(RunUntil(4).size(), 4u);
    // That was the last allowed try. Even a full maximum pause brings no fourth hide, and the
    // failed command is dropped.
    now += CMatrixQueueHandler::kMaxRetryDelayMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(executor.CallCount(), 4u);
    EXPECT_EQ(queue->PendingCommands(), 0u);
}

TEST_F(QueueFixture, NewerShowOfThePaneDropsAHideWaitingForAnotherTry)
{
    executor.hideResult = 404;
    queue->Push(Hide("xasp://a/live/1", 1, 1));
    RunUntil(1);
    // This cancel of pane 1 also takes the hide that waits for its retry.
    queue->PushCancelShows(1, 0, 6, 1);
    queue->Push(Show("xasp://b/live/1", 1, 2));
    RunUntil(2);
    // Ten maximum pauses are past any retry time, so a hide still queued would have run again.
    now += 10 * CMatrixQueueHandler::kMaxRetryDelayMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(executor.Calls(), (std::vector<std::string>{"hide xasp://a/live/1 1", "show xasp://b/live/1 1 rv1"}));
    EXPECT_EQ(queue->PendingCommands(), 0u);
}

TEST_F(QueueFixture, GotoViewReturningZeroStaysQueued)
{
    // For GOTOVIEW, a result of 0 counts as a failure and keeps the command queued.
    executor.gotoResult = 0;
    auto command = OfType(MATRIX_CMD_GOTO_VIEW);
    command->paneCamera.viewIndex = 2;
    command->paneCamera.autoScanIndex = 1;
    queue->Push(std::move(command));
    RunUntil(1);
    ASSERT_TRUE(WaitRequeued());
    executor.gotoResult = 1;
    now += CMatrixQueueHandler::kFirstRetryDelayMs;
    // The retry repeats the same view and page, 2 and 1.
    EXPECT_EQ(RunUntil(2), (std::vector<std::string>{"goto 2/1", "goto 2/1"}));
}

TEST_F(QueueFixture, LoginOfASlotReappliesTheViewFisheyeOnce)
{
    // A single flag, not a queued command; it produces one fisheye reapply.
    queue->SetLoginsChanged();
    EXPECT_EQ(RunUntil(1), (std::vector<std::string>{"reapply fisheye"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The flag is used up by that run: after 30 ms nothing else has been called.
    EXPECT_EQ(executor.CallCount(), 1u);
}

// The queue thread sleeps while nothing waits (it does not look at its empty
// lists every few milliseconds), and what is pushed while it sleeps runs at
// once.
TEST_F(QueueFixture, AnIdleQueueSleepsUntilWorkIsPushed)
{
    queue->Push(Show("xasp://a/live/1", 0, 1));
    ASSERT_EQ(RunUntil(1).size(), 1u);
    ASSERT_TRUE(xatest::WaitUntil([&] { return queue->IsIdle(); }));
    // The queue thread is found by its name; exactly one thread has it.
    const std::vector<pid_t> threads = xatest::ThreadsNamed("xa-matrix-queue");
    ASSERT_EQ(threads.size(), 1u);
    // Three switches at most over the idle span, against about 200 for a queue that polls.
    EXPECT_LE(xatest::SwitchesWhileIdle(threads[0]), 3) << "a polling queue switches about 200 times";
    queue->PushChangeGrid(5);
    queue->SetLoginsChanged();
    // Both items pushed during the sleep run, layout first, without any clock move.
    EXPECT_EQ(RunUntil(3), (std::vector<std::string>{"show xasp://a/live/1 0 rv1", "layout 5", "reapply fisheye"}));
}

TEST_F(QueueFixture, StoppingDropsWaitingCommandsUnrun)
{
    queue->Push(Show("xasp://a/live/1", 0, 1));
    queue->PushReset();
    // The thread never started, and destroying the handler discards both items unrun.
    queue.reset();
    EXPECT_EQ(executor.CallCount(), 0u);
}

TEST(MatrixCommandName, NamesTheTypesAndErrorOtherwise)
{
    EXPECT_STREQ(MatrixCommandName(MATRIX_CMD_SHOW_CAMERA), "MATRIX_CMD_SHOW_CAMERA");
    EXPECT_STREQ(MatrixCommandName(MATRIX_CMD_FAILOVER), "MATRIX_CMD_FAILOVER");
    // 16 and -1 fall outside the named types, and both give "Error".
    EXPECT_STREQ(MatrixCommandName(16), "Error");
    EXPECT_STREQ(MatrixCommandName(-1), "Error");
}

} // namespace
