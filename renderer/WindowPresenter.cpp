/*
 * Shows QImage frames in an X11 window over its own display connection. Open checks that the
 * window exists and that its visual matches QImage::Format_RGB32, then makes a graphics context
 * and decides whether MIT-SHM may be used. MakeImage can hand out images whose pixels live in a
 * shared-memory segment the server has attached, recording each one in a map keyed by its pixel
 * address. Present looks an image up in that map and sends it with XShmPutImage; otherwise it
 * wraps the pixels in a temporary XImage for XPutImage. Each image's clean-up callback detaches
 * and frees its segment, and a mutex guards the map.
 */
#include "renderer/WindowPresenter.h"

// Qt before Xlib: Xlib's macros (Status, None, Bool) break Qt's headers.
#include <QImage>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <map>
#include <mutex>

#include "platform/X11Display.h"

namespace xarender {

namespace {

class X11Presenter;

// One picture buffer in a shared-memory segment the X server has attached.
struct SharedImage {
    // The owner the clean-up reaches back to; the presenter must outlive every shared image it
    // made.
    X11Presenter* presenter = nullptr;
    XShmSegmentInfo segment{};
    XImage* ximage = nullptr;
};

class X11Presenter : public IPresenter {
public:
    explicit X11Presenter(bool useSharedMemory) : m_shm(useSharedMemory) {}

    ~X11Presenter() override
    {
        // Only the graphics context is freed here; each shared image is released by its own
        // clean-up.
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
        // The trap catches X errors, and Sync flushes and reports them, so a missing window is
        // caught here rather than on a later request.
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
        // Shared memory is used only if the caller asked for it and the server offers the
        // extension.
        m_shm = m_shm && XShmQueryExtension(display);
        return true;
    }

    QImage MakeImage(int width, int height) override
    {
        // Falls back to an ordinary image when shared memory is off, the size is not positive, or
        // the shared image could not be made.
        if (m_shm && width > 0 && height > 0) {
            QImage image = MakeSharedImage(width, height);
            if (!image.isNull())
                return image;
        }
        return IPresenter::MakeImage(width, height);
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
        const SharedImage* shared = FindShared(image);
        // An image not made here is wrapped without copying, using its own stride, 32-bit padding
        // and the window's visual.
        XImage* ximage = shared ? shared->ximage
                                : XCreateImage(display, m_visual, m_depth, ZPixmap, 0,
                                               const_cast<char*>(reinterpret_cast<const char*>(image.constBits())),
                                               image.width(), image.height(), 32,
                                               static_cast<int>(image.bytesPerLine()));
        if (!ximage)
            return kErrOutOfVideoMemory;
        platform::X11ErrorTrap trap(display);
        if (shared) {
            XShmPutImage(display, m_window, m_gc, ximage, 0, 0, 0, 0, image.width(), image.height(), False);
        } else {
            XPutImage(display, m_window, m_gc, ximage, 0, 0, 0, 0, image.width(), image.height());
            // The pixels belong to the QImage.
            ximage->data = nullptr;
            XDestroyImage(ximage);
        }
        // The one round trip of a frame: once the server has the picture,
        // grabs and the next frame see it, and a shared buffer may be drawn
        // into again.
        return trap.Sync() == 0 ? kOk : kErrDeviceLost;
    }

    bool UsesSharedMemory() const override { return m_shm; }

private:
    QImage MakeSharedImage(int width, int height)
    {
        Display* display = m_connection.Get();
        auto shared = std::make_unique<SharedImage>();
        shared->presenter = this;
        // No data is given yet; XShmCreateImage only fixes the layout, including bytes_per_line,
        // which sizes the segment.
        XImage* ximage = XShmCreateImage(display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr,
                                         &shared->segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!ximage)
            return {};
        // Any width other than 32 bits per pixel would not match the RGB32 QImage laid over the
        // same memory.
        if (ximage->bits_per_pixel != 32) {
            XDestroyImage(ximage);
            return {};
        }
        const size_t bytes = size_t(ximage->bytes_per_line) * size_t(height);
        // Owner-only permissions, with a size that covers every row at the server's stride.
        shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shared->segment.shmid < 0) {
            XDestroyImage(ximage);
            return {};
        }
        void* address = shmat(shared->segment.shmid, nullptr, 0);
        bool attached = false;
        // shmat signals failure with (void*)-1, not null.
        if (address != reinterpret_cast<void*>(-1)) {
            shared->segment.shmaddr = ximage->data = static_cast<char*>(address);
            shared->segment.readOnly = False;
            platform::X11ErrorTrap trap(display);
            // Counts as attached only if the request succeeded and the server raised no error by
            // the sync.
            attached = XShmAttach(display, &shared->segment) && trap.Sync() == 0;
        }
        // Marked for removal at once: the segment goes when the last of the
        // server and this process lets go of it, even after a crash.
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            // A display on another machine cannot reach our memory: every
            // frame goes through the socket from now on.
            m_shm = false;
            if (address != reinterpret_cast<void*>(-1))
                shmdt(address);
            // Data is cleared so XDestroyImage does not free memory it never allocated.
            ximage->data = nullptr;
            XDestroyImage(ximage);
            return {};
        }
        shared->ximage = ximage;
        // The QImage uses the segment in place at the server's stride and calls ReleaseShared when
        // its last copy goes.
        QImage image(reinterpret_cast<uchar*>(ximage->data), width, height, ximage->bytes_per_line,
                     QImage::Format_RGB32, &X11Presenter::ReleaseShared, shared.get());
        std::lock_guard lock(m_sharedLock);
        // Keyed by the pixel address, which Present and ReleaseShared both use to find the entry.
        m_shared.emplace(image.constBits(), shared.release());
        return image;
    }

    const SharedImage* FindShared(const QImage& image)
    {
        std::lock_guard lock(m_sharedLock);
        const auto found = m_shared.find(image.constBits());
        if (found == m_shared.end())
            return nullptr;
        const XImage* ximage = found->second->ximage;
        // An image over the same address but at another size is sent through XPutImage instead.
        return ximage->width == image.width() && ximage->height == image.height() ? found->second : nullptr;
    }

    // The image's clean-up: the last QImage over the buffer has gone.
    static void ReleaseShared(void* info)
    {
        auto* shared = static_cast<SharedImage*>(info);
        X11Presenter& presenter = *shared->presenter;
        {
            std::lock_guard lock(presenter.m_sharedLock);
            // Erased first, so no later Present can find a buffer that is being freed.
            presenter.m_shared.erase(reinterpret_cast<const uchar*>(shared->ximage->data));
        }
        Display* display = presenter.m_connection.Get();
        {
            platform::X11ErrorTrap trap(display);
            // The server detaches, and the sync waits for that before this process unmaps the
            // memory.
            XShmDetach(display, &shared->segment);
            trap.Sync();
        }
        shmdt(shared->segment.shmaddr);
        shared->ximage->data = nullptr;
        XDestroyImage(shared->ximage);
        delete shared;
    }

    // Guards m_shared, which the clean-up callback changes, as MakeSharedImage does, and
    // FindShared reads.
    std::mutex m_sharedLock;
    std::map<const uchar*, SharedImage*> m_shared;
    // Starts as the caller's wish; Open and a failed attach can turn it off but never on.
    bool m_shm;

    platform::X11Connection m_connection;
    platform::NativeWindow m_window = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    GC m_gc = nullptr;
};

} // namespace

std::unique_ptr<IPresenter> CreateX11Presenter(platform::NativeWindow window, std::string* error,
                                               bool useSharedMemory)
{
    auto presenter = std::make_unique<X11Presenter>(useSharedMemory);
    std::string reason;
    // On failure the reason goes to error when one is given, and no presenter is returned.
    if (!presenter->Open(window, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return presenter;
}

} // namespace xarender
