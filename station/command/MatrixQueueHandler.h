#pragma once
// The command queue of the matrix server and its one thread.
//
// XAMX handlers push commands (Push) and internal items (Push*); the thread
// runs, in each pass, first one internal item, else the first active command
// that is due, on the executor (the matrix server). So every change of the
// wall is made by this one thread, one after the other, and a reset or a
// cancellation overtakes the commands still waiting.
//
// A newer SHOW of a pane cancels the older SHOWs of that pane still waiting
// (their pane is emptied instead of shown), and drops an older HIDE of the
// pane that waits for another try: the client asked for the pane to show the
// new camera, and a HIDE retried later would take it away again.
//
// HIDE, GOTO_VIEW and TOUR commands whose target is not there yet are put
// back at the tail and tried again after a growing pause, at most
// MaxRetries() times; a command that never succeeds is dropped with a log line
// instead of cycling for ever.
//
// The thread sleeps while there is nothing to run: every push, a slot's
// login and a command wake it, and a command put back for another try wakes
// it when its pause is over. A queue clock that is set (a test's) must
// announce it with platform::NotifyClockSet.
//
// Locks: the command lock and the internal lock are never held together.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "common/XaThread.h"
#include "platform/ClockSet.h"
#include "platform/Ticks.h"
#include "station/command/IMatrixExecutor.h"
#include "station/command/MatrixCommand.h"

class CMatrixQueueHandler : public CXaThread {
public:
    static constexpr int kDefaultMaxRetries = 30;
    static constexpr uint32_t kFirstRetryDelayMs = 50;
    static constexpr uint32_t kMaxRetryDelayMs = 2000;

    explicit CMatrixQueueHandler(IMatrixExecutor& executor, platform::TickSource ticks = platform::SystemTicks());
    // Stops the thread; commands and items still waiting are dropped unrun.
    ~CMatrixQueueHandler() override;

    // Takes the command over and appends it.
    void Push(std::unique_ptr<MatrixCommand> command);
    void PushReset();
    void PushChangeGrid(int gridType);
    void PushCancelShows(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex);
    void PushCancelShowsOfUrl(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex,
                              const std::string& url);

    // Marks every waiting SHOW of the pane with a sequence number up to the
    // given one as cancelled, and drops waiting HIDEs of the pane that are
    // older.
    void CancelQueuedShows(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex);
    // The first such SHOW of that URL whose force-reconnect flag is 0.
    void CancelQueuedShowsOfUrl(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex,
                                const std::string& url);
    void ClearCommands();

    // A server slot has just logged in: the next pass re-applies the current
    // view's fisheye values.
    void SetLoginsChanged();

    // Commands waiting (cancelled ones included) and internal items waiting.
    size_t PendingCommands() const;
    size_t PendingItems() const;
    // Nothing waiting and nothing being carried out (tests wait for it).
    bool IsIdle() const;

    void SetMaxRetries(int retries) { m_maxRetries = retries; }
    int MaxRetries() const { return m_maxRetries; }

protected:
    uint32_t Run() override;

private:
    struct Waiting {
        std::unique_ptr<MatrixCommand> command;
        uint32_t notBefore = 0;  // tick; only for a command put back
        bool delayed = false;
    };

    // One pass; returns the milliseconds to sleep before the next
    // (platform::kInfinite: until woken).
    uint32_t RunPass();
    // Milliseconds until the first command put back for another try is due
    // (platform::kInfinite when none waits).
    uint32_t MsUntilNextRetry() const;
    bool RunInternalItem();
    void RunItem(const MatrixQueueItem& item);
    // Takes the cancelled commands off the head, and the first due command.
    std::unique_ptr<MatrixCommand> TakeCommand(std::list<std::unique_ptr<MatrixCommand>>& cancelled);
    // Runs the command's executor; true when it is to be tried again.
    bool Execute(const MatrixCommand& command);
    void PutBack(std::unique_ptr<MatrixCommand> command);
    void ClearCancelledPane(const MatrixCommand& command);
    // A HIDE being tried again after a newer SHOW of its pane was queued.
    bool IsStaleHide(const MatrixCommand& command) const;

    IMatrixExecutor& m_executor;
    platform::TickSource m_ticks;
    int m_maxRetries = kDefaultMaxRetries;
    std::atomic<bool> m_busy{false};
    std::atomic<uint64_t> m_passes{0};  // passes started

    mutable CCriticalSectionObject m_commandLock;
    std::list<Waiting> m_commands;
    int m_loginsChanged = 0;
    // Newest SHOW sequence number queued per pane (grid type, grid index).
    std::map<std::pair<int, int>, uint64_t> m_newestShow;

    mutable CCriticalSectionObject m_internalLock;
    std::deque<MatrixQueueItem> m_items;

    platform::ClockSetWatch m_clockSetWatch{[this] { WakeBody(); }};
};
