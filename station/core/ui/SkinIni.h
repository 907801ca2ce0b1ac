#pragma once
// The skin's INI file as the Windows profile reader saw it: sections and keys
// match without regard to case, the first section and the first key of a
// name win, values are trimmed and cut to 2047 characters.
#include <string>
#include <vector>

#include "common/InitialFile.h"

class CSkinIni {
public:
    // Reads the file at once; false (and an empty file) when it cannot.
    bool Load(const std::string& path);

    // The key's value, or `defaultValue` when the section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The section's key names in file order, each name once; true when there
    // is at least one.
    bool ReadKeys(const std::string& section, std::vector<std::string>& keys) const;

private:
    IniEntryList m_entries;
};
