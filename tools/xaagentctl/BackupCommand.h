#pragma once
// xaagentctl backup: one camera's recorded files fetched into a folder
// through the backup controller and the streaming engine.
#include <string>
#include <vector>

// Exit status: 0 every piece was fetched, 1 a piece failed or none held
// data, 2 no end within ten minutes, 64 usage.
int RunBackup(const std::vector<std::string>& args);
