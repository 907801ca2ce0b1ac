#pragma once
// xaagentctl cache: reads and writes the management agents' setting cache of
// one server login (<folder>/<user>.ini, values sealed under the folder's
// key file).
#include <string>
#include <vector>

// Exit status: 0 done, 1 no such file or entry, or the file did not take the
// entry put, 64 usage.
int RunCache(const std::vector<std::string>& args);
