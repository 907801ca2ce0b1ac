#pragma once
// The stream unscrambler. A version-2 server may scramble a media payload
// (frame headers of 36 and 60 bytes) when the client offers it in SETUP
// ("SupportStreamEncryptType"). A scrambled payload is a 32-bit zero, then
// 8-byte blocks, each followed by 0 to 3 filler bytes, then a tail of fewer
// than 8 bytes. Block n is turned back by transform n modulo 16 of the
// scramble table; the transform also says how many filler bytes follow it.
#include <cstddef>
#include <cstdint>

#include "xasp/XaShuffleBuffer.h"

inline constexpr int kXaspScrambleTransforms = 16;
inline constexpr size_t kXaspScrambleBlock = 8;

// On true `output` holds the plain payload (its size is the plain length); on
// false the payload is unusable: a prefix other than 0, an input shorter than
// the prefix, filler missing behind a block, or no room for the output.
bool UnshuffleStreamPayload(const uint8_t* input, size_t length, CXaShuffleBuffer& output);

// One block through transform `index` (0..15) of the table.
void UnshuffleBlock(int index, const uint8_t in[kXaspScrambleBlock], uint8_t out[kXaspScrambleBlock]);
// Filler bytes that follow a block of transform `index`.
int UnshuffleFillerBytes(int index);
