#include "renderer/WindowPresenter.h"

// Qt before Xlib: Xlib's macros (Status, None, Bool) break Qt's headers.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/X11Display.h"

namespace xarender {

namespace {

class X11Presenter : public IPresenter {
public:
    ~X11Presenter() override
    {
        if (m_gc)
            XFreeGC(m_connection.Get(), m_gc);
    }

    bool Open(platform::NativeWindow window, std::string* error)
    {
        if (!m_connection.Open(error))
            return false;
        Display* display = m_connection.Get();
        XWindowAttributes attributes{};
        platform::X11ErrorTrap trap(display);
        if (!XGetWindowAttributes(display, window, &attributes) || trap.Sync() != 0) {
            *error = "window 0x" + std::to_string(window) + " does not exist on the display";
            return false;
        }
        const Visual* visual = attributes.visual;
        // QImage::Format_RGB32 is 0xffRRGGBB per pixel, which is exactly a
        // 24/32-bit true-colour pixel with the usual masks.
        if ((attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xff0000 ||
            visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
            *error = "window visual is not 24/32-bit true colour";
            return false;
        }
        m_gc = XCreateGC(display, window, 0, nullptr);
        if (trap.Sync() != 0 || !m_gc) {
            *error = "cannot create a graphics context for the window";
            return false;
        }
        m_window = window;
        m_visual = attributes.visual;
        m_depth = attributes.depth;
        return true;
    }

    bool ClientSize(uint32_t* width, uint32_t* height) override
    {
        Display* display = m_connection.Get();
        XWindowAttributes attributes{};
        platform::X11ErrorTrap trap(display);
        if (!XGetWindowAttributes(display, m_window, &attributes) || trap.Sync() != 0)
            return false;
        *width = static_cast<uint32_t>(attributes.width);
        *height = static_cast<uint32_t>(attributes.height);
        return true;
    }

    DeviceResult Present(const QImage& image) override
    {
        if (image.isNull())
            return kErrInvalidCall;
        Display* display = m_connection.Get();
        XImage* ximage = XCreateImage(display, m_visual, m_depth, ZPixmap, 0,
                                      const_cast<char*>(reinterpret_cast<const char*>(image.constBits())),
                                      image.width(), image.height(), 32, static_cast<int>(image.bytesPerLine()));
        if (!ximage)
            return kErrOutOfVideoMemory;
        platform::X11ErrorTrap trap(display);
        XPutImage(display, m_window, m_gc, ximage, 0, 0, 0, 0, image.width(), image.height());
        // The pixels belong to the QImage.
        ximage->data = nullptr;
        XDestroyImage(ximage);
        // Once the server has the picture, grabs and the next frame see it.
        return trap.Sync() == 0 ? kOk : kErrDeviceLost;
    }

private:
    platform::X11Connection m_connection;
    platform::NativeWindow m_window = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    GC m_gc = nullptr;
};

} // namespace

std::unique_ptr<IPresenter> CreateX11Presenter(platform::NativeWindow window, std::string* error)
{
    auto presenter = std::make_unique<X11Presenter>();
    std::string reason;
    if (!presenter->Open(window, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return presenter;
}

} // namespace xarender
