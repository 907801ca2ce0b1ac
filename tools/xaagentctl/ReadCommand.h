#pragma once
#include <string>
#include <vector>

// xaagentctl read --kind 4 --address H --port P --user U [--password W] --session N --step C[,C...]
//                 [--id X] [--ids a,b] [--text-a A --text-b B --session-key K]
int RunRead(const std::vector<std::string>& args);
