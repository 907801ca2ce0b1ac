#pragma once
// The server side of the stream scrambling, for the fake recording server and
// the tests: the inverse of every block transform of the station's
// unscrambler, written out on its own from the transforms' description (a
// table shared by both sides would hide a mistake made in it).
#include <cstdint>
#include <string>

namespace xatest {

// A scrambled payload: a zero uint32, then every 8-byte block of `plain`
// scrambled by transform n modulo 16 and followed by that transform's filler
// bytes (taken from `fillerSeed`, so runs repeat), then the tail as it is.
std::string ScrambleStreamPayload(const std::string& plain, uint32_t fillerSeed = 1);

// One block through the inverse of transform `index`.
void ScrambleBlock(int index, const uint8_t plain[8], uint8_t scrambled[8]);
int ScrambleFillerBytes(int index);

} // namespace xatest
