#pragma once
// Starting the station when the user logs in (the Windows station's "start
// with Windows" values under the Run key): one autostart entry per instance,
// named "QVT Zadaza" for the plain start and "QVT Zadaza - <instance>" for a
// named or per-monitor instance.
#include <string>
#include <vector>

// The running program as an argument list: the program file, then the
// arguments it was started with.
std::vector<std::string> CurrentCommandLine();

// The running instance's entry (settings dialog). On: the command line, with
// "-instance" and the instance name added when the name is set and the
// command line has no "-instance" argument; off: the entry goes. False when
// the entry could not be written or removed.
bool SetStartWithWindows(const std::string& instanceName, bool on);
bool SetStartWithWindows(const std::string& instanceName, bool on, const std::vector<std::string>& commandLine);

// An instance's entry (instance dialogs); nothing happens for an empty name.
bool SetInstanceStartWithWindows(const std::string& instanceName, bool on);
bool SetInstanceStartWithWindows(const std::string& instanceName, bool on,
                                 const std::vector<std::string>& commandLine);
