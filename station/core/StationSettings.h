#pragma once
// The program's registry values that the station core reads itself
// (DisableDumpRestart, EnableDumpTest, the memory limits). Start-up installs
// the settings store's reader before it installs the crash handler; without
// a reader every value counts as missing and the defaults hold.
#include <cstdint>
#include <string>

#include "common/RegistryDwordReader.h"

void SetStationSettingsReader(RegistryDwordReader reader);

// True with the value when the reader has `name` as a DWORD.
bool ReadStationSetting(const std::string& name, uint32_t& value);
