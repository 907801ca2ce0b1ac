/*
 * Builds the autostart entry of a station instance from its own command line: the arguments come
 * from /proc/self/cmdline with the program's full path first, recovery switches are dropped,
 * "-instance" and the name are added when needed, and the platform writes or removes the entry
 * under the instance's value name.
 */
#include "station/core/StartWithSystem.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/AutostartEntry.h"
#include "platform/ModulePath.h"
#include "station/core/StationSwitches.h"

namespace {

constexpr const char* kValueName = "QVT Zadaza";

std::string InstanceValueName(const std::string& instanceName)
{
    return std::string(kValueName) + " - " + instanceName;
}

bool IsRecoverySwitch(const std::string& argument)
{
    return argument == kSwitchRestart || argument == kSwitchRestartAfterDump ||
           argument == kSwitchRestartAfterMemoryOverrun;
}

// The command line that starts this instance: the one given without the
// switches of a restart by the crash handler or the memory watchdog (a login
// start is no recovery), and the instance's name after "-instance" unless the
// line names one already.
std::vector<std::string> InstanceCommandLine(const std::string& instanceName, std::vector<std::string> commandLine)
{
    // Every occurrence goes, so {prog, --Restart, --RsDump, -monitor, 2} with the name "M2"
    // becomes {prog, -monitor, 2, -instance, M2}.
    std::erase_if(commandLine, IsRecoverySwitch);
    if (!instanceName.empty() &&
        std::find(commandLine.begin(), commandLine.end(), kSwitchInstance) == commandLine.end()) {
        commandLine.push_back(kSwitchInstance);
        commandLine.push_back(instanceName);
    }
    return commandLine;
}

bool SetEntry(const std::string& valueName, bool on, const std::vector<std::string>& commandLine)
{
    if (!on)
        return platform::RemoveAutostartEntry(valueName);
    return platform::WriteAutostartEntry(valueName, commandLine);
}

} // namespace

std::vector<std::string> CurrentCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < raw.size()) {
        // Each argument ends in a NUL, the last one too, so no empty argument is added at the end,
        // while an empty one inside, such as an empty instance name, is kept.
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    // The program by its full path, whatever folder it was started from.
    const std::string program = platform::ProgramFilePath();
    // An unreadable cmdline file leaves only the program; an empty program path keeps the first
    // argument as it was read.
    if (arguments.empty())
        arguments.push_back(program);
    else if (!program.empty())
        arguments.front() = program;
    return arguments;
}

bool SetStartWithWindows(const std::string& instanceName, bool on)
{
    return SetStartWithWindows(instanceName, on, CurrentCommandLine());
}

bool SetStartWithWindows(const std::string& instanceName, bool on, const std::vector<std::string>& commandLine)
{
    // The plain instance uses the bare value name, and with an empty name no "-instance" is added
    // to its command line.
    const std::string valueName = instanceName.empty() ? kValueName : InstanceValueName(instanceName);
    return SetEntry(valueName, on, InstanceCommandLine(instanceName, commandLine));
}

bool SetInstanceStartWithWindows(const std::string& instanceName, bool on)
{
    return SetInstanceStartWithWindows(instanceName, on, CurrentCommandLine());
}

bool SetInstanceStartWithWindows(const std::string& instanceName, bool on,
                                 const std::vector<std::string>& commandLine)
{
    // Reports success without touching any entry, so the plain entry changes only through
    // SetStartWithWindows.
    if (instanceName.empty())
        return true;
    return SetEntry(InstanceValueName(instanceName), on, InstanceCommandLine(instanceName, commandLine));
}
