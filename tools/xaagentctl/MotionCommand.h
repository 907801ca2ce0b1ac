#pragma once
#include <string>
#include <vector>

// xaagentctl motion --clip F --from ISO --to ISO [--mask M] [--sensitivity L]
// [--duration L]; the exit status.
int RunMotion(const std::vector<std::string>& args);
