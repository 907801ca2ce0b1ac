#pragma once
// Where the running program and the shared libraries live on disk.
#include <string>

namespace platform {

// Full path of the program file (/proc/self/exe); empty when it cannot be read.
std::string ProgramFilePath();

// Full path of the shared object (or program) that holds `address`; empty when
// the loader does not know it.
std::string ModuleFilePathOf(const void* address);

// Full path of a library loaded with dlopen (as the loader found it, which
// for a bare name means along its search path); empty when unknown.
std::string LoadedLibraryPath(void* handle);

// Folder part of a path, without the trailing separator ("" for a bare name).
std::string FolderOf(const std::string& path);

} // namespace platform
