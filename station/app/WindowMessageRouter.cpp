/*
 * Queues each posted message onto this object's thread through Qt's queued invocation, and only on
 * delivery looks up the handler registered for the window. A window unregistered in the meantime
 * therefore gets nothing.
 */
#include "station/app/WindowMessageRouter.h"

#include <QMetaObject>

void CWindowMessageRouter::Register(platform::NativeWindow window, IWindowMessageHandler* handler)
{
    // Window id 0 is never registered, so anything posted to it is dropped on delivery.
    if (window != 0)
        m_handlers[window] = handler;
}

void CWindowMessageRouter::Unregister(platform::NativeWindow window)
{
    m_handlers.erase(window);
}

void CWindowMessageRouter::Post(platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, window, message, wParam, lParam] { Deliver(window, message, wParam, lParam); },
        Qt::QueuedConnection);
}

WindowMessageSink CWindowMessageRouter::Sink()
{
    return [this](platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        Post(window, message, wParam, lParam);
    };
}

void CWindowMessageRouter::Deliver(platform::NativeWindow window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam)
{
    // The lookup happens at delivery, not at posting, so it sees the registrations of that moment.
    const auto found = m_handlers.find(window);
    if (found != m_handlers.end())
        found->second->OnWindowMessage(message, wParam, lParam);
}
