#pragma once
// xaagentctl audio-encode --encoder N: talk audio (PCM s16le, 8 kHz, mono)
// from standard input, encoded with the agent's audio encoder N (0 G.711
// mu-law, 1 G.711 A-law, 2 G.726 16 kbit/s), to standard output.
#include <string>
#include <vector>

// Exit status: 0 done, 1 the encoder refused or failed (the reason on
// standard error), 64 usage.
int RunAudioEncode(const std::vector<std::string>& args);
