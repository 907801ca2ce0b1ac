/*
 * Keeps the installed registry reader in a slot. The switch-off query reads through it and answers
 * false without a reader.
 */
#include "station/video/DecoderSettings.h"

namespace {

RegistryReaderSlot g_reader;

} // namespace

void SetDecoderRegistryReader(RegistryDwordReader reader)
{
    g_reader.Set(std::move(reader));
}

bool IsVideoDecodingSwitchedOff()
{
    const RegistryDwordReader reader = g_reader.Get();
    uint32_t value = 0;
    return reader && reader("DontDecodeVideo", value) && value == 1;
}
