/*
 * Finds the program's folder and builds paths inside it: the folder comes from the host module's
 * path, and each file name is joined to it through CombinePath.
 */
#include "common/SysUtils.h"

#include <algorithm>

#include "platform/ModulePath.h"

namespace SysUtils {

std::string GetModuleFilePath(const void* addressInModule)
{
    if (addressInModule == nullptr)
        return platform::ProgramFilePath();
    return platform::ModuleFilePathOf(addressInModule);
}

std::string GetHostModulePath()
{
    return GetModuleFilePath(nullptr);
}

const std::string& GetAppDirectory()
{
    // A local static, so the folder is computed on the first call only, and the language makes
    // that first initialisation thread-safe.
    static const std::string folder = platform::FolderOf(GetHostModulePath());
    return folder;
}

std::string CombinePath(const std::string& folder, const std::string& name)
{
    std::string appended(name.c_str());
    std::replace(appended.begin(), appended.end(), '\\', '/');
    std::string path = folder;
    // Folder "/opt/xa" and name "\lang\x.xml" give "/opt/xa/lang/x.xml": the leading backslash has
    // become "/", so no second separator is added.
    if (!folder.empty() && folder.back() != '/' && (appended.empty() || appended.front() != '/'))
        path += '/';
    return path + appended;
}

std::string GetAppFilePath(const std::string& name)
{
    return CombinePath(GetAppDirectory(), name);
}

} // namespace SysUtils
