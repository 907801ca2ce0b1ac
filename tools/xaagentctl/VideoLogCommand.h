#pragma once
#include <string>
#include <vector>

// xaagentctl video-logs --server S --device D --from ISO --to ISO
// [--host H --port P]; the exit status.
int RunVideoLogs(const std::vector<std::string>& args);
