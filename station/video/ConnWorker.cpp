/*
 * Queues the live view's commands and runs them on worker threads. ConnectCmd and DisconnectCmd
 * check the channel and queue a record under the lock, marking superseded records inactive instead
 * of removing them. Each worker pass calls TakeCommand, which drops inactive records of free
 * channels and hands out the oldest active command of a free channel. RunCommand then calls the
 * target without the lock and clears the channel's busy flag. A waiter is released when its
 * command runs, is refused or dropped, or is cleared by StopWorkers.
 */
#include "station/video/ConnWorker.h"

#include <algorithm>

#include "station/video/LiveViewLog.h"

namespace {

bool ValidChannel(int channel)
{
    // Channels are 0..255, the size of the busy flags.
    return channel >= 0 && channel < CConnWorkerMgr::kChannelCount;
}

void LogDiscard(const char* operation, int channel, const char* what)
{
    LogStream(LiveViewLogger()) << operation << ": Discard channel " << channel << ' ' << what << " command pair.";
}

} // namespace

// ---- CConnWorker

CConnWorker::CConnWorker(CConnWorkerMgr& manager, int number) : m_manager(manager)
{
    SetThreadName("ConnWorker" + std::to_string(number));
}

CConnWorker::~CConnWorker()
{
    Stop();
}

uint32_t CConnWorker::Run()
{
    for (;;) {
        ConnCommand command;
        // False when nothing is runnable or the manager is stopping; the worker then only waits.
        if (m_manager.TakeCommand(command))
            m_manager.RunCommand(command);
        // One command per pass; a command ends the pause at once.
        if (IsCommandPending(m_manager.PassMs())) {
            const int code = CommandCode();
            Acknowledge(0);
            // Other codes are acknowledged and only end the pause early.
            if (code == 0)
                return 0;
        }
    }
}

// ---- CConnWorkerMgr

CConnWorkerMgr::CConnWorkerMgr(IConnCommandTarget& target, ConnWorkerSettings settings)
    : m_target(target), m_settings(settings)
{
    // With startWorkers false, no thread is created and the owner drives the queue.
    for (int i = 0; i < kWorkerCount && m_settings.startWorkers; ++i) {
        m_workers.push_back(std::make_unique<CConnWorker>(*this, i));
        m_workers.back()->Start();
    }
}

CConnWorkerMgr::~CConnWorkerMgr()
{
    StopWorkers();
}

void CConnWorkerMgr::Release(const ConnCommand& command, int result)
{
    // A command with no waiter needs no release.
    if (!command.waiter)
        return;
    command.waiter->result = result;
    // The result is stored before the event is set, so a woken waiter reads the final value.
    command.waiter->done.Set();
}

bool CConnWorkerMgr::ConnectCmd(uint32_t sessionNumber, int channel, const std::string& url, int port,
                                uint64_t serverNumber, uint64_t deviceNumber,
                                std::shared_ptr<ConnCommandWaiter> waiter, int reconnect)
{
    ConnCommand command;
    command.kind = ConnCommand::kConnect;
    command.sessionNumber = sessionNumber;
    command.channel = channel;
    command.url = url;
    command.port = port;
    command.serverNumber = serverNumber;
    command.deviceNumber = deviceNumber;
    command.waiter = std::move(waiter);
    command.reconnect = reconnect;
    command.enableAudio = true;
    command.enableVideo = true;
    command.streamEncryptType = 1;

    // The busy flags are indexed by channel, and the record keeps the URL
    // in a fixed field: both are checked before anything is queued.
    if (!ValidChannel(channel)) {
        LogStream(LiveViewLogger()) << "ConnectCmd: channel " << channel << " refused (0 to 255).";
        Release(command, 0);
        return false;
    }
    if (url.size() > kMaxUrlBytes) {
        LogStream(LiveViewLogger()) << "ConnectCmd: channel " << channel << " refused, URL of " << url.size()
                                    << " bytes (at most " << kMaxUrlBytes << ").";
        Release(command, 0);
        return false;
    }
    CScopedLock lock(m_lock);
    // The size is checked under the lock, so concurrent callers cannot pass the limit together.
    if (m_stopping || m_queue.size() >= kMaxQueued) {
        Release(command, 0);
        return false;
    }
    bool connectFound = false;
    // Marks every queued connect of the channel inactive, and each later disconnect of it. With
    // [D5, C5, D5] queued, a new C5 leaves the first D5 active and makes C5 and the second D5
    // inactive. The channel then disconnects once and connects.
    for (ConnCommand& queued : m_queue) {
        if (queued.channel != channel)
            continue;
        if (queued.kind == ConnCommand::kConnect) {
            queued.active = 0;
            connectFound = true;
            LogDiscard("ConnectCmd", channel, "CONNECTION");
        } else if (connectFound) {
            queued.active = 0;
            LogDiscard("ConnectCmd", channel, "DISCONNECT");
        }
    }
    m_queue.push_back(std::move(command));
    return true;
}

bool CConnWorkerMgr::DisconnectCmd(int channel, std::shared_ptr<ConnCommandWaiter> waiter)
{
    ConnCommand command;
    command.kind = ConnCommand::kDisconnect;
    command.channel = channel;
    command.waiter = std::move(waiter);
    if (!ValidChannel(channel)) {
        Release(command, 0);
        return false;
    }
    CScopedLock lock(m_lock);
    if (m_stopping) {
        // As at shutdown: a disconnect nobody can run any more counts as done.
        Release(command, 1);
        return false;
    }
    // Looks from the newest record for a connect of the channel. If there is one, it and the new
    // disconnect both become inactive and cancel out. With [D5, C5] queued, a new D5 leaves the
    // first D5 to run. The new record's waiter is released with 0 when it is dropped.
    for (auto queued = m_queue.rbegin(); queued != m_queue.rend(); ++queued) {
        if (queued->channel == channel && queued->kind == ConnCommand::kConnect) {
            queued->active = 0;
            command.active = 0;
            LogDiscard("DisconnectCmd", channel, "CONNECTION/DISCONNECT");
            break;
        }
    }
    m_queue.push_back(std::move(command));
    return true;
}

bool CConnWorkerMgr::TakeCommand(ConnCommand& command)
{
    CScopedLock lock(m_lock);
    // Once stopping, nothing is taken; StopWorkers releases what is left.
    if (m_stopping)
        return false;
    // Discarded records go once their channel is free, so a waiter of a
    // discarded disconnect is released only after the command of that
    // channel that is running now.
    for (auto it = m_queue.end(); it != m_queue.begin();) {
        --it;
        if (!it->active && !ChannelBusy(it->channel)) {
            Release(*it, 0);
            it = m_queue.erase(it);
        }
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        // The oldest runnable record wins, keeping each channel's commands in queue order; busy
        // channels are skipped and other channels still proceed.
        if (it->active && !ChannelBusy(it->channel)) {
            command = std::move(*it);
            m_queue.erase(it);
            // The busy flag is set under the same lock as the take, so no second worker can take
            // this channel.
            m_busy[static_cast<size_t>(command.channel)] = 1;
            return true;
        }
    }
    return false;
}

void CConnWorkerMgr::RunCommand(const ConnCommand& command)
{
    int result = 0;
    if (command.kind == ConnCommand::kConnect) {
        result = m_target.OnConnect(command.sessionNumber, command.channel, command.url, command.port,
                                    command.serverNumber, command.deviceNumber, command.reconnect,
                                    command.enableAudio, command.enableVideo, command.streamEncryptType);
        if (command.reconnect)
            m_target.PostReconnectResult(command.channel, result);
    } else {
        result = m_target.OnDisconnect(command.channel, true);
    }
    // The waiter is released before the busy flag clears. No lock is held during the target calls.
    Release(command, result);
    CScopedLock lock(m_lock);
    m_busy[static_cast<size_t>(command.channel)] = 0;
}

void CConnWorkerMgr::StopWorkers()
{
    // Set before the workers stop, so a worker's next TakeCommand takes nothing.
    m_stopping = true;
    for (auto& worker : m_workers)
        worker->Stop();
    m_workers.clear();
    CScopedLock lock(m_lock);
    for (const ConnCommand& command : m_queue)
        Release(command, command.kind == ConnCommand::kDisconnect ? 1 : 0);
    m_queue.clear();
}

std::vector<CConnWorkerMgr::QueuedCommand> CConnWorkerMgr::QueueSnapshot()
{
    CScopedLock lock(m_lock);
    std::vector<QueuedCommand> snapshot;
    for (const ConnCommand& command : m_queue)
        snapshot.push_back({command.kind, command.channel, command.active});
    return snapshot;
}
