#pragma once
// Puts the software device's finished picture into an X11 window. The
// presenter keeps its own connection to the display, so the render thread
// never shares a Display with the window's owner.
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
    // `image` is QImage::Format_RGB32.
    virtual DeviceResult Present(const QImage& image) = 0;
};

// Null with the reason in `error` when there is no display, the window does
// not exist, or its visual is not 24/32-bit true colour.
std::unique_ptr<IPresenter> CreateX11Presenter(platform::NativeWindow window, std::string* error);

} // namespace xarender
