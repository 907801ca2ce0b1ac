#pragma once
// The program's registry values the decoders read. The station's settings
// store installs its reader at start-up; without a reader (and for a value
// that is missing or not a DWORD) the decoders keep their defaults.
#include <cstdint>
#include <functional>
#include <string>

// True with the value when `name` exists as a DWORD under the program's key.
using RegistryDwordReader = std::function<bool(const std::string& name, uint32_t& value)>;

void SetDecoderRegistryReader(RegistryDwordReader reader);

// "DontDecodeVideo" is exactly 1.
bool IsVideoDecodingSwitchedOff();
