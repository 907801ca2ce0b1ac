#pragma once
// The live view's connect and disconnect commands. Connecting a live stream
// takes seconds (DESCRIBE, SETUP and PLAY over the network), so nothing
// connects on the caller's thread: CConnWorkerMgr queues the commands, folds
// away those a newer command makes pointless, and runs the rest on eight
// CConnWorker threads, never two commands of one channel at a time. A
// disconnect can be waited for; a connect is fire-and-forget with an optional
// notice to the main window.
//
// The manager's lock guards the queue and the busy flags; it is never held
// while a command runs.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/XaThread.h"
#include "platform/Event.h"

// What a connect worker runs commands on (the live view).
class IConnCommandTarget {
public:
    virtual ~IConnCommandTarget() = default;
    virtual int OnConnect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                          uint64_t serverNumber, uint64_t deviceNumber, int reconnect, bool enableAudio,
                          bool enableVideo, int streamEncryptType) = 0;
    virtual int OnDisconnect(int channel, bool clearPreview) = 0;
    // A connect with the reconnect flag finished: tell the main window.
    virtual void PostReconnectResult(int channel, int result) = 0;
};

// The done event and result of a command somebody waits for. Shared between
// the waiter and the command, so a waiter that gave up leaves nothing behind
// that the worker could write into.
struct ConnCommandWaiter {
    platform::Event done{platform::Event::Reset::Auto};
    std::atomic<int> result{0};
};

struct ConnCommand {
    static constexpr int kDisconnect = 0;
    static constexpr int kConnect = 1;

    int active = 1;
    int kind = kDisconnect;
    uint32_t sessionNumber = 0;
    int channel = -1;
    std::string url;
    int port = 5150;
    uint64_t serverNumber = 0;
    uint64_t deviceNumber = 0;
    std::shared_ptr<ConnCommandWaiter> waiter;
    int reconnect = 0;
    bool enableAudio = false;
    bool enableVideo = true;
    int streamEncryptType = 1;
};

struct ConnWorkerSettings {
    // Pause of a worker after each pass over the queue.
    uint32_t passMs = 100;
    // False: no worker threads; the owner takes and runs the commands
    // itself (TakeCommand, RunCommand), as the tests of the queue rules do.
    bool startWorkers = true;
};

class CConnWorkerMgr;

class CConnWorker : public CXaThread {
public:
    explicit CConnWorker(CConnWorkerMgr& manager, int number);
    ~CConnWorker() override;

protected:
    uint32_t Run() override;

private:
    CConnWorkerMgr& m_manager;
};

class CConnWorkerMgr {
public:
    static constexpr int kWorkerCount = 8;
    static constexpr int kChannelCount = 256;
    // Connects are refused once this many records (active or discarded)
    // wait; disconnects are always queued.
    static constexpr size_t kMaxQueued = 128;
    // The command record holds the URL in 256 bytes with its terminator.
    static constexpr size_t kMaxUrlBytes = 255;

    // Creates and starts the eight workers.
    explicit CConnWorkerMgr(IConnCommandTarget& target, ConnWorkerSettings settings = {});
    // Stops the workers and releases every waiter.
    virtual ~CConnWorkerMgr();
    CConnWorkerMgr(const CConnWorkerMgr&) = delete;
    CConnWorkerMgr& operator=(const CConnWorkerMgr&) = delete;

    // Queues a connect; false (the waiter released with 0) when the channel
    // is outside 0..255, the URL does not fit, the queue is full or the
    // workers are stopped.
    bool ConnectCmd(uint32_t sessionNumber, int channel, const std::string& url, int port, uint64_t serverNumber,
                    uint64_t deviceNumber, std::shared_ptr<ConnCommandWaiter> waiter, int reconnect);
    // Queues a disconnect; false (the waiter released with 0 for a channel
    // outside 0..255, with 1 once the workers are stopped) when not queued.
    bool DisconnectCmd(int channel, std::shared_ptr<ConnCommandWaiter> waiter);
    // Worker side: releases discarded records of free channels and takes the
    // oldest active command of a free channel, marking its channel busy.
    bool TakeCommand(ConnCommand& command);
    // Worker side: runs a taken command and frees its channel.
    void RunCommand(const ConnCommand& command);

    // Stops the workers (each finishes the command it runs) and releases
    // the waiters of everything still queued: 1 for a disconnect, 0 for a
    // connect. No command is taken from the moment this begins.
    void StopWorkers();
    bool Stopping() const { return m_stopping; }
    uint32_t PassMs() const { return m_settings.passMs; }

    // Queue snapshot for tests and diagnostics: (kind, channel, active).
    struct QueuedCommand {
        int kind;
        int channel;
        int active;
        bool operator==(const QueuedCommand&) const = default;
    };
    std::vector<QueuedCommand> QueueSnapshot();

private:
    static void Release(const ConnCommand& command, int result);
    bool ChannelBusy(int channel) const { return m_busy[static_cast<size_t>(channel)] != 0; }

    IConnCommandTarget& m_target;
    ConnWorkerSettings m_settings;
    std::atomic<bool> m_stopping{false};
    CCriticalSectionObject m_lock;
    std::deque<ConnCommand> m_queue;                  // under m_lock
    std::array<int, kChannelCount> m_busy{};          // under m_lock
    std::vector<std::unique_ptr<CConnWorker>> m_workers;
};
