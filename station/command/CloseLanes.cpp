/*
 * Post puts each job on its key's lane and starts one RunLane thread for any key that has none.
 * That thread takes batches off the lane's queue and runs them. When the queue is empty it erases
 * the lane and moves its own thread object to m_ended for a later JoinEnded. Drain waits on
 * m_changed until m_lanes is empty and cancels through CancelAllLocked when that wait times out.
 */
#include "station/command/CloseLanes.h"

#include <chrono>
#include <pthread.h>
#include <system_error>

CCloseLanes::~CCloseLanes()
{
    Drain(0);
}

void CCloseLanes::Post(const void* key, Job job)
{
    // Joins lane threads that have already returned, so m_ended does not grow between drains.
    JoinEnded();
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    std::unique_lock lock(m_lock);
    Lane& lane = m_lanes[key];
    // A drain that already cancels ends late work at once too.
    if (m_cancelling) {
        entry->cancelled = true;
        if (entry->job.cancel)
            entry->job.cancel();
    }
    lane.queue.push_back(entry);
    // A lane thread already serves this key; it checks the queue under m_lock before it erases the
    // lane, so it will take this entry.
    if (m_threads.count(key) != 0)
        return;
    try {
        m_threads.emplace(key, std::thread(&CCloseLanes::RunLane, this, key));
        return;
    } catch (const std::system_error&) {
        // No thread to be had: the caller waits, as it did before lanes.
        lane.queue.pop_back();
        if (lane.queue.empty() && lane.running.empty())
            m_lanes.erase(key);
    }
    lock.unlock();
    RunEntry(entry);
}

void CCloseLanes::RunHere(const Job& job)
{
    if (job.work)
        job.work();
    if (job.release)
        job.release();
}

bool CCloseLanes::Busy(const void* key)
{
    std::lock_guard lock(m_lock);
    return m_lanes.count(key) != 0;
}

size_t CCloseLanes::Pending()
{
    std::lock_guard lock(m_lock);
    size_t count = 0;
    for (const auto& [key, lane] : m_lanes)
        count += lane.queue.size() + lane.running.size();
    return count;
}

bool CCloseLanes::Drain(uint32_t waitMs)
{
    bool whole = true;
    {
        std::unique_lock lock(m_lock);
        // wait_for returns the predicate's value, so false means lanes remained after waitMs; the
        // destructor's 0 checks only once.
        whole = m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_lanes.empty(); });
        if (!whole) {
            m_cancelling = true;
            CancelAllLocked();
            // Cancelled jobs still run release and their lanes still erase themselves, so this
            // wait ends once every lane thread empties its queue.
            m_changed.wait(lock, [this] { return m_lanes.empty(); });
            m_cancelling = false;
        }
    }
    JoinEnded();
    return whole;
}

void CCloseLanes::RunLane(const void* key)
{
    pthread_setname_np(pthread_self(), "CloseLane");
    std::unique_lock lock(m_lock);
    // The reference stays valid across the unlocks below: map nodes do not move, and only this
    // thread erases this key while it runs.
    Lane& lane = m_lanes[key];
    for (;;) {
        if (lane.queue.empty()) {
            m_lanes.erase(key);
            auto self = m_threads.find(key);
            if (self != m_threads.end()) {
                // A thread cannot join itself; parking it in m_ended lets a later Post or Drain
                // join it.
                m_ended.push_back(std::move(self->second));
                m_threads.erase(self);
            }
            m_changed.notify_all();
            return;
        }
        std::vector<std::shared_ptr<Entry>> batch{lane.queue.front()};
        lane.queue.pop_front();
        // Queue T1, T2 (side by side), L gives batch {T1, T2}; L waits until both end. A head that
        // is not side by side runs alone.
        while (batch.front()->job.sideBySide && !lane.queue.empty() && lane.queue.front()->job.sideBySide) {
            batch.push_back(lane.queue.front());
            lane.queue.pop_front();
        }
        lane.running = batch;
        lock.unlock();
        std::vector<std::thread> helpers;
        // The first entry runs on the lane thread itself, and any helper that could not start runs
        // here after it, one by one.
        std::vector<std::shared_ptr<Entry>> here{batch.front()};
        for (size_t i = 1; i < batch.size(); ++i) {
            try {
                helpers.emplace_back(&CCloseLanes::RunEntry, this, batch[i]);
            } catch (const std::system_error&) {
                here.push_back(batch[i]);
            }
        }
        for (const auto& entry : here)
            RunEntry(entry);
        for (std::thread& helper : helpers)
            helper.join();
        lock.lock();
        lane.running.clear();
        m_changed.notify_all();
    }
}

void CCloseLanes::RunEntry(const std::shared_ptr<Entry>& entry)
{
    if (entry->job.work)
        entry->job.work();
    {
        std::lock_guard lock(m_lock);
        // Set under m_lock because CancelAllLocked checks it under the same lock, so cancel never
        // runs after work returned.
        entry->finished = true;
    }
    if (entry->job.release)
        entry->job.release();
}

void CCloseLanes::CancelAllLocked()
{
    auto cancel = [](Entry& entry) {
        if (entry.finished || entry.cancelled)
            return;
        entry.cancelled = true;
        if (entry.job.cancel)
            entry.job.cancel();
    };
    for (auto& [key, lane] : m_lanes) {
        for (const auto& entry : lane.running)
            cancel(*entry);
        for (const auto& entry : lane.queue)
            cancel(*entry);
    }
}

void CCloseLanes::JoinEnded()
{
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(m_lock);
        // Taken out under the lock and joined outside it, since a returning lane thread still
        // needs m_lock.
        ended.swap(m_ended);
    }
    for (std::thread& thread : ended)
        thread.join();
}
