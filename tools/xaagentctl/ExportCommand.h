#pragma once
// xaagentctl export: one camera's recorded range written to a file through
// the export controller and the streaming engine.
#include <string>
#include <vector>

// Exit status: 0 every job ended well, 1 a job failed, 2 no end within ten
// minutes, 64 usage.
int RunExport(const std::vector<std::string>& args);
