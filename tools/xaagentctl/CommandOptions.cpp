#include "CommandOptions.h"

#include <cstdlib>

bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                 std::map<std::string, std::string>& options, std::string& problem)
{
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
        if (!options.emplace(name, args[i + 1]).second) {
            problem = name + " given twice";
            return false;
        }
    }
    return true;
}

bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}
