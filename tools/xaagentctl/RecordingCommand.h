#pragma once
// xaagentctl recording: one operation of a connected recording-server agent
// of the chosen variant, called by its name with its arguments in order;
// every signal the agent emits meanwhile is printed as one line on standard
// error (the name, then the arguments; dates ISO, texts and records as JSON).
#include <string>
#include <vector>

// Exit status: 0 the operation ran (its outcome is in the signals and the
// result line), 2 the agent did not get through it within a minute, 64
// usage.
int RunRecording(const std::vector<std::string>& args);
