// The two entry points of libXaRenderer.so.
#include "renderer/XaRenderer.h"

#include <new>

#include "renderer/D3DRenderer.h"
#include "renderer/UDP3DDrawHelper.h"

extern "C" {

// Nothrow new makes a failed allocation come back as null, as the header promises, rather than as
// an exception crossing the C interface.
XA_RENDERER_EXPORT IXaRenderer* CreateRenderer()
{
    return new (std::nothrow) CD3DRenderer();
}

XA_RENDERER_EXPORT void ReleaseRenderer(IXaRenderer** renderer)
{
    // A null handle or an already released renderer is ignored, so calling this twice on the same
    // pointer does nothing the second time.
    if (!renderer || !*renderer)
        return;
    delete *renderer;
    *renderer = nullptr;
}

XA_RENDERER_EXPORT IUDP3DDrawHelper* CreateUDP3DDrawHelper()
{
    return new (std::nothrow) CUDP3DDrawHelper();
}

XA_RENDERER_EXPORT void ReleaseUDP3DDrawHelper(IUDP3DDrawHelper** drawer)
{
    if (!drawer || !*drawer)
        return;
    delete static_cast<CUDP3DDrawHelper*>(*drawer);
    *drawer = nullptr;
}

} // extern "C"
