#pragma once
#include <string>
#include <vector>

// xaagentctl confirm --lan H:P --wan H:P --user U [--password W] [--session N --server ID] [--seconds N]
int RunConfirm(const std::vector<std::string>& args);
