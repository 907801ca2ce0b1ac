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
// Puts XAAGENTCTL_PASSWORD in as --password when the option is not given;
// false when neither is there.
bool TakePassword(std::map<std::string, std::string>& options);

// A whole decimal number from `low` to `high`; false (value unchanged)
// otherwise.
bool ReadNumber(const std::string& text, int low, int high, int& value);

// "a,b,c": decimal numbers, each fitting `max`; false for an empty list, an
// empty item or anything else.
bool ReadNumberList(const std::string& text, unsigned long long max, std::vector<unsigned long long>& out);

// The login a command reaches a management server with: --address, --port,
// --user, the password (PasswordOption) and --session.
struct SServerLoginOptions {
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
    unsigned session = 0;
};
bool ReadServerLogin(std::map<std::string, std::string>& options, SServerLoginOptions& login, std::string& problem);
