#pragma once
// The station's command-line switches. Linux passes the arguments as a
// list, so a switch is one argument and its value the next one: the shell
// has already removed the quotes around an instance name.
//
//   -monitor <n>                  the per-monitor instance of monitor n
//   -instance <name>              the named instance (the name may be empty)
//   --Restart                     started again by the station itself, with
//   --RsDump                        ... after a crash (countdown dialog first)
//   --RsVirtaulMemoryOverruns       ... after the memory watchdog's hard limit
//   --CrashMessage <caption> <text>  shows a crashed station's message and ends
#include <string>
#include <vector>

inline constexpr const char* kSwitchMonitor = "-monitor";
inline constexpr const char* kSwitchInstance = "-instance";
inline constexpr const char* kSwitchRestart = "--Restart";
inline constexpr const char* kSwitchRestartAfterDump = "--RsDump";
inline constexpr const char* kSwitchRestartAfterMemoryOverrun = "--RsVirtaulMemoryOverruns";
inline constexpr const char* kSwitchCrashMessage = "--CrashMessage";

struct StationSwitches {
    bool restart = false;
    bool restartAfterDump = false;
    bool restartAfterMemoryOverrun = false;

    // "-monitor" was given; `hasMonitor` only when a number followed it.
    bool monitorGiven = false;
    bool hasMonitor = false;
    int monitor = 0;
    bool hasInstance = false;
    std::string instance;

    bool crashMessage = false;
    std::string crashCaption;
    std::string crashText;

    // The countdown dialog runs only when both restart switches are there.
    bool ShowsRestartCountdown() const { return restart && restartAfterDump; }
};

// argv[0] is the program and is skipped. "-monitor" takes a decimal number
// (leading blanks allowed) from the next argument; without one it selects
// nothing, and "-instance" is then not looked at either, since "-monitor"
// decides whenever it is there.
StationSwitches ParseStationSwitches(int argc, const char* const argv[]);
StationSwitches ParseStationSwitches(const std::vector<std::string>& arguments);

// The switches that start the station again as the same instance: "-monitor"
// n for a monitor switch of 0 or more, else "-instance" and the name when it
// is not empty, else none. Never an empty instance name: that would load an
// empty configuration that allows every client.
std::vector<std::string> InstanceSwitchArguments(int monitorSwitch, const std::string& instanceName);

// The same from the switches the station was started with, before the
// configuration has chosen its instance.
std::vector<std::string> InstanceSwitchArguments(const StationSwitches& switches);
