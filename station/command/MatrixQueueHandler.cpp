/*
 * Runs the matrix server's queued commands and internal items on one thread, one per pass, against
 * the executor. Producers append under the command lock or the internal lock and wake the thread.
 * Each pass runs one internal item if any waits. Otherwise it drops cancelled commands from the
 * head, emptying their panes, then runs the first due active command and puts it back with a
 * growing pause when Execute asks for a retry. Cancel items mark waiting SHOWs inactive and record
 * each pane's newest SHOW number, which TakeCommand uses to discard HIDEs being retried that a
 * newer SHOW has made stale.
 */
#include "station/command/MatrixQueueHandler.h"

#include <algorithm>
#include <thread>

#include "common/Logger.h"

namespace {

Logger* QueueLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("MATRIX_QUEUE_LOGGER");
    return logger;
}

// Ticks wrap after 49.7 days; a deadline is due once the signed distance to
// it is no longer positive.
bool IsDue(uint32_t now, uint32_t notBefore)
{
    // Example: if notBefore is 0xFFFFFFF0 and now has wrapped to 0x10, the difference is 0x20.
    // That is positive as int32, so the deadline counts as due.
    return static_cast<int32_t>(now - notBefore) >= 0;
}

uint64_t JoinSequence(int low, int high)
{
    // Casting low to uint32_t first stops a negative int from sign-extending. With low -1 and high
    // 0 the result is 0xFFFFFFFF, not all ones.
    return (uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low);
}

MatrixQueueItem CancelItem(int kind, uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex)
{
    MatrixQueueItem item;
    item.kind = kind;
    item.values[0] = gridType;
    // The 64-bit number is split into two ints because values only holds ints. RunItem joins the
    // halves again with JoinSequence.
    item.values[1] = static_cast<int>(static_cast<uint32_t>(sequenceNumber));
    item.values[2] = static_cast<int>(static_cast<uint32_t>(sequenceNumber >> 32));
    item.values[3] = viewIndex;
    item.values[4] = gridIndex;
    return item;
}

bool IsShowOfPane(const MatrixCommand& command, uint64_t sequenceNumber, int viewIndex, int gridType,
                  int gridIndex)
{
    const PaneCameraInfo& pane = command.paneCamera;
    // A cancel matches only active SHOWs of the same view and pane. Their number must be equal to
    // or below the cancel's number.
    return command.active == 1 && command.type == MATRIX_CMD_SHOW_CAMERA && command.sequenceNumber <= sequenceNumber
        && pane.viewIndex == viewIndex && pane.gridType == gridType && pane.gridIndex == gridIndex;
}

} // namespace

CMatrixQueueHandler::CMatrixQueueHandler(IMatrixExecutor& executor, platform::TickSource ticks)
    : m_executor(executor), m_ticks(std::move(ticks))
{
    SetThreadName("xa-matrix-queue");
}

CMatrixQueueHandler::~CMatrixQueueHandler()
{
    ForceStop();
    ClearCommands();
    CScopedLock lock(m_internalLock);
    m_items.clear();
}

void CMatrixQueueHandler::Push(std::unique_ptr<MatrixCommand> command)
{
    if (!command)
        return;
    {
        CScopedLock lock(m_commandLock);
        m_commands.push_back(Waiting{std::move(command)});
    }
    WakeBody();
}

void CMatrixQueueHandler::PushReset()
{
    MatrixQueueItem item;
    item.kind = MATRIX_ITEM_RESET;
    {
        CScopedLock lock(m_internalLock);
        m_items.push_back(std::move(item));
    }
    WakeBody();
}

void CMatrixQueueHandler::PushChangeGrid(int gridType)
{
    MatrixQueueItem item;
    item.kind = MATRIX_ITEM_CHANGE_GRID;
    item.values[0] = gridType;
    {
        CScopedLock lock(m_internalLock);
        m_items.push_back(std::move(item));
    }
    WakeBody();
}

void CMatrixQueueHandler::PushCancelShows(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex)
{
    MatrixQueueItem item = CancelItem(MATRIX_ITEM_CANCEL_SHOWS, sequenceNumber, viewIndex, gridType, gridIndex);
    {
        CScopedLock lock(m_internalLock);
        m_items.push_back(std::move(item));
    }
    WakeBody();
}

void CMatrixQueueHandler::PushCancelShowsOfUrl(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex,
                                               const std::string& url)
{
    MatrixQueueItem item
        = CancelItem(MATRIX_ITEM_CANCEL_SHOWS_OF_URL, sequenceNumber, viewIndex, gridType, gridIndex);
    item.text = url;
    {
        CScopedLock lock(m_internalLock);
        m_items.push_back(std::move(item));
    }
    WakeBody();
}

void CMatrixQueueHandler::CancelQueuedShows(uint64_t sequenceNumber, int viewIndex, int gridType, int gridIndex)
{
    CScopedLock lock(m_commandLock);
    // The SHOW that posted this cancel carries the next number.
    uint64_t& newest = m_newestShow[{gridType, gridIndex}];
    newest = std::max(newest, sequenceNumber + 1);
    for (Waiting& waiting : m_commands) {
        if (IsShowOfPane(*waiting.command, sequenceNumber, viewIndex, gridType, gridIndex))
            waiting.command->active = 0;
    }
}

void CMatrixQueueHandler::CancelQueuedShowsOfUrl(uint64_t sequenceNumber, int viewIndex, int gridType,
                                                 int gridIndex, const std::string& url)
{
    CScopedLock lock(m_commandLock);
    // This marks at most one SHOW and never updates m_newestShow, so it makes no retried HIDE
    // stale. A SHOW whose force-reconnect flag is set is never cancelled here.
    for (Waiting& waiting : m_commands) {
        MatrixCommand& command = *waiting.command;
        if (!IsShowOfPane(command, sequenceNumber, viewIndex, gridType, gridIndex))
            continue;
        if (command.paneCamera.camera.url != url || command.paneCamera.camera.forceReconnectFlag != 0)
            continue;
        command.active = 0;
        return;
    }
}

void CMatrixQueueHandler::ClearCommands()
{
    CScopedLock lock(m_commandLock);
    m_commands.clear();
}

void CMatrixQueueHandler::SetLoginsChanged()
{
    {
        CScopedLock lock(m_commandLock);
        m_loginsChanged = 1;
    }
    WakeBody();
}

size_t CMatrixQueueHandler::PendingCommands() const
{
    CScopedLock lock(m_commandLock);
    return m_commands.size();
}

size_t CMatrixQueueHandler::PendingItems() const
{
    CScopedLock lock(m_internalLock);
    return m_items.size();
}

uint32_t CMatrixQueueHandler::Run()
{
    for (;;) {
        // A pending thread command with code 0 ends the loop. Any other code is acknowledged and
        // the loop goes on.
        if (IsCommandPending(0)) {
            const int code = CommandCode();
            Acknowledge(0);
            if (code == 0)
                return 0;
        }
        const uint32_t sleepMs = RunPass();
        if (sleepMs == 0)
            std::this_thread::yield();
        else
            WaitForWork(sleepMs);
    }
}

bool CMatrixQueueHandler::IsIdle() const
{
    // The counts alone can be read just after a pass took the last command
    // and before it has carried it out; a pass that starts or runs while they
    // are read shows in the busy flag or the pass count.
    const uint64_t passes = m_passes.load();
    // The pass count is read before the busy flag. A pass that starts and ends between the reads
    // still changes the count, even though busy is false again.
    if (m_busy.load())
        return false;
    const bool nothingWaits = PendingItems() == 0 && PendingCommands() == 0;
    return nothingWaits && !m_busy.load() && m_passes.load() == passes;
}

uint32_t CMatrixQueueHandler::RunPass()
{
    struct BusyMark {
        std::atomic<bool>& busy;
        BusyMark(std::atomic<bool>& flag, std::atomic<uint64_t>& passes) : busy(flag)
        {
            ++passes;
            busy = true;
        }
        ~BusyMark() { busy = false; }
    } mark(m_busy, m_passes);
    // Internal items (resets, layout changes, cancellations) always go first,
    // one per pass.
    if (RunInternalItem())
        return 1;

    std::list<std::unique_ptr<MatrixCommand>> cancelled;
    // Cancelled commands are collected under the lock. Their panes are cleared here, outside it,
    // through the executor.
    std::unique_ptr<MatrixCommand> command = TakeCommand(cancelled);
    for (const auto& dropped : cancelled)
        ClearCancelledPane(*dropped);

    uint32_t sleepMs = platform::kInfinite;
    if (command) {
        // Execute returns true only for a HIDE answered 404, or a GOTO_VIEW or TOUR answered 0.
        // Such a command goes back to the tail with a pause.
        if (Execute(*command))
            PutBack(std::move(command));
        sleepMs = 0;
    }

    int loginsChanged = 0;
    {
        CScopedLock lock(m_commandLock);
        // The swap reads and resets the flag in one locked step. A login signalled while
        // ReapplyViewFisheye runs is therefore kept for the next pass.
        std::swap(loginsChanged, m_loginsChanged);
    }
    if (loginsChanged)
        m_executor.ReapplyViewFisheye();
    if (sleepMs != 0)
        sleepMs = MsUntilNextRetry();
    return sleepMs;
}

uint32_t CMatrixQueueHandler::MsUntilNextRetry() const
{
    CScopedLock lock(m_commandLock);
    const uint32_t now = m_ticks();
    uint32_t wait = platform::kInfinite;
    // Only active commands count: a cancelled one leaves when it reaches the
    // head, after the commands before it have run.
    for (const Waiting& waiting : m_commands) {
        // TakeCommand takes any active command that was not put back. So when no command was
        // taken, only delayed commands can set the sleep time.
        if (!waiting.delayed || waiting.command->active == 0)
            continue;
        if (IsDue(now, waiting.notBefore))
            return 0;
        wait = std::min(wait, waiting.notBefore - now);
    }
    return wait;
}

bool CMatrixQueueHandler::RunInternalItem()
{
    MatrixQueueItem item;
    {
        CScopedLock lock(m_internalLock);
        if (m_items.empty())
            return false;
        // The item is taken off under the internal lock and run without it. Cancel items take the
        // command lock, and the two locks are never held together.
        item = std::move(m_items.front());
        m_items.pop_front();
    }
    RunItem(item);
    return true;
}

void CMatrixQueueHandler::RunItem(const MatrixQueueItem& item)
{
    const uint64_t sequence = JoinSequence(item.values[1], item.values[2]);
    switch (item.kind) {
    case MATRIX_ITEM_RESET:
        m_executor.Reset();
        break;
    case MATRIX_ITEM_CHANGE_GRID:
        m_executor.SetCurrentViewLayout(item.values[0]);
        break;
    case MATRIX_ITEM_CANCEL_SHOWS:
        CancelQueuedShows(sequence, item.values[3], item.values[0], item.values[4]);
        break;
    case MATRIX_ITEM_CANCEL_SHOWS_OF_URL:
        CancelQueuedShowsOfUrl(sequence, item.values[3], item.values[0], item.values[4], item.text);
        break;
    default:
        break;
    }
}

bool CMatrixQueueHandler::IsStaleHide(const MatrixCommand& command) const
{
    // Only a HIDE already put back at least once can be stale. A HIDE on its first run is carried
    // out even after a newer SHOW was queued.
    if (command.type != MATRIX_CMD_HIDE_CAMERA || command.retries == 0)
        return false;
    const auto newest = m_newestShow.find({command.paneCamera.gridType, command.paneCamera.gridIndex});
    // Example: a HIDE numbered 5 with a pane entry of 7 is stale. With an entry of 5, or no entry,
    // it is kept.
    return newest != m_newestShow.end() && newest->second > command.sequenceNumber;
}

std::unique_ptr<MatrixCommand> CMatrixQueueHandler::TakeCommand(std::list<std::unique_ptr<MatrixCommand>>& cancelled)
{
    CScopedLock lock(m_commandLock);
    // Cancelled commands leave only from the head: one behind an active
    // command waits until everything before it has run.
    while (!m_commands.empty() && m_commands.front().command->active == 0) {
        cancelled.push_back(std::move(m_commands.front().command));
        m_commands.pop_front();
    }
    const uint32_t now = m_ticks();
    for (auto it = m_commands.begin(); it != m_commands.end();) {
        if (IsStaleHide(*it->command)) {
            LogStream(QueueLogger()) << "HIDE of pane " << it->command->paneCamera.gridType << "/"
                                     << it->command->paneCamera.gridIndex << " dropped: the pane was shown again";
            it = m_commands.erase(it);
            continue;
        }
        // Cancelled commands further back, and put-back ones that are not yet due, are stepped
        // over. A due command behind them can then run first.
        if (it->command->active == 0 || (it->delayed && !IsDue(now, it->notBefore))) {
            ++it;
            continue;
        }
        std::unique_ptr<MatrixCommand> command = std::move(it->command);
        m_commands.erase(it);
        return command;
    }
    return nullptr;
}

bool CMatrixQueueHandler::Execute(const MatrixCommand& command)
{
    const PaneCameraInfo& pane = command.paneCamera;
    switch (command.type) {
    case MATRIX_CMD_HIDE_CAMERA:
        return m_executor.HideCamera(pane, pane.gridType, pane.gridIndex) == 404;
    case MATRIX_CMD_SHOW_CAMERA:
        // The stream is recorded in the view (1) only when the camera has no alarm flag. The view
        // key -1 is passed.
        m_executor.ShowCamera(pane, pane.camera.alarmFlag == 0 ? 1 : 0, -1);
        return false;
    case MATRIX_CMD_SWITCH_CAMERA:
        m_executor.SwitchPanes(pane.gridIndex, pane.secondGridIndex);
        return false;
    case MATRIX_CMD_IMV_OPERATION:
        m_executor.StoreViewFisheye(pane.gridIndex, pane.fisheye, pane.tourIndex);
        m_executor.ApplyFisheye(pane.gridType, pane.gridIndex, pane.fisheye);
        return false;
    case MATRIX_CMD_DPTZ_OPERATION:
        m_executor.DigitalPtz(pane.gridType, pane.gridIndex, pane.digitalPtz, pane.digitalPtzSpeed);
        return false;
    case MATRIX_CMD_ENABLE_ALARM:
        m_executor.EnableAlarm(pane, std::string());
        return false;
    case MATRIX_CMD_DISABLE_ALARM:
        m_executor.DisableAlarm(pane.gridType, pane.gridIndex, pane);
        return false;
    case MATRIX_CMD_GOTO_VIEW:
        // The carousel flag travels with the command but changes nothing here.
        return m_executor.ShowViewPaused(pane.viewIndex, pane.autoScanIndex) == 0;
    case MATRIX_CMD_TOUR:
        return m_executor.TourStep(pane.viewIndex, pane.gridIndex, pane.tourIndex) == 0;
    case MATRIX_CMD_FOCUS_CAMERA:
        m_executor.FocusPane(pane.gridType, pane.gridIndex);
        return false;
    case MATRIX_CMD_IVS_OPERATION:
        m_executor.SetPaneAnalyticsFlags(pane.gridType, pane.gridIndex, pane.drawZone, pane.drawLine,
                                         pane.drawCounter, pane.displayFlags);
        return false;
    case MATRIX_CMD_VIEW_SETTING:
        m_executor.StoreView(command.viewSettingViewIndex, command.viewSettingLayoutType, command.viewSettingPanes);
        return false;
    case MATRIX_CMD_CHANGE_PROFILE:
        m_executor.ChangeViewProfile(pane, pane.viewIndex, pane.gridIndex);
        return false;
    case MATRIX_CMD_RECONNECT:
        m_executor.ReconnectFlaggedCell(command.reconnectCell);
        return false;
    case MATRIX_CMD_FAILOVER:
        m_executor.StartFailover(command.failoverServerName, command.failoverStart, command.failoverOriginalAddress,
                                 command.failoverAddress, command.failoverPort);
        return false;
    default:
        return false;
    }
}

void CMatrixQueueHandler::PutBack(std::unique_ptr<MatrixCommand> command)
{
    // Example with a limit of 30: after the first failed run, retries is 1 and the pause is 50 ms.
    // Later pauses are 100, 200, 400, 800 and 1600 ms, then the 2000 ms cap. The 31st failed run
    // makes retries 31 and drops the command.
    ++command->retries;
    if (command->retries > m_maxRetries) {
        LogStream(QueueLogger()) << MatrixCommandName(command->type) << " dropped after " << m_maxRetries
                                 << " tries: its target never appeared";
        return;
    }
    // The shift is capped at 16, so 50 << shift stays within 32 bits before the 2000 ms cap
    // applies (50 << 16 is 3,276,800).
    const int shift = std::min(command->retries - 1, 16);
    const uint32_t delay = std::min(kFirstRetryDelayMs << shift, kMaxRetryDelayMs);
    Waiting waiting{std::move(command), m_ticks() + delay, true};
    CScopedLock lock(m_commandLock);
    // The command goes back at the tail, so commands queued in the meantime run first.
    m_commands.push_back(std::move(waiting));
}

void CMatrixQueueHandler::ClearCancelledPane(const MatrixCommand& command)
{
    // Only a cancelled SHOW empties its pane. Other cancelled commands are dropped without any
    // call to the executor.
    if (command.type == MATRIX_CMD_SHOW_CAMERA)
        m_executor.ClearPane(command.paneCamera.gridType, command.paneCamera.gridIndex);
}
