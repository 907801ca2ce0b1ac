#pragma once
// Window messages the live view and its connect workers post to the screen
// window and the main window. The station's windows are not reached with
// PostMessage here: their owner installs one thread-safe message sink, which
// gets the target window with every message and hands it over to that
// window's thread. Messages are only ever posted: no poster waits for the
// window.
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/NativeWindow.h"

// To the screen window: the channel's stream was lost or a connect failed
// after the live client existed (wParam channel); the cell is reconnected.
inline constexpr uint32_t kMsgLiveStreamLost = 0x084C;
// To the screen window: first media of the present connection (wParam
// channel); at most once per connection.
inline constexpr uint32_t kMsgLiveFirstMedia = 0x084D;
// To the screen window: a channel event (wParam on flag, lParam the two keys'
// low 16 bits, second key high).
inline constexpr uint32_t kMsgLiveChannelEvent = 0x084E;
// To the screen window: a channel's state changed (wParam channel, lParam 0
// not connected, 1 connected, 2 connected with media).
inline constexpr uint32_t kMsgLiveChannelState = 0x80D1;
// To the main window: a connect command with the reconnect flag finished
// (wParam channel, lParam the connect result, 0 success).
inline constexpr uint32_t kMsgLiveReconnectDone = 0x8095;

using WindowMessageSink =
    std::function<void(platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Holds the installed sink; Post may be called from any thread. The sink runs
// on the posting thread, possibly while the live view holds a channel lock:
// like PostMessage it must only queue the message, never block or call back
// into the live view.
class WindowMessagePoster {
public:
    void SetSink(WindowMessageSink sink)
    {
        std::lock_guard lock(m_lock);
        m_sink = std::move(sink);
    }
    // Nothing is posted to window 0 (no window) or without a sink.
    void Post(platform::NativeWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) const
    {
        if (window == 0)
            return;
        WindowMessageSink sink;
        {
            std::lock_guard lock(m_lock);
            sink = m_sink;
        }
        if (sink)
            sink(window, message, wParam, lParam);
    }

private:
    mutable std::mutex m_lock;
    WindowMessageSink m_sink;
};
