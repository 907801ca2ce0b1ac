#pragma once
// The program's registry values the decoders read. The station's settings
// store installs its reader at start-up; without a reader (and for a value
// that is missing or not a DWORD) the decoders keep their defaults.
#include "common/RegistryDwordReader.h"

void SetDecoderRegistryReader(RegistryDwordReader reader);

// "DontDecodeVideo" is exactly 1.
bool IsVideoDecodingSwitchedOff();
