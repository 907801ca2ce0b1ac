/*
 * Finds the user's home and configuration folders from the environment, falling back to the
 * password database. It writes files by filling a temporary beside the target and renaming it over
 * the target.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {

std::string HomeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return {};
}

std::string ConfigHomeFolder()
{
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules require.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return config;
    return HomeFolder() + "/.config";
}

bool WriteFileReplacing(const std::string& path, const std::string& content)
{
    // The temporary sits in the target's own folder, so the rename stays within one filesystem.
    const std::string temporary = path + ".tmp";
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        // close() flushes the bytes, so a write error shows in the stream state checked here.
        if (!out) {
            // A full disk leaves part of the bytes: nothing of a failed
            // write stays behind.
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The rename replaces an existing file at `path` in one step.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace platform
