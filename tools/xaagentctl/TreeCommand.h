#pragma once
#include <string>
#include <vector>

// xaagentctl tree --kind K --servers S.json --devices D.json
// [--then S2.json D2.json]; the exit status.
int RunTree(const std::vector<std::string>& args);
