#pragma once
#include <string>
#include <vector>

// xaagentctl steps --list post-login|background|event:ID --address H --port P --user U [--password W]
//                  [--session N] [--server ID] [--ids a,b] [--texts t1,t2]
int RunSteps(const std::vector<std::string>& args);
