#pragma once
// Linux form of PostMessage to the station's windows: the live view, its
// connect workers and the text sessions post (window, message, wParam,
// lParam) from their own threads; the router queues each message to the UI
// thread and hands it there to the window registered under that X window
// id. A message for a window that is gone by then is dropped, as Windows
// drops messages of a destroyed window. Posting never blocks and never calls
// back into the poster.
#include <QObject>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/NativeWindow.h"
#include "station/video/LiveViewMessages.h"

class IWindowMessageHandler {
public:
    // On the UI thread.
    virtual void OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IWindowMessageHandler() = default;
};

class CWindowMessageRouter : public QObject {
    Q_OBJECT

public:
    explicit CWindowMessageRouter(QObject* parent = nullptr) : QObject(parent) {}

    // UI thread: a window receives the messages posted to its id.
    void Register(platform::NativeWindow window, IWindowMessageHandler* handler);
    void Unregister(platform::NativeWindow window);

    // Any thread.
    void Post(platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The sink to install in the live view; its holders must drop it before
    // the router goes.
    WindowMessageSink Sink();

private:
    void Deliver(platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    std::map<platform::NativeWindow, IWindowMessageHandler*> m_handlers; // UI thread only
};
