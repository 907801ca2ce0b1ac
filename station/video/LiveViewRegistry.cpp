#include "station/video/LiveViewRegistry.h"

#include <mutex>

namespace {

std::mutex g_readerLock;
RegistryDwordReader g_reader;

} // namespace

void SetLiveViewRegistryReader(RegistryDwordReader reader)
{
    std::lock_guard lock(g_readerLock);
    g_reader = std::move(reader);
}

LiveViewDisplayFlags ReadLiveViewDisplayFlags()
{
    RegistryDwordReader reader;
    {
        std::lock_guard lock(g_readerLock);
        reader = g_reader;
    }
    LiveViewDisplayFlags flags;
    if (!reader) {
        flags.useOpenGL = true;
        return flags;
    }
    uint32_t value = 0;
    flags.useOpenGL = reader("UseOpenGL", value) && value == 1;
    value = 0;
    flags.drawOpenGLMark = reader("DrawOpenGLMark", value) ? value == 1 : flags.useOpenGL;
    return flags;
}
