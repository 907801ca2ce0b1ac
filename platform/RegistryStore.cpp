/*
 * Keeps 32-bit values in a text file laid out like a registry export, one "[key]" section per key
 * and one "name"=dword:hex line per value. ReadDword scans the whole file on every call.
 * WriteDword holds a lock file for the whole sequence: it reads the lines, edits them in memory
 * with PutValueLine, and replaces the file with the full new text. Both paths use the same
 * ParseKeyLine and ParseValueLine, so a line is seen the same way whether it is read or rewritten.
 * SettingsFolder picks the folder that the file lives in.
 */
#include "platform/RegistryStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/FileLock.h"
#include "platform/UserFolders.h"

namespace platform {

namespace {

// Reads match this prefix without regard to case, so "DWORD:2a" is accepted; writes always use it
// as written here.
constexpr const char* kDwordPrefix = "dword:";

std::string Trimmed(const std::string& text)
{
    // Only spaces, tabs and CR count as blanks. A line of "  \r" trims to the empty string.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    // The file is read in binary so the CR of a CR LF line reaches the check below. A missing file
    // gives no lines: reads answer false and writes start from an empty file.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A CR at the end is dropped, so files with CR LF and LF endings parse the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string DwordLine(const std::string& name, uint32_t value)
{
    char data[16];
    // Eight lower-case hex digits, zero-padded. For example, 42 gives the line
    // "LangID"=dword:0000002a. The 16-byte buffer holds the 8 digits and the NUL.
    std::snprintf(data, sizeof data, "%08x", value);
    return "\"" + name + "\"=" + kDwordPrefix + data;
}

// The value's line in the key's section: changed in place, or added at the
// end of the section (the section is added at the end of the file when the
// file has none).
void PutValueLine(std::vector<std::string>& lines, const std::string& keyPath, const std::string& name,
                  const std::string& newLine)
{
    // inKey follows the most recent key line. A later section with the same key name, in any case,
    // is entered again, and sectionEnd then moves into that section.
    bool inKey = false;
    // This is the index just after the last non-blank line of the key's section, so blank lines
    // after a section stay below a new value. For example, with "[K]", "\"A\"=dword:1", "", "[L]",
    // sectionEnd is 2 and a new line goes in before the blank.
    size_t sectionEnd = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string key;
        if (RegistryStore::ParseKeyLine(lines[i], key)) {
            inKey = EqualsNoCase(key, keyPath);
            if (inKey)
                sectionEnd = i + 1;
            continue;
        }
        if (!inKey)
            continue;
        std::string valueName, data;
        // Only the first matching value line of the key is replaced. ReadDword also stops at the
        // first match, so a later duplicate is never seen by either.
        if (RegistryStore::ParseValueLine(lines[i], valueName, data) && EqualsNoCase(valueName, name)) {
            lines[i] = newLine;
            return;
        }
        // Comment lines and other non-blank lines also count as part of the section, so a new
        // value goes after them.
        if (!Trimmed(lines[i]).empty())
            sectionEnd = i + 1;
    }
    if (sectionEnd == std::string::npos) {
        // A blank line keeps the new section apart from the text above it. An empty file gets no
        // leading blank.
        if (!lines.empty() && !Trimmed(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + keyPath + "]");
        lines.push_back(newLine);
        return;
    }
    // The value is inserted after the section's last non-blank line, ahead of any following
    // section.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), newLine);
}

} // namespace

std::string SettingsFolder()
{
    // An empty variable counts as unset.
    if (const char* over = std::getenv(kSettingsFolderVariable); over != nullptr && *over != '\0') {
        std::string folder(over);
        // Trailing slashes are stripped, but a lone "/" is kept: "/tmp/s//" becomes "/tmp/s".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    // When no home folder is known, ConfigHomeFolder gives "/.config", and the folder is built
    // under that.
    return ConfigHomeFolder() + "/QVT_Matrix";
}

RegistryStore::RegistryStore(std::string folder, std::string keyPath)
    : m_folder(std::move(folder)), m_keyPath(std::move(keyPath))
{
}

std::string RegistryStore::FilePath() const
{
    // The lock file name and the temporary file name used by WriteFileReplacing are both derived
    // from this path.
    return m_folder + "/" + kRegistryFileName;
}

bool RegistryStore::ParseKeyLine(const std::string& line, std::string& key)
{
    const std::string text = Trimmed(line);
    // The brackets need at least one character between them after trimming: "[]" is refused and "
    // [a] " gives "a".
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return false;
    key = text.substr(1, text.size() - 2);
    return true;
}

bool RegistryStore::ParseValueLine(const std::string& line, std::string& name, std::string& data)
{
    const std::string text = Trimmed(line);
    // Comment lines (starting with ';') and key lines are never values.
    if (text.empty() || text[0] == ';' || text[0] == '[')
        return false;
    size_t equals = 0;
    // A quoted name ends at the next quote, and that quote must be followed at once by '=': "A" =
    // 1 is refused. There is no escape for a quote inside a name.
    if (text[0] == '"') {
        const size_t close = text.find('"', 1);
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != '=')
            return false;
        name = text.substr(1, close - 1);
        equals = close + 1;
    } else {
        // An unquoted name runs up to the first '=' and is trimmed. A line starting with '=' is
        // refused.
        equals = text.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        name = Trimmed(text.substr(0, equals));
    }
    // The data may be empty, as in "A"= ; ParseDwordData then refuses it.
    data = Trimmed(text.substr(equals + 1));
    // A name that ends up empty, as in ""=1, makes the line no value at all.
    return !name.empty();
}

bool RegistryStore::ParseDwordData(const std::string& data, uint32_t& value)
{
    const std::string prefix = kDwordPrefix;
    // One to eight hex digits must follow the prefix, so the result always fits 32 bits. "dword:"
    // alone and nine digits are both refused.
    if (data.size() <= prefix.size() || data.size() > prefix.size() + 8 || !EqualsNoCase(data.substr(0, prefix.size()), prefix))
        return false;
    uint32_t parsed = 0;
    for (size_t i = prefix.size(); i < data.size(); ++i) {
        const int digit = HexDigitValue(data[i]);
        if (digit < 0)
            return false;
        // Each digit shifts the total four bits: "2a" gives 0x2, then 0x2 << 4 | 0xa = 42.
        parsed = parsed << 4 | static_cast<uint32_t>(digit);
    }
    // On any refusal `value` is left as it was.
    value = parsed;
    return true;
}

bool RegistryStore::ReadDword(const std::string& name, uint32_t& value) const
{
    // Key and value names compare without regard to case, as the registry's do.
    bool inKey = false;
    // Reads take no lock. They rely on the writer replacing the file whole by rename.
    for (const std::string& line : ReadLines(FilePath())) {
        std::string key;
        if (ParseKeyLine(line, key)) {
            inKey = EqualsNoCase(key, m_keyPath);
            continue;
        }
        std::string valueName, data;
        // The first line of that name in the key ends the search. If it is not a DWORD the answer
        // is false, even when a later line of the same name holds one.
        if (inKey && ParseValueLine(line, valueName, data) && EqualsNoCase(valueName, name))
            return ParseDwordData(data, value);
    }
    return false;
}

bool RegistryStore::WriteDword(const std::string& name, uint32_t value)
{
    std::error_code error;
    // The error is not checked here. A missing folder shows up as a failed lock or a failed write.
    std::filesystem::create_directories(m_folder, error);
    FileLock lock(FilePath() + ".lock");
    // The lock covers the read, the edit and the replace, so two writers cannot drop each other's
    // value.
    const FileLockGuard guard(lock);
    if (!guard.Held())
        return false;
    // The file is read again under the lock, so values that other processes wrote since the last
    // read are kept.
    std::vector<std::string> lines = ReadLines(FilePath());
    PutValueLine(lines, m_keyPath, name, DwordLine(name, value));
    std::string content;
    // Every line is written ending in "\n", so a file read with CR LF is written back with LF.
    for (const std::string& line : lines)
        content += line + "\n";
    return WriteFileReplacing(FilePath(), content);
}

} // namespace platform
