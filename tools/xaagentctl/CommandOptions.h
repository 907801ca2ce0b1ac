#pragma once
#include <map>
#include <string>
#include <vector>

// "--name value" pairs; false when an option lacks its value, is not
// allowed, or comes twice.
bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                 std::map<std::string, std::string>& options, std::string& problem);

// A whole decimal number from `low` to `high`; false (value unchanged)
// otherwise.
bool ReadNumber(const std::string& text, int low, int high, int& value);
