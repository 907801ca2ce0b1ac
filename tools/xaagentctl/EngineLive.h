#pragma once
#include <string>
#include <vector>

// xaagentctl engine-live [options]; the exit status.
int RunEngineLive(const std::vector<std::string>& args);
