/*
 * Keeps an INI file's entries in memory and answers lookups with names compared without case after
 * blanks are trimmed. Load fills m_entries through CInitialFile::Read. ReadString and ReadKeys
 * both walk the entries through ForEachKeyOfFirstSection, which searches only the first section
 * that matches; each visitor returns true to stop the walk.
 */
#include "station/core/ui/SkinIni.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace {

// What the profile reader's value buffer of 2048 characters holds.
constexpr size_t kMaxValueLength = 2047;
// Only spaces and tabs are trimmed from names and values.
constexpr const char* kBlanks = " \t";

std::string Trimmed(std::string text)
{
    TrimText(text, kBlanks);
    return text;
}

bool IsOrdinaryKey(const IniEntry& entry)
{
    // An entry with an empty key is treated as a section line, not as a key.
    return entry.marker == ' ' && !entry.key.empty();
}

// Entries of the first section of that name: several runs of one section
// name count as one only when they are that first section's lines.
template <typename Visit>
void ForEachKeyOfFirstSection(const IniEntryList& entries, const std::string& section, Visit visit)
{
    std::string firstSeen;
    bool found = false;
    for (const IniEntry& entry : entries) {
        if (entry.marker != ' ')
            continue;
        if (entry.key.empty()) {
            // Once the matching section has been found, the next section line ends the walk, so a
            // later section of the same name is never searched.
            if (found)
                return;
            found = platform::EqualsNoCase(Trimmed(entry.section), section);
            if (found)
                firstSeen = entry.section;
            continue;
        }
        if (found && entry.section == firstSeen && visit(entry))
            return;
    }
}

} // namespace

bool CSkinIni::Load(const std::string& path)
{
    IniSectionIndex index;
    m_entries.clear();
    // The list is cleared again on failure, so a failed Load always leaves the object empty,
    // whatever Read left in the list.
    if (!CInitialFile::Read(path, m_entries, index)) {
        m_entries.clear();
        return false;
    }
    return true;
}

std::string CSkinIni::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::string value = defaultValue;
    ForEachKeyOfFirstSection(m_entries, section, [&](const IniEntry& entry) {
        if (!IsOrdinaryKey(entry) || !platform::EqualsNoCase(Trimmed(entry.key), key))
            return false;
        value = Trimmed(entry.value);
        // For example, a trimmed value of 3000 characters comes back as its first 2047.
        if (value.size() > kMaxValueLength)
            value.resize(kMaxValueLength);
        // Stopping at the first match means that when a key appears twice, the first value wins.
        return true;
    });
    return value;
}

bool CSkinIni::ReadKeys(const std::string& section, std::vector<std::string>& keys) const
{
    keys.clear();
    ForEachKeyOfFirstSection(m_entries, section, [&](const IniEntry& entry) {
        if (!IsOrdinaryKey(entry))
            return false;
        const std::string name = Trimmed(entry.key);
        // The linear, case-insensitive search keeps one name for "Foo" and "FOO", spelled as it
        // first appeared.
        const bool seen = std::any_of(keys.begin(), keys.end(),
                                      [&](const std::string& k) { return platform::EqualsNoCase(k, name); });
        if (!seen)
            keys.push_back(name);
        // Returning false keeps the walk going to the end of the section.
        return false;
    });
    return !keys.empty();
}
