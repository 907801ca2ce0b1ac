/*
 * Returns the environment's data folder with trailing slashes trimmed, else the running program's
 * own folder.
 */
#include "platform/DataFolder.h"

#include "platform/ModulePath.h"

#include <cstdlib>

namespace platform {

std::string DataFolder()
{
    if (const char* over = std::getenv(kDataFolderVariable); over != nullptr && *over != '\0') {
        std::string folder(over);
        // Keeps "/" itself: "/tmp//" becomes "/tmp".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return FolderOf(ProgramFilePath());
}

} // namespace platform
