#pragma once
#include <string>
#include <vector>

// xaagentctl write --what matrices|users|groups|commit [--op add|modify|remove|order|mapping] --input FILE.json
//                  --address H --port P --user U [--password W] [--session N]
int RunWrite(const std::vector<std::string>& args);
