#pragma once
#include <map>
#include <string>
#include <vector>

// "--name value" pairs; false when an option lacks its value, is not
// allowed, or comes twice.
bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                 std::map<std::string, std::string>& options, std::string& problem);

// A decimal number 0 to `max`, digits only; false for anything else.
bool ReadUnsigned(const std::string& text, unsigned long long max, unsigned long long& value);

// --password, or XAAGENTCTL_PASSWORD when the option is not given (so that
// the secret need not show in the process list).
std::string PasswordOption(const std::map<std::string, std::string>& options);

// A whole decimal number from `low` to `high`; false (value unchanged)
// otherwise.
bool ReadNumber(const std::string& text, int low, int high, int& value);
