#pragma once
#include <string>
#include <vector>

// xaagentctl camera-live [options]; the exit status.
int RunCameraLive(const std::vector<std::string>& args);
