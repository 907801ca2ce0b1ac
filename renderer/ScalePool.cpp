/*
 * Runs a batch of indexed jobs on the caller and on helper threads. Each thread claims the next
 * index from m_next under one mutex. m_finished counts the jobs that have returned, and Run waits
 * on m_done until it reaches m_count. So the job reference, which is stored only as a pointer,
 * stays valid until no helper can still call it.
 */
#include "renderer/ScalePool.h"

#include <pthread.h>

#include <algorithm>

namespace xarender {

CScalePool::CScalePool(int helpers)
{
    for (int i = 0; i < helpers; ++i) {
        m_helpers.emplace_back([this] { HelperLoop(); });
        pthread_setname_np(m_helpers.back().native_handle(), "xa-scale");
    }
}

CScalePool::~CScalePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& helper : m_helpers)
        helper.join();
}

int CScalePool::DefaultHelpers()
{
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    // Example: 8 processors give 4, clamped to 3; 1 processor gives 0, so the caller does every
    // job.
    return std::clamp(processors / 2, 0, 3);
}

void CScalePool::Run(size_t count, const std::function<void(size_t)>& job)
{
    if (count == 0)
        return;
    std::unique_lock lock(m_mutex);
    m_job = &job;
    m_count = count;
    m_next = 0;
    m_finished = 0;
    // A single job is left to the caller, so helpers are not woken for it.
    if (count > 1)
        m_wake.notify_all();
    while (m_next < m_count) {
        const size_t index = m_next++;
        lock.unlock();
        job(index);
        lock.lock();
        ++m_finished;
    }
    // The caller's loop can end while helpers still run claimed jobs; this wait covers those.
    m_done.wait(lock, [this] { return m_finished == m_count; });
    m_job = nullptr;
    m_count = m_next = m_finished = 0;
}

void CScalePool::HelperLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_next < m_count; });
        if (m_stop)
            return;
        const size_t index = m_next++;
        const auto* job = m_job;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (++m_finished == m_count)
            m_done.notify_all();
    }
}

} // namespace xarender
