#pragma once
// Puts the software device's finished picture into an X11 window. The
// presenter keeps its own connection to the display, so the render thread
// never shares a Display with the window's owner.
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/NativeWindow.h"
#include "renderer/RenderDevice.h"

namespace xarender {

class IPresenter {
public:
    virtual ~IPresenter() = default;
    // The window's client size now; false when the window is gone.
    virtual bool ClientSize(uint32_t* width, uint32_t* height) = 0;
    // A picture buffer (QImage::Format_RGB32) that Present puts into the
    // window the cheapest way the display allows: memory shared with the X
    // server where it offers that. The buffer must not outlive the presenter.
    virtual QImage MakeImage(int width, int height) { return QImage(width, height, QImage::Format_RGB32); }
    // `image` is QImage::Format_RGB32; any image works, one from MakeImage
    // is the fastest.
    virtual DeviceResult Present(const QImage& image) = 0;
    // True while MakeImage hands out buffers shared with the display.
    virtual bool UsesSharedMemory() const { return false; }
};

// Null with the reason in `error` when there is no display, the window does
// not exist, or its visual is not 24/32-bit true colour. With
// useSharedMemory, MakeImage hands out MIT-SHM buffers when the display
// offers the extension and can attach our memory (a local server); otherwise
// every frame goes through the socket with XPutImage.
std::unique_ptr<IPresenter> CreateX11Presenter(platform::NativeWindow window, std::string* error,
                                               bool useSharedMemory = true);

} // namespace xarender
