#pragma once
// Exports of the renderer library libXaRenderer.so. The caller owns every
// renderer it creates and hands it back to ReleaseRenderer.
#include "renderer/IGraphicsPainter.h"
#include "renderer/IUDP3DDrawHelper.h"
#include "renderer/IXaRenderer.h"

#define XA_RENDERER_EXPORT __attribute__((visibility("default")))

extern "C" {
// A new renderer, not yet bound to a window (null when memory runs out).
XA_RENDERER_EXPORT IXaRenderer* CreateRenderer();
// Destroys the renderer and sets the pointer to null.
XA_RENDERER_EXPORT void ReleaseRenderer(IXaRenderer** renderer);
// A new 3D calibration drawer (null when memory runs out).
XA_RENDERER_EXPORT IUDP3DDrawHelper* CreateUDP3DDrawHelper();
// Destroys the drawer and sets the pointer to null.
XA_RENDERER_EXPORT void ReleaseUDP3DDrawHelper(IUDP3DDrawHelper** drawer);
}
