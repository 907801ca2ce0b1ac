#pragma once
// One INI file held in memory as the ordered list of its lines, so that the
// station can read values, change or add some, and write the whole file back
// in its own order with its comments and commented-out lines.
//
// On disk lines end in CR LF. Ordinary key and section lines are written with
// a leading blank (the marker of an ordinary line), which reading removes
// again. Names are compared byte for byte, case-sensitive. Not thread-safe:
// the configuration store serialises its users with its own lock.
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One non-blank line of the file.
struct IniEntry {
    std::string comment;  // comment lines before the entry, each ended by "\n"
    char marker = ' ';    // ' ' ordinary; '#' or ';' commented-out section or key
    std::string section;  // own name for a section line, else the section it stands in
    std::string key;      // empty for a section line
    std::string value;    // empty for a section line
};

using IniEntryList = std::vector<IniEntry>;
// Section name -> [first, end) positions of its run in the entry list; of
// several runs of one name only the last is kept.
using IniSectionIndex = std::map<std::string, std::pair<size_t, size_t>>;

class CInitialFile {
public:
    // Reads the file at once; a file that cannot be read gives an empty,
    // still usable object (IsLoaded false) whose Save writes a new file.
    explicit CInitialFile(const std::string& path);
    // A file held only in memory (the configuration store keeps its INI
    // inside an encrypted archive): LoadText fills it, Text gives its bytes.
    CInitialFile() = default;
    virtual ~CInitialFile() = default;
    CInitialFile(const CInitialFile&) = delete;
    CInitialFile& operator=(const CInitialFile&) = delete;

    bool IsLoaded() const { return m_loaded; }
    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    // A copy of every entry in file order.
    IniEntryList Entries() const;

    // The value of the first matching entry of the section's (last) run, ""
    // when there is none or after Save.
    std::string GetValue(const std::string& key, const std::string& section) const;
    // Changes or adds the key; false after Save, and false for a key, value or
    // section holding a line break, which would split the line on disk.
    bool SetValue(const std::string& key, const std::string& value, const std::string& section);
    bool SetInt(const std::string& key, int value, const std::string& section);
    // Writes every entry to the path and closes the object for Get and Set;
    // false when it was closed already or the file cannot be written (the
    // entries stay in memory).
    bool Save();

    // Reads the bytes of a file as Read does; the object is loaded and open.
    void LoadText(std::string_view bytes);
    // The bytes Save would write.
    std::string Text() const;

    // The first entry of the section's (last) run with that key, whether
    // commented out or not; nullptr when there is none or after Save.
    const IniEntry* FindEntry(const std::string& key, const std::string& section) const;
    IniEntry* FindEntry(const std::string& key, const std::string& section);

    static bool Read(const std::string& path, IniEntryList& entries, IniSectionIndex& index);
    static bool Write(const std::string& path, const IniEntryList& entries);
    static void Parse(std::string_view bytes, IniEntryList& entries, IniSectionIndex& index);
    static std::string Format(const IniEntryList& entries);
    static void BuildIndex(const IniEntryList& entries, IniSectionIndex& index);
    static void Clear(IniEntryList& entries);

private:
    // Entries live in a list so that a key added inside a section moves
    // nothing; each section's last run keeps where it ends and the first
    // entry of each of its keys, so a lookup or an addition costs the same
    // for the first key as for the thousandth.
    using EntryChain = std::list<IniEntry>;
    struct SectionRun {
        EntryChain::iterator last;
        std::unordered_map<std::string, IniEntry*> keys;
    };

    // Read and Parse without the section index: an object keeps its own
    // (Adopt).
    static bool ReadEntries(const std::string& path, IniEntryList& entries);
    static void ParseEntries(std::string_view bytes, IniEntryList& entries);
    void Adopt(IniEntryList entries);

    bool m_open = true;
    bool m_loaded = false;
    std::string m_path;
    EntryChain m_entries;
    std::unordered_map<std::string, SectionRun> m_runs;
};

// Removes the characters of `set` from both ends of `text`; empties it when it
// holds nothing else.
void TrimText(std::string& text, std::string_view set);
