// The two entry points of libXaRenderer.so.
#include "renderer/XaRenderer.h"

#include <new>

#include "renderer/D3DRenderer.h"

extern "C" {

XA_RENDERER_EXPORT IXaRenderer* CreateRenderer()
{
    return new (std::nothrow) CD3DRenderer();
}

XA_RENDERER_EXPORT void ReleaseRenderer(IXaRenderer** renderer)
{
    if (!renderer || !*renderer)
        return;
    delete *renderer;
    *renderer = nullptr;
}

} // extern "C"
