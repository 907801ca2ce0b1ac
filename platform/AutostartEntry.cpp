/*
 * Builds, writes and removes a user's autostart desktop entry for a value name.
 * WriteAutostartEntry turns the argument list into an Exec value through MakeDesktopExec. That
 * value is quoted by QuotedArgument and has its backslashes doubled by StringValue. The entry is
 * written at the path AutostartEntryPath derives from the name, and RemoveAutostartEntry uses the
 * same path, so both must map a name alike.
 */
#include "platform/AutostartEntry.h"

#include "platform/UserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace platform {

namespace {

// Characters that make the desktop entry rules quote an argument.
constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters escaped with a backslash inside a quoted argument.
constexpr const char* kEscapedInQuotes = "\"`$\\";

// The cast to unsigned char keeps UTF-8 bytes above 0x7F from reading as negative and counting as
// control characters.
bool HasControlCharacter(const std::string& text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

std::string QuotedArgument(const std::string& argument)
{
    std::string text;
    // An empty argument is quoted so it still holds its place on the line as "".
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    if (quote)
        text += '"';
    for (char c : argument) {
        // "%" is doubled whether or not the argument is quoted: 50% becomes 50%%.
        if (c == '%') {
            text += "%%";  // field codes start with "%"
            continue;
        }
        // Example: a b"c is reserved, so it becomes "a b\"c".
        if (quote && std::string_view(kEscapedInQuotes).find(c) != std::string_view::npos)
            text += '\\';
        text += c;
    }
    if (quote)
        text += '"';
    return text;
}

// A string value of a desktop entry: backslashes are escapes there, so each
// one of the Exec line is written twice.
std::string StringValue(const std::string& text)
{
    std::string value;
    for (char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

std::string AutostartFolder()
{
    return ConfigHomeFolder() + "/autostart";
}

std::string AutostartEntryPath(const std::string& valueName)
{
    std::string file;
    for (char c : valueName) {
        const auto byte = static_cast<unsigned char>(c);
        // "_" itself is escaped, as "_5F", so "a b" gives a_20b and no two names share a file.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') {
            file += c;
        } else {
            char escaped[4];
            // The buffer fits "_", two hex digits and the terminator; an unsigned byte never needs
            // more than two digits.
            std::snprintf(escaped, sizeof escaped, "_%02X", byte);
            file += escaped;
        }
    }
    return AutostartFolder() + "/" + file + ".desktop";
}

bool MakeDesktopExec(const std::vector<std::string>& arguments, std::string& exec)
{
    exec.clear();
    if (arguments.empty())
        return false;
    std::string line;
    for (const std::string& argument : arguments) {
        if (HasControlCharacter(argument))
            return false;
        if (!line.empty())
            line += ' ';
        line += QuotedArgument(argument);
    }
    // Quoting comes first and string escaping second: a\b becomes "a\\b", then four backslashes in
    // the stored value.
    exec = StringValue(line);
    return true;
}

bool WriteAutostartEntry(const std::string& valueName, const std::vector<std::string>& arguments)
{
    std::string exec;
    // A newline in the name would start a new key line in the entry, so the name is refused too.
    if (!MakeDesktopExec(arguments, exec) || HasControlCharacter(valueName))
        return false;
    std::error_code error;
    // The error is not checked; the result comes only from the write below.
    std::filesystem::create_directories(AutostartFolder(), error);
    const std::string content = "[Desktop Entry]\nType=Application\nName=" + StringValue(valueName) +
                                "\nExec=" + exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileReplacing(AutostartEntryPath(valueName), content);
}

bool RemoveAutostartEntry(const std::string& valueName)
{
    std::error_code error;
    // Removing a missing file returns false without setting the error, so that counts as success.
    std::filesystem::remove(AutostartEntryPath(valueName), error);
    return !error;
}

} // namespace platform
