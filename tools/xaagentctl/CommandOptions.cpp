/*
 * Turns a subcommand's words into checked values. ReadOptions first splits the words into a map
 * from name to value, and the readers then turn single entries into numbers, number lists or a
 * login. Every reader reports failure by returning false, and those that take `problem` leave the
 * reason there. PasswordOption and TakePassword both fall back to the XAAGENTCTL_PASSWORD
 * environment variable when --password is absent.
 */
#include "CommandOptions.h"

#include <cstdlib>
#include <exception>
#include <sstream>

bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                 std::map<std::string, std::string>& options, std::string& problem)
{
    // Words are taken in pairs, so args[i] must be a name and args[i + 1] its value; for example
    // {"--port", "80", "--user"} fails at i = 2 with "--user needs a value".
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        bool known = false;
        for (const std::string& option : allowed)
            known = known || option == name;
        if (!known) {
            problem = "unknown option " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            problem = name + " needs a value";
            return false;
        }
        // emplace never overwrites, so a false `.second` means the name came earlier; "--port 1
        // --port 2" fails here.
        if (!options.emplace(name, args[i + 1]).second) {
            problem = name + " given twice";
            return false;
        }
    }
    return true;
}

bool ReadUnsigned(const std::string& text, unsigned long long max, unsigned long long& value)
{
    // The digits-only test refuses signs and spaces that stoull would accept. Twenty digits is the
    // length of the largest unsigned 64-bit value, so longer text is refused before parsing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 20)
        return false;
    // Twenty digits above 18446744073709551615 still pass the length test; stoull throws
    // out_of_range for them, and that becomes false here.
    try {
        value = std::stoull(text);
    } catch (const std::exception&) {
        return false;
    }
    // `value` has already been written when this test fails.
    return value <= max;
}

std::string PasswordOption(const std::map<std::string, std::string>& options)
{
    const auto it = options.find("--password");
    if (it != options.end())
        return it->second;
    const char* fromEnvironment = std::getenv("XAAGENTCTL_PASSWORD");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

bool TakePassword(std::map<std::string, std::string>& options)
{
    if (options.count("--password") != 0)
        return true;
    const char* fromEnvironment = std::getenv("XAAGENTCTL_PASSWORD");
    if (fromEnvironment == nullptr)
        return false;
    options["--password"] = fromEnvironment;
    return true;
}

bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    // strtol skips leading blanks and takes a sign, so " -3" parses as -3; only trailing
    // characters are caught by the *end test.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The empty test is needed because strtol reads "" as 0 with `end` at the start, which would
    // otherwise pass as the number 0.
    if (text.empty() || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ReadNumberList(const std::string& text, unsigned long long max, std::vector<unsigned long long>& out)
{
    std::stringstream stream(text);
    std::string item;
    // getline splits at commas, so an empty item such as the middle of "1,,2" fails ReadUnsigned.
    // A trailing comma yields no empty last item, which is why the line below checks text.back().
    while (std::getline(stream, item, ',')) {
        unsigned long long value = 0;
        if (!ReadUnsigned(item, max, value))
            return false;
        out.push_back(value);
    }
    // `out` is appended to and never cleared; "1,2," pushes 1 and 2 and still returns false.
    return !out.empty() && text.back() != ',';
}

bool ReadServerLogin(std::map<std::string, std::string>& options, SServerLoginOptions& login, std::string& problem)
{
    unsigned long long port = 0;
    unsigned long long session = 0;
    // Only the first failing check sets `problem`. The test below reads `problem` instead of a
    // flag, so it must be empty on entry. operator[] also adds empty entries to `options` for an
    // absent --address or --user.
    if (options["--address"].empty())
        problem = "--address is needed";
    else if (!options.count("--port") || !ReadUnsigned(options["--port"], 65535, port) || port == 0)
        problem = "--port needs a number 1 to 65535";
    else if (options["--user"].empty())
        problem = "--user is needed";
    else if (options.count("--session") && !ReadUnsigned(options["--session"], 0xFFFFFFFFull, session))
        problem = "--session needs a number 0 to 4294967295";
    if (!problem.empty())
        return false;
    login.address = options["--address"];
    login.port = static_cast<int>(port);
    login.user = options["--user"];
    login.password = PasswordOption(options);
    // Without --session, the session stays 0.
    login.session = static_cast<unsigned>(session);
    return true;
}
