/*
 * Turns the argument list into StationSwitches in one pass, and turns the chosen instance back
 * into the arguments a restart passes on.
 */
#include "station/core/StationSwitches.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A decimal number at the start of `text` after optional blanks, as the
// Windows station read it; trailing characters are ignored.
bool ReadLeadingNumber(const std::string& text, int& number)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtol skips leading blanks and takes a sign, so " 2" and "-1" are read and "3x" gives 3;
    // the range test matters where long is wider than int.
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    number = static_cast<int>(value);
    return true;
}

} // namespace

StationSwitches ParseStationSwitches(const std::vector<std::string>& arguments)
{
    StationSwitches switches;
    const size_t count = arguments.size();
    for (size_t i = 1; i < count; ++i) {
        const std::string& argument = arguments[i];
        const bool hasNext = i + 1 < count;
        if (argument == kSwitchRestart) {
            switches.restart = true;
        } else if (argument == kSwitchRestartAfterDump) {
            switches.restartAfterDump = true;
        } else if (argument == kSwitchRestartAfterMemoryOverrun) {
            switches.restartAfterMemoryOverrun = true;
        } else if (argument == kSwitchMonitor && !switches.monitorGiven) {
            switches.monitorGiven = true;
            if (hasNext && ReadLeadingNumber(arguments[i + 1], switches.monitor)) {
                switches.hasMonitor = true;
                ++i;
            }
        } else if (argument == kSwitchInstance && !switches.hasInstance && hasNext) {
            switches.hasInstance = true;
            switches.instance = arguments[++i];
        } else if (argument == kSwitchCrashMessage && i + 2 < count) {
            switches.crashMessage = true;
            switches.crashCaption = arguments[i + 1];
            switches.crashText = arguments[i + 2];
            i += 2;
        }
    }
    // So "-monitor x -instance A" selects neither a monitor nor an instance.
    if (switches.monitorGiven) {
        switches.hasInstance = false;
        switches.instance.clear();
    }
    return switches;
}

StationSwitches ParseStationSwitches(int argc, const char* const argv[])
{
    std::vector<std::string> arguments;
    // Stops at argc or at the first null pointer, whichever comes first.
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
    return ParseStationSwitches(arguments);
}

std::vector<std::string> InstanceSwitchArguments(int monitorSwitch, const std::string& instanceName)
{
    if (monitorSwitch >= 0)
        return {kSwitchMonitor, std::to_string(monitorSwitch)};
    if (!instanceName.empty())
        return {kSwitchInstance, instanceName};
    return {};
}

std::vector<std::string> InstanceSwitchArguments(const StationSwitches& switches)
{
    if (switches.hasMonitor)
        return {kSwitchMonitor, std::to_string(switches.monitor)};
    // The instance was already cleared when "-monitor" came without a number, so such a start
    // gives no switches.
    return InstanceSwitchArguments(-1, switches.instance);
}
