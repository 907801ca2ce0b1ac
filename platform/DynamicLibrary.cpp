/*
 * Turns Windows library names into lib<name>.so file names and opens them with dlopen by full
 * path. The folder is that of the binary holding this code, or else the program's folder. The
 * handle is closed on Unload, on move-assignment or on destruction.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/AsciiText.h"
#include "platform/ModulePath.h"

namespace platform {

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

std::string DynamicLibrary::FileNameFor(const std::string& windowsName)
{
    std::string base = windowsName;
    const auto slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0)
        return base;
    // The ".dll" check ignores case, but the ".so" check does not. For example,
    // "C:\x\swscale-0.DLL" is cut to "swscale-0.DLL", loses its suffix here, and becomes
    // "libswscale-0.so".
    if (base.size() > 4 && EqualsNoCase(std::string_view(base).substr(base.size() - 4), ".dll"))
        base.resize(base.size() - 4);
    return "lib" + base + ".so";
}

bool DynamicLibrary::Load(const std::string& windowsName)
{
    Unload();
    // The address of a function in this file identifies the binary that contains it, so a library
    // finds its libraries next to itself.
    std::string folder = FolderOf(ModuleFilePathOf(reinterpret_cast<const void*>(&DynamicLibrary::FileNameFor)));
    if (folder.empty())
        folder = FolderOf(ProgramFilePath());
    if (folder.empty())
        return false;
    m_handle = ::dlopen((folder + "/" + FileNameFor(windowsName)).c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_handle != nullptr;
}

void DynamicLibrary::Unload()
{
    if (m_handle != nullptr)
        ::dlclose(std::exchange(m_handle, nullptr));
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
}

} // namespace platform
