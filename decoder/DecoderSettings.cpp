/*
 * Holds the registry reader installed for the decoders and reads the video switch through it.
 */
#include "decoder/DecoderSettings.h"

namespace {

RegistryReaderSlot g_reader;

} // namespace

void SetDecoderRegistryReader(RegistryDwordReader reader)
{
    g_reader.Set(std::move(reader));
}

bool IsVideoDecodingSwitchedOff()
{
    uint32_t value = 0;
    return g_reader.Read("DontDecodeVideo", value) && value == 1;
}
