#include "agent/core/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/ModulePath.h"

std::string CDynamicLibrary::FileNameOf(const char* name)
{
    if (name == nullptr)
        return {};
    const size_t length = ::strnlen(name, kMaxPath);
    if (length == 0 || length >= kMaxPath)
        return {};
    const std::string base(name, length);
    // A name is a base name, never a path: it cannot leave the folder.
    if (base.find('/') != std::string::npos || base.find("..") != std::string::npos)
        return {};
    const std::string file = "lib" + base + ".so";
    if (file.size() >= kMaxPath)
        return {};
    return file;
}

std::string CDynamicLibrary::LoadTargetOf(const char* name, const char* siblingModule)
{
    const std::string file = FileNameOf(name);
    if (file.empty())
        return {};
    std::string folder;
    if (siblingModule != nullptr) {
        const std::string siblingFile = FileNameOf(siblingModule);
        // Only a sibling already in the process counts; dladdr-style lookup
        // of where it was loaded from.
        void* sibling = siblingFile.empty() ? nullptr : ::dlopen(siblingFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (sibling != nullptr) {
            folder = platform::FolderOf(platform::LoadedLibraryPath(sibling));
            ::dlclose(sibling);
        }
    }
    if (folder.empty())
        folder = platform::FolderOf(platform::ProgramFilePath());
    if (folder.empty())
        return {};
    const std::string target = folder == "/" ? "/" + file : folder + "/" + file;
    if (target.size() >= kMaxPath)
        return {};
    return target;
}

CDynamicLibrary::CDynamicLibrary(const char* name, const char* siblingModule)
{
    const std::string target = LoadTargetOf(name, siblingModule);
    if (!target.empty())
        m_hModule = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
}

CDynamicLibrary::~CDynamicLibrary()
{
    if (m_hModule != nullptr) {
        ::dlclose(m_hModule);
        m_hModule = nullptr;
    }
}

void* CDynamicLibrary::Symbol(const char* exportName) const
{
    return m_hModule != nullptr && exportName != nullptr ? ::dlsym(m_hModule, exportName) : nullptr;
}
