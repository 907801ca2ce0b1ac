#pragma once
// The program's registry values the live view reads when it creates its
// screens: "UseOpenGL" (draw with OpenGL rather than the renderer library)
// and "DrawOpenGLMark" (a diagnostic cross over the OpenGL output). The
// station's settings store installs its reader at start-up.
#include "common/RegistryDwordReader.h"

struct LiveViewDisplayFlags {
    bool useOpenGL = false;
    bool drawOpenGLMark = false;
};

void SetLiveViewRegistryReader(RegistryDwordReader reader);

// With a reader: "UseOpenGL" is on when it is a DWORD equal to 1;
// "DrawOpenGLMark" likewise, and when it is missing it follows "UseOpenGL".
// Without a reader the station draws with OpenGL and without the mark: the
// renderer library's software device is the slower output on Linux.
LiveViewDisplayFlags ReadLiveViewDisplayFlags();
