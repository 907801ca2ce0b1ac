#pragma once
#include <string>
#include <vector>

// xaagentctl local --folder DIR [--name N]; the exit status.
int RunLocal(const std::vector<std::string>& args);
