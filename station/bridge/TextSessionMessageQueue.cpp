/*
 * Collects messages posted from any thread in a mutex-guarded deque and hands them to a reader,
 * waking waiters through one condition variable on each post. Take drains them in order;
 * TakeMessage removes the first message with a given number and leaves the others queued in their
 * order.
 */
#include "station/bridge/TextSessionMessageQueue.h"

#include <algorithm>
#include <chrono>

void CTextSessionMessageQueue::Post(const TextSessionMessage& message)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
    }
    // Notified after the lock is dropped, so woken readers do not block on it at once; notify_all
    // because readers waiting for different numbers share one condition.
    m_posted.notify_all();
}

TextSessionMessageSink CTextSessionMessageQueue::Sink()
{
    return [this](const TextSessionMessage& message) { Post(message); };
}

bool CTextSessionMessageQueue::Take(TextSessionMessage& message, uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_messages.empty(); }))
        return false;
    message = m_messages.front();
    m_messages.pop_front();
    return true;
}

bool CTextSessionMessageQueue::TakeMessage(uint32_t number, TextSessionMessage& message, uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    auto matching = [this, number] {
        return std::find_if(m_messages.begin(), m_messages.end(),
                            [number](const TextSessionMessage& m) { return m.message == number; });
    };
    if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return matching() != m_messages.end(); }))
        return false;
    const auto found = matching();
    message = *found;
    m_messages.erase(found);
    return true;
}

size_t CTextSessionMessageQueue::Size()
{
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}
