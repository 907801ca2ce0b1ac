#include "station/video/LiveViewRegistry.h"

namespace {

RegistryReaderSlot g_reader;

} // namespace

void SetLiveViewRegistryReader(RegistryDwordReader reader)
{
    g_reader.Set(std::move(reader));
}

LiveViewDisplayFlags ReadLiveViewDisplayFlags()
{
    const RegistryDwordReader reader = g_reader.Get();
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
