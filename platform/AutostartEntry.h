#pragma once
// Linux form of the Windows "Run" key: one XDG autostart entry (a .desktop
// file in $XDG_CONFIG_HOME/autostart, else ~/.config/autostart) per value
// name, started by the desktop session when the user logs in.
#include <string>
#include <vector>

namespace platform {

// The folder of the user's autostart entries.
std::string AutostartFolder();

// The entry file of a value name ("QVT Zadaza - Lobby"): every byte outside
// letters, digits and "." is written as "_XX", so any name gives one
// distinct plain file name inside the folder.
std::string AutostartEntryPath(const std::string& valueName);

// The Exec value that starts `arguments` (program first): arguments quoted
// where the desktop entry rules ask, "%" doubled, backslashes escaped for
// the string value. False for an empty list or an argument holding a control
// character, which no Exec line can carry.
bool MakeDesktopExec(const std::vector<std::string>& arguments, std::string& exec);

// Writes (or replaces) the entry; false when it cannot be written, leaving
// any old entry as it was.
bool WriteAutostartEntry(const std::string& valueName, const std::vector<std::string>& arguments);
// Removes the entry; a missing entry is no error.
bool RemoveAutostartEntry(const std::string& valueName);

} // namespace platform
