#pragma once
// Linux form of the program's registry key, HKEY_LOCAL_MACHINE\SOFTWARE\ZEDAZU
// (the developer type of the product settings): a small text file in the
// settings folder, written in the layout of a Windows registry export, so an
// administrator reads and edits it as they would a .reg file:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\ZEDAZU]
//   "LangID"=dword:00000009
//   "UseOpenGL"=dword:00000001
//
// The file is "registry.ini" in the settings folder: $XA_SETTINGS_DIR when
// set (tests), else $XDG_CONFIG_HOME/QVT_Matrix (~/.config/QVT_Matrix).
// Several station processes share it: writes take an exclusive flock on
// "registry.ini.lock" and replace the file by renaming a complete copy, so a
// reader never sees half a file. A value of another type than asked for
// (a string where a DWORD is read) counts as missing, as the registry's
// typed reads treat it.
#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kSettingsFolderVariable = "XA_SETTINGS_DIR";
inline constexpr const char* kRegistryFileName = "registry.ini";

// The settings folder, without trailing separator; read on every call.
std::string SettingsFolder();

class RegistryStore {
public:
    // The key `keyPath` ("HKEY_LOCAL_MACHINE\SOFTWARE\ZEDAZU") of the file
    // "registry.ini" in `folder`.
    RegistryStore(std::string folder, std::string keyPath);

    // True with the value when the key holds `name` as a DWORD. A missing
    // file, key or value, or a value of another type, answers false.
    bool ReadDword(const std::string& name, uint32_t& value) const;
    // Creates the folder, file and key as needed; false when the file cannot
    // be written (nothing is changed then).
    bool WriteDword(const std::string& name, uint32_t value);

    std::string FilePath() const;

    // The "[key]" line's name and a value line's name and data, as read from
    // one line of the file; false for any other line. Exposed for tests.
    static bool ParseKeyLine(const std::string& line, std::string& key);
    static bool ParseValueLine(const std::string& line, std::string& name, std::string& data);
    // "dword:0000002a" -> 42; false for any other data.
    static bool ParseDwordData(const std::string& data, uint32_t& value);

private:
    std::string m_folder;
    std::string m_keyPath;
};

} // namespace platform
