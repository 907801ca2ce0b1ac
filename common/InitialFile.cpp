/*
 * Parses INI bytes into entries, each a key, section or commented-out line that carries the
 * comment lines before it, and formats entries back as CR LF text. The static functions work on a
 * vector of entries plus a section index from BuildIndex. An object instead moves the parsed
 * entries into a list (Adopt) and keeps, per section name, the end of its last run and the first
 * entry of each key; FindEntry, GetValue and SetValue go through that. Save writes Text to the
 * path and then refuses Get and Set until LoadText.
 */
#include "common/InitialFile.h"

#include <cstdio>
#include <iterator>
#include <memory>

namespace {

constexpr std::string_view kLineTrim = " \t\n\r";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // A failed fopen leaves a null handle, and unique_ptr never calls FileCloser for null, so the
    // early return closes nothing.
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // read cut short fails instead of giving truncated bytes.
    return std::ferror(file.get()) == 0;
}

bool IsCommentMarker(char c)
{
    return c == '#' || c == ';';
}

// The lines as they are written on disk: every "\n" of the text becomes CR LF.
void AppendWithCrLf(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Takes both the vector of the static functions and the list of an object. Each entry comes out as
// its comment lines, its marker, then key=value or [section], ended by CR LF; with the default
// marker a key line is written as " port=80".
template <typename Entries>
std::string FormatEntries(const Entries& entries)
{
    std::string bytes;
    for (const IniEntry& entry : entries) {
        AppendWithCrLf(bytes, entry.comment);
        bytes += entry.marker;
        if (!entry.key.empty())
            bytes += entry.key + '=' + entry.value;
        else
            bytes += '[' + entry.section + ']';
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // release hands the handle to fclose so that its result is checked, since fclose can report a
    // write that failed while flushing; the deleter then has nothing left to close.
    return std::fclose(file.release()) == 0 && written;
}

} // namespace

void TrimText(std::string& text, std::string_view set)
{
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(set);
    // With the line trim set, " \tkey=1\r" becomes "key=1".
    text = text.substr(first, last - first + 1);
}

CInitialFile::CInitialFile(const std::string& path) : m_path(path)
{
    IniEntryList entries;
    // m_open keeps its default of true even when the read fails, so an unreadable path still takes
    // SetValue and Save creates the file.
    m_loaded = ReadEntries(m_path, entries);
    Adopt(std::move(entries));
}

void CInitialFile::Adopt(IniEntryList entries)
{
    m_entries.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    m_runs.clear();
    // The runs as BuildIndex cuts them: a later run of a name replaces the
    // earlier one.
    const std::string* runSection = nullptr;
    SectionRun* run = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // runSection points at the section string inside a list element, which stays where it is
        // because a list never moves its elements.
        if (runSection == nullptr || it->section != *runSection) {
            run = &m_runs.insert_or_assign(it->section, SectionRun{it, {}}).first->second;
            runSection = &it->section;
        }
        run->last = it;
        // try_emplace keeps the first entry of each key within the run; the section line registers
        // under the empty key.
        run->keys.try_emplace(it->key, &*it);
    }
}

IniEntryList CInitialFile::Entries() const
{
    return IniEntryList(m_entries.begin(), m_entries.end());
}

std::string CInitialFile::Text() const
{
    return FormatEntries(m_entries);
}

bool CInitialFile::Read(const std::string& path, IniEntryList& entries, IniSectionIndex& index)
{
    if (!ReadEntries(path, entries))
        return false;
    BuildIndex(entries, index);
    return true;
}

bool CInitialFile::ReadEntries(const std::string& path, IniEntryList& entries)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    ParseEntries(bytes, entries);
    return true;
}

void CInitialFile::LoadText(std::string_view bytes)
{
    IniEntryList entries;
    ParseEntries(bytes, entries);
    Adopt(std::move(entries));
    m_loaded = true;
    // Also reopens an object that Save has closed.
    m_open = true;
}

void CInitialFile::Parse(std::string_view bytes, IniEntryList& entries, IniSectionIndex& index)
{
    ParseEntries(bytes, entries);
    BuildIndex(entries, index);
}

void CInitialFile::ParseEntries(std::string_view bytes, IniEntryList& entries)
{
    Clear(entries);

    std::string pendingComment;
    std::string currentSection;
    size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = bytes.size();
        std::string line(bytes.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;

        // Trimming also drops the CR of a CR LF line end.
        TrimText(line, kLineTrim);
        if (line.empty())
            continue;
        const std::string asRead = line;

        IniEntry entry;
        if (IsCommentMarker(line[0])) {
            // A commented line holding neither '[' nor '=' is plain comment text; one that holds
            // either is a commented-out key or section and keeps its marker.
            if (line.find_first_of("[=") == std::string::npos) {
                pendingComment += line + '\n';
                continue;
            }
            entry.marker = line[0];
            line.erase(0, 1);
            TrimText(line, kLineTrim);
        }

        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            // Key and value are not trimmed around '=', so "a = 1" gives the key "a " and the
            // value " 1".
            entry.comment = std::move(pendingComment);
            pendingComment.clear();
            entry.section = currentSection;
            entry.key = line.substr(0, equals);
            entry.value = line.substr(equals + 1);
            entries.push_back(std::move(entry));
        } else if (line.find('[') != std::string::npos) {
            std::string name = line.substr(1);
            const size_t close = name.find(']');
            if (close == std::string::npos) {
                // An opening bracket that never closes names no section. Kept
                // as comment text, so writing the file back loses nothing.
                pendingComment += asRead + '\n';
                continue;
            }
            name.resize(close);
            entry.comment = std::move(pendingComment);
            pendingComment.clear();
            entry.section = name;
            // Keys read after this line belong to this section until the next section line.
            currentSection = name;
            entries.push_back(std::move(entry));
        } else if (pendingComment.empty()) {
            // A stray line: kept as an entry with no section and no key,
            // which splits the run of the section it stands in.
            entries.push_back(std::move(entry));
        }
    }
}

std::string CInitialFile::Format(const IniEntryList& entries)
{
    return FormatEntries(entries);
}

bool CInitialFile::Write(const std::string& path, const IniEntryList& entries)
{
    return WriteWholeFile(path, Format(entries));
}

void CInitialFile::BuildIndex(const IniEntryList& entries, IniSectionIndex& index)
{
    index.clear();
    size_t runStart = 0;
    // Example: entries in sections A, A, B, A give B {2, 3} and A {3, 4}, the later run of A
    // overwriting {0, 2}. An empty list runs no loop and leaves the index empty.
    for (size_t i = 1; i <= entries.size(); ++i) {
        if (i == entries.size() || entries[i].section != entries[runStart].section) {
            index[entries[runStart].section] = {runStart, i};
            runStart = i;
        }
    }
}

void CInitialFile::Clear(IniEntryList& entries)
{
    entries.clear();
}

const IniEntry* CInitialFile::FindEntry(const std::string& key, const std::string& section) const
{
    // Save sets m_open to false, so after it every lookup, and with it GetValue, finds nothing.
    if (!m_open)
        return nullptr;
    const auto run = m_runs.find(section);
    if (run == m_runs.end())
        return nullptr;
    const auto entry = run->second.keys.find(key);
    return entry != run->second.keys.end() ? entry->second : nullptr;
}

IniEntry* CInitialFile::FindEntry(const std::string& key, const std::string& section)
{
    // Casting away const is allowed here because this overload is only reached through a non-const
    // object.
    return const_cast<IniEntry*>(static_cast<const CInitialFile*>(this)->FindEntry(key, section));
}

std::string CInitialFile::GetValue(const std::string& key, const std::string& section) const
{
    const IniEntry* entry = FindEntry(key, section);
    return entry != nullptr ? entry->value : std::string();
}

bool CInitialFile::SetValue(const std::string& key, const std::string& value, const std::string& section)
{
    if (!m_open || HasLineBreak(key) || HasLineBreak(value) || HasLineBreak(section))
        return false;

    IniEntry keyEntry;
    keyEntry.section = section;
    keyEntry.key = key;
    keyEntry.value = value;

    const auto run = m_runs.find(section);
    // A section not present yet is appended at the end of the file as a section line followed by
    // the key line; its run ends at that key line.
    if (run == m_runs.end()) {
        IniEntry sectionEntry;
        sectionEntry.section = section;
        m_entries.push_back(std::move(sectionEntry));
        const auto sectionLine = std::prev(m_entries.end());
        m_entries.push_back(std::move(keyEntry));
        const auto keyLine = std::prev(m_entries.end());
        SectionRun added{keyLine, {}};
        added.keys.emplace(std::string(), &*sectionLine);
        added.keys.try_emplace(key, &*keyLine);
        m_runs.emplace(section, std::move(added));
        return true;
    }
    // An existing entry, commented out or not, only gets its value replaced; its marker and
    // comment stay as they are.
    if (IniEntry* existing = FindEntry(key, section)) {
        existing->value = value;
        return true;
    }

    // New key at the end of the section's run, before the next section.
    SectionRun& target = run->second;
    // Inserting after last places the key right after the run's final entry, and last then moves
    // to it so the next new key follows this one.
    target.last = m_entries.insert(std::next(target.last), std::move(keyEntry));
    target.keys.emplace(key, &*target.last);
    return true;
}

bool CInitialFile::SetInt(const std::string& key, int value, const std::string& section)
{
    // std::to_string writes decimal, e.g. -5 as "-5".
    return SetValue(key, std::to_string(value), section);
}

bool CInitialFile::Save()
{
    if (!m_open)
        return false;
    // Cleared before writing, so the object is closed even when the write fails.
    m_open = false;
    return WriteWholeFile(m_path, Text());
}
