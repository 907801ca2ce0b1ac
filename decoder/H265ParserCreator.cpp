/*
 * Opens the header parser library once per object and looks up its create and release exports.
 * Create and Release forward to them only when both were found, and the destructor closes the
 * library.
 */
#include "decoder/H265ParserCreator.h"

#include "platform/ModulePath.h"

#include <dlfcn.h>

CH265ParserCreator::CH265ParserCreator() : CH265ParserCreator(DefaultLibraryPath())
{
}

CH265ParserCreator::CH265ParserCreator(const std::string& libraryPath)
{
    // A full path: the library is looked up in the program's own folder only,
    // never along the loader's search path.
    m_module = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_module == nullptr)
        return;
    // A missing export leaves its pointer null and IsLoaded false, yet the library stays open
    // until the destructor.
    m_create = reinterpret_cast<CreateH265ParserFn>(::dlsym(m_module, "CreateH265Parser"));
    m_release = reinterpret_cast<ReleaseH265ParserFn>(::dlsym(m_module, "ReleaseH265Parser"));
}

CH265ParserCreator::~CH265ParserCreator()
{
    if (m_module != nullptr)
        ::dlclose(m_module);
}

IH265Parser* CH265ParserCreator::Create() const
{
    return IsLoaded() ? m_create() : nullptr;
}

void CH265ParserCreator::Release(IH265Parser** parser) const
{
    if (IsLoaded())
        m_release(parser);
}

std::string CH265ParserCreator::DefaultLibraryPath()
{
    // The binary is found from the address of this very function; an empty folder falls back to
    // ".".
    const std::string folder =
        platform::FolderOf(platform::ModuleFilePathOf(reinterpret_cast<const void*>(&CH265ParserCreator::DefaultLibraryPath)));
    return (folder.empty() ? std::string(".") : folder) + "/" + kXaHeaderParserFileName;
}
