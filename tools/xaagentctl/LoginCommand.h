#pragma once
#include <string>
#include <vector>

// xaagentctl login --address H --port P --user U --password W [--type T] [--engine-script F] [--bg] [--seconds N]
int RunLogin(const std::vector<std::string>& args);
