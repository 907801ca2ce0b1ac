#include "station/video/PictureBufferPool.h"

#include <utility>

#include "station/core/ProcessHeap.h"

CPictureBufferPool& CPictureBufferPool::Shared()
{
    static CPictureBufferPool pool;
    return pool;
}

void CPictureBufferPool::Lend(std::vector<uint8_t>& buffer)
{
    if (buffer.empty())
        return;
    std::vector<uint8_t> dropped;
    bool trim = false;
    {
        std::lock_guard lock(m_lock);
        m_kept.push_back(std::move(buffer));
        if (m_kept.size() > kKeptBuffers) {
            dropped = std::move(m_kept.front());
            m_kept.pop_front();
            const auto now = std::chrono::steady_clock::now();
            trim = now - m_lastTrim >= kTrimSpacing;
            if (trim)
                m_lastTrim = now;
        }
    }
    // A moved-from vector is empty in practice; the caller relies on it.
    std::vector<uint8_t>().swap(buffer);
    // Drops come after a peak of busy decoders (a wall starting, or catching
    // up): without a trim the heap would keep that peak's pages resident.
    std::vector<uint8_t>().swap(dropped);
    if (trim)
        ReturnFreeHeapMemory();
}

bool CPictureBufferPool::Take(size_t size, std::vector<uint8_t>& buffer)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->size() != size)
            continue;
        buffer = std::move(*it);
        m_kept.erase(std::next(it).base());
        return true;
    }
    return false;
}

size_t CPictureBufferPool::KeptCount()
{
    std::lock_guard lock(m_lock);
    return m_kept.size();
}

void CPictureBufferPool::Clear()
{
    std::deque<std::vector<uint8_t>> dropped;
    std::lock_guard lock(m_lock);
    dropped.swap(m_kept);
}
