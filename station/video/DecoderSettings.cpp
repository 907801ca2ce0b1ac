#include "station/video/DecoderSettings.h"

#include <mutex>

namespace {

std::mutex g_readerLock;
RegistryDwordReader g_reader;

} // namespace

void SetDecoderRegistryReader(RegistryDwordReader reader)
{
    std::lock_guard lock(g_readerLock);
    g_reader = std::move(reader);
}

bool IsVideoDecodingSwitchedOff()
{
    std::lock_guard lock(g_readerLock);
    uint32_t value = 0;
    return g_reader && g_reader("DontDecodeVideo", value) && value == 1;
}
