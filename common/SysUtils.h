#pragma once
// The program's folder and paths in it. All texts are byte strings of the
// system code page (UTF-8).
#include <string>

namespace SysUtils {

// Full path of the module that holds `addressInModule` (a function or object
// of a shared library), or of the program file itself for nullptr; empty when
// the path cannot be found.
std::string GetModuleFilePath(const void* addressInModule);

// Full path of the program file that hosts the station's code.
std::string GetHostModulePath();

// The folder that holds the station's files: the host module's folder without
// trailing separator, found on the first call and kept for the process's life.
const std::string& GetAppDirectory();

// `name` (up to its first zero byte) appended to `folder`, with every "\" of
// the name turned into "/". A "/" goes between the two when the folder is not
// empty, does not end in "/" and the name does not begin with one. The folder
// part is taken as it is.
std::string CombinePath(const std::string& folder, const std::string& name);

// CombinePath of the program folder and a name such as
// "\lang\LanguageTable.xml".
std::string GetAppFilePath(const std::string& name);

} // namespace SysUtils
