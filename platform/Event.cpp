#include "platform/Event.h"

#include <chrono>

namespace platform {

Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    if (m_mode == Reset::Manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::ResetEvent()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [this] { return m_set; };
    if (timeoutMs == kInfinite)
        m_cv.wait(lock, ready);
    else if (timeoutMs == 0) {
        // A look, not a wait: a wait until a moment already past still puts
        // the thread to sleep in the kernel for a moment, and on a busy
        // machine it then queues for a processor again (the render thread
        // looks for a command before every tick).
        if (!m_set)
            return false;
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    if (m_mode == Reset::Auto)
        m_set = false;
    return true;
}

bool Event::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

} // namespace platform
