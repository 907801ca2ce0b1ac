#include "station/video/LiveViewRegistry.h"

#include <atomic>

namespace {

RegistryReaderSlot g_reader;
// Whether the settings store gave a reader at all: without one the station
// keeps its Linux defaults rather than reading every value as missing.
std::atomic<bool> g_readerInstalled{false};

} // namespace

void SetLiveViewRegistryReader(RegistryDwordReader reader)
{
    g_readerInstalled = static_cast<bool>(reader);
    g_reader.Set(std::move(reader));
}

LiveViewDisplayFlags ReadLiveViewDisplayFlags()
{
    LiveViewDisplayFlags flags;
    if (!g_readerInstalled) {
        flags.useOpenGL = true;
        return flags;
    }
    uint32_t value = 0;
    flags.useOpenGL = g_reader.Read("UseOpenGL", value) && value == 1;
    value = 0;
    flags.drawOpenGLMark = g_reader.Read("DrawOpenGLMark", value) ? value == 1 : flags.useOpenGL;
    return flags;
}
