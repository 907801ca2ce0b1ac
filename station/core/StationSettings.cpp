/*
 * Keeps the reader in one file-wide slot; ReadStationSetting hands each lookup to that slot.
 */
#include "station/core/StationSettings.h"

namespace {

RegistryReaderSlot g_reader;

} // namespace

void SetStationSettingsReader(RegistryDwordReader reader)
{
    g_reader.Set(std::move(reader));
}

bool ReadStationSetting(const std::string& name, uint32_t& value)
{
    return g_reader.Read(name, value);
}
