#pragma once
#include <string>
#include <vector>

// xaagentctl multisite --server H:P --user U [--password W] [--second-password W] [--root DIR] [--sub NAME]
//                      [--seconds N] [--library PATH]
int RunMultisite(const std::vector<std::string>& args);
