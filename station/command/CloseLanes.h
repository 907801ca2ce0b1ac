#pragma once
// The closing work of the station's server sessions, off the threads that
// ask for it. A live session's TEARDOWN and a server's USERLOGOUT wait for
// replies; a recording server that stopped answering would hold the command
// queue, the other servers' cameras and the stop for as long as those waits
// last. Here each server client has a lane of its own: the work of one lane
// runs in the order it was posted (a server still gets its TEARDOWNs before
// its USERLOGOUT), lanes run side by side, and a run of side-by-side jobs at
// the head of a lane (the TEARDOWNs of one server's cameras) runs at once,
// so a server that does not answer costs one wait, not one per camera.
//
// A job has three parts: `work`, the network part, which `cancel` may end
// early from another thread (it shuts the request's socket down); then
// `release`, which deletes what the job closed and is never raced by
// `cancel`. Drain waits a bounded time for every lane, cancels what is left
// and waits for it to end, so nothing a job holds outlives the drain.
//
// Lock: m_lock guards the lanes and the job states; `cancel` runs under it
// (it only shuts sockets down), `work` and `release` never do.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CCloseLanes {
public:
    struct Job {
        std::function<void()> work;
        std::function<void()> cancel;
        std::function<void()> release;
        // May run beside the jobs next to it in its lane that may too.
        bool sideBySide = false;
    };

    CCloseLanes() = default;
    // Drains without waiting: what is left is cancelled and waited for.
    ~CCloseLanes();
    CCloseLanes(const CCloseLanes&) = delete;
    CCloseLanes& operator=(const CCloseLanes&) = delete;

    // Queues the job on the lane of `key` (the server client it closes
    // through) and returns at once. With no thread to be had, the job runs
    // on the caller's thread.
    void Post(const void* key, Job job);
    // Runs the job on the caller's thread (for an owner without lanes).
    static void RunHere(const Job& job);
    // True while the lane of `key` has work queued or running.
    bool Busy(const void* key);
    // Jobs queued or running on all lanes.
    size_t Pending();
    // Waits up to waitMs for every lane to empty; then cancels what is left
    // and waits until it has ended. True when nothing had to be cancelled.
    // Posting goes on working afterwards.
    bool Drain(uint32_t waitMs);

private:
    struct Entry {
        Job job;
        bool cancelled = false;
        bool finished = false; // work returned: cancel may no longer run
    };
    struct Lane {
        std::deque<std::shared_ptr<Entry>> queue;
        std::vector<std::shared_ptr<Entry>> running;
    };

    void RunLane(const void* key);
    void RunEntry(const std::shared_ptr<Entry>& entry);
    void CancelAllLocked();
    void JoinEnded();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<const void*, Lane> m_lanes;
    std::map<const void*, std::thread> m_threads;
    std::vector<std::thread> m_ended; // lane threads that returned, to join
    bool m_cancelling = false;        // a drain cancels what is left
};
