#include "computeprobe/VersionedLibrary.h"

#include <dlfcn.h>

#include "platform/ModulePath.h"
#include "platform/VersionResource.h"

CVersionedLibrary::CVersionedLibrary(const std::string& fileName)
{
    m_module = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    ReadVersion();
}

CVersionedLibrary::~CVersionedLibrary()
{
    if (m_module != nullptr)
        ::dlclose(m_module);
}

void* CVersionedLibrary::Symbol(const char* name) const
{
    return m_module != nullptr ? ::dlsym(m_module, name) : nullptr;
}

void CVersionedLibrary::ReadVersion()
{
    if (m_module == nullptr)
        return;
    platform::VersionResource resource;
    platform::FixedFileInfo fixed;
    if (!resource.Load(platform::LoadedLibraryPath(m_module)) || !platform::ReadFixedFileInfo(resource, fixed))
        return;
    m_major = fixed.fileVersionMS >> 16;
    m_minor = fixed.fileVersionMS & 0xFFFF;
    m_build = fixed.fileVersionLS >> 16;
    m_revision = fixed.fileVersionLS & 0xFFFF;
}
