#pragma once
// A mapped X11 window for output tests and a grab of what it shows
// (XGetImage of the window, which is what a person sees, not a read of some
// GL buffer). Header-only: only tests that use it link libX11. Run such tests
// under tests/support/run-with-own-xvfb.sh so that no other window covers it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xatest {

// Pixels 0x00RRGGBB, row by row.
struct Grab {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int R(int x, int y) const { return int(At(x, y) >> 16) & 0xff; }
    int G(int x, int y) const { return int(At(x, y) >> 8) & 0xff; }
    int B(int x, int y) const { return int(At(x, y)) & 0xff; }
};

// What a window (the root window: the whole screen) shows now.
inline Grab GrabWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Grab grab;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return grab;
    grab.width = attributes.width;
    grab.height = attributes.height;
    grab.pixels.resize(size_t(grab.width) * grab.height);
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            grab.pixels[size_t(y) * grab.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
    XDestroyImage(image);
    return grab;
}

class X11TestWindow {
public:
    X11TestWindow() = default;
    ~X11TestWindow()
    {
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    // Creates and maps a black window at the screen's top left; false when
    // there is no display.
    bool Create(int width, int height)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0,
                                       BlackPixel(m_display, screen), BlackPixel(m_display, screen));
        XSelectInput(m_display, m_window, StructureNotifyMask | ExposureMask);
        XMapWindow(m_display, m_window);
        WaitFor(MapNotify);
        XSync(m_display, False);
        return true;
    }

    void Resize(int width, int height)
    {
        XResizeWindow(m_display, m_window, width, height);
        XSync(m_display, False);
    }

    void Destroy()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
        m_window = 0;
    }

    unsigned long Id() const { return m_window; }
    Display* GetDisplay() const { return m_display; }

    Grab Capture()
    {
        XSync(m_display, False);
        return GrabWindow(m_display, m_window);
    }

private:
    void WaitFor(int type)
    {
        XEvent event;
        do {
            XWindowEvent(m_display, m_window, StructureNotifyMask | ExposureMask, &event);
        } while (event.type != type);
    }

    Display* m_display = nullptr;
    Window m_window = 0;
};

} // namespace xatest
