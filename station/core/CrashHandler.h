#pragma once
// Crash dump and automatic restart. A video wall must come back by itself:
// when any thread of the station crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT), the handler writes a text crash report as the dump file
// "<data folder>/dump/<name>.dmp" and starts the station again with
// "--Restart" "--RsDump" and the instance switches it runs with; the new
// copy shows a 30-second countdown first. With the setting
// DisableDumpRestart the station is not started again and the dump's result
// is shown in a message box instead.
//
// The countdown is what keeps a station that crashes on every start from
// restarting without end, so a copy started with "--Restart" "--RsDump"
// does not restart itself until its countdown has ended: a crash before
// that writes its dump and ends. A copy that shows a crash message
// ("--CrashMessage") never restarts nor shows another message.
//
// Everything the handler needs is prepared here at install time; the
// handler itself uses async-signal-safe calls only. The report is written
// by a forked child, so a crashed stack that breaks the unwinder, or a
// loader lock held by another thread, costs the report but never the
// restart.
//
// Dump name: "<application>_<program version>_<XaIPCamX version>_
// <yyyymmddhhmmss>.<mmm>" in local time, each version the FileVersion of
// the file's version resource with blanks removed and commas turned into
// periods ("Tilewall_2.0.0.35_1.3.1.0_20240315093012.045"); a missing
// libXaIPCamX.so beside the program leaves its part empty. When the data
// folder's dump folder cannot be written, the dump goes to
// "$XDG_DATA_HOME/<appDataType>/dump" (XDG_DATA_HOME defaults to
// ~/.local/share; appDataType is "XAVO" unless the product settings say
// otherwise).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CrashSignals.h"
#include "platform/DateTimeFields.h"
#include "station/core/StationSwitches.h"

inline constexpr const char* kCrashApplicationName = "Tilewall";
inline constexpr const char* kCrashFirstText = "System encountered a problem and needed to close.";
inline constexpr const char* kDisableDumpRestartValue = "DisableDumpRestart";
inline constexpr const char* kEnableDumpTestValue = "EnableDumpTest";

struct CrashHandlerOptions {
    std::string applicationName = kCrashApplicationName;
    // Attempts to start the successor after a crash, and the pause after
    // each failed one (about five minutes in all).
    int restartAttempts = 101;
    uint32_t restartWaitMs = 3000;
    // The folder of the report-writing child gets to finish its report.
    uint32_t reportTimeoutMs = 10000;
};

// Start-up calls this first, with the switches it was started with: it
// installs the handler for the whole process, reads DisableDumpRestart and
// EnableDumpTest through the station settings reader
// (SetStationSettingsReader, installed before), and makes the successor's
// command line from the instance switches. With "--Restart" "--RsDump" or
// "--CrashMessage" the restart is held (EndCrashRestartHold). True when the
// crash signals are caught.
bool InstallCrashHandler(const StationSwitches& switches, const CrashHandlerOptions& options = {});

// The restart countdown ended with Skip or by running out: from now on a
// crash restarts the station again (or shows its message).
void EndCrashRestartHold();

// Once start-up has chosen the instance (by switch or in the instance
// dialog): a crash restarts the station with "-monitor" n for a monitor
// switch of 0 or more, else with "-instance" and the name when it is not
// empty, else without either.
void SetCrashRestartInstance(int monitorSwitch, const std::string& instanceName);

// The operator ended the station (power button, exit message): a crash on
// the way out still writes its dump but neither restarts nor shows a message.
void SetUserExitFlag();

// DisableDumpRestart and EnableDumpTest, read again through the settings
// reader (InstallCrashHandler reads them once).
void ReadRestartSettings();
bool IsDumpRestartEnabled();
// The settings dialog shows its "Let Me Dump" button only then.
bool IsDumpTestEnabled();
// "Let Me Dump": a real invalid memory access on the calling thread, so the
// whole crash path (dump, restart) can be tried out.
[[noreturn]] void RaiseDumpTestFault();

// Starts a new copy of the station with "--Restart", the extra arguments
// and the instance switches; one attempt. True when it runs.
bool RestartProgram(const std::vector<std::string>& extraArguments);

// Dump names carry the local time; a signal handler cannot ask the time
// zone, so the UTC offset is kept here. Install sets it; the memory
// watchdog's tick refreshes it every minute, so a change of daylight saving
// time shows within a minute.
void RefreshCrashClock();

// The crash filter itself (the callback of platform::InstallCrashSignals):
// true when the dump was written. Signal context only.
bool WriteCrashDump(const platform::CrashSignalInfo& info);

// --- the name and command-line rules, shared with tests -------------------
// FileVersion text as it goes into a dump name: blanks removed, commas
// turned into periods ("2, 0, 0, 35" -> "2.0.0.35").
std::string DumpVersionText(const std::string& fileVersion);
// "<application>_<program version>_<XaIPCamX version>_".
std::string DumpNamePrefix(const std::string& applicationName, const std::string& programVersion,
                           const std::string& ipcamVersion);
// The prefix followed by "%04d%02d%02d%02d%02d%02d.%03d" of the local time.
// Async-signal-safe: writes into `out` (at most `capacity` bytes with the
// terminating zero) and returns the length.
size_t FormatDumpName(char* out, size_t capacity, const char* prefix, const DateTimeFields& local);
// "--Restart", the extra arguments, then the instance switches.
std::vector<std::string> RestartArguments(const std::vector<std::string>& extraArguments,
                                          const std::vector<std::string>& instanceSwitches);
