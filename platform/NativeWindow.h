#pragma once
// The window handle the station's outputs draw into: an X11 window id (XID)
// on the station's display, where Windows had an HWND. 0 means no window.
namespace platform {

using NativeWindow = unsigned long;

} // namespace platform
