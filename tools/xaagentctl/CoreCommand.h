#pragma once
#include <string>
#include <vector>

// xaagentctl core [--library PATH]
int RunCore(const std::vector<std::string>& args);
// xaagentctl login --core --server H:P [--server H:P ...] --user U [--password W] [--type T]
//                  [--logout H:P@SECONDS] [--relogin H:P@SECONDS] [--seconds N] [--library PATH]
int RunCoreLogin(const std::vector<std::string>& args);
