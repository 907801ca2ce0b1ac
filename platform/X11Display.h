#pragma once
// Small Xlib helpers shared by the outputs that draw into X11 windows (the
// OpenGL output and the renderer library's presenter). Header-only so that
// only the code that talks to X links libX11.
//
// Xlib's default error handler ends the process; an output must instead
// report a window that vanished or does not fit as a failed call. X11ErrorTrap
// installs a recording handler for the duration of one operation. The handler
// is process-wide in Xlib, so traps are serialised by a lock of their own.
#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace platform {

// One connection to the X server, closed when the holder goes. Each output
// keeps its own, so no two threads share a Display.
class X11Connection {
public:
    X11Connection() = default;
    ~X11Connection() { Close(); }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Opens $DISPLAY; false (with the reason in `error`) when there is none.
    bool Open(std::string* error = nullptr)
    {
        Close();
        static std::once_flag threads;
        std::call_once(threads, [] { XInitThreads(); });
        m_display = XOpenDisplay(nullptr);
        if (m_display)
            return true;
        if (error) {
            const char* name = std::getenv("DISPLAY");
            *error = name && *name ? "cannot open X display \"" + std::string(name) + "\""
                                   : std::string("no X display (DISPLAY is not set)");
        }
        return false;
    }
    void Close()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }
    Display* Get() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

private:
    Display* m_display = nullptr;
};

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display) : m_display(display), m_guard(Lock())
    {
        SyncIfPending();
        LastError() = 0;
        m_previous = XSetErrorHandler(&Record);
    }
    ~X11ErrorTrap() { Finish(); }
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request so far and returns the
    // first error code it reported inside the trap (0 = none).
    int Sync()
    {
        XSync(m_display, False);
        return LastError();
    }

private:
    void Finish()
    {
        SyncIfPending();
        XSetErrorHandler(m_previous);
    }
    // A round trip only when the server may still owe an answer (an error)
    // for a request sent before: after a Sync with nothing sent since there
    // is none, and a presenter's every frame saves two round trips.
    void SyncIfPending()
    {
        if (XNextRequest(m_display) - 1 != LastKnownRequestProcessed(m_display))
            XSync(m_display, False);
    }
    static int Record(Display*, XErrorEvent* event)
    {
        if (LastError() == 0)
            LastError() = event->error_code;
        return 0;
    }
    static int& LastError()
    {
        static int code = 0;
        return code;
    }
    static std::unique_lock<std::recursive_mutex> Lock()
    {
        static std::recursive_mutex mutex;
        return std::unique_lock(mutex);
    }

    Display* m_display;
    std::unique_lock<std::recursive_mutex> m_guard;
    XErrorHandler m_previous = nullptr;
};

// The client size of a window; false when it does not exist (any more).
inline bool QueryWindowSize(Display* display, Window window, int* width, int* height)
{
    XWindowAttributes attributes{};
    X11ErrorTrap trap(display);
    if (!XGetWindowAttributes(display, window, &attributes) || trap.Sync() != 0)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

} // namespace platform
