#include "agent/core/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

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

namespace {

struct SiblingSearch {
    const std::string* file;
    std::string path;
};

// The full path of a loaded object whose file name is `file`, whatever name
// it was opened by; empty when none is loaded.
std::string LoadedPathOf(const std::string& file)
{
    SiblingSearch search{&file, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<SiblingSearch*>(data);
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
                return 0;
            const std::string path = info->dlpi_name;
            const size_t slash = path.find_last_of('/');
            if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, *s->file) != 0)
                return 0;
            s->path = path;
            return 1;
        },
        &search);
    return search.path;
}

} // namespace

std::string CDynamicLibrary::LoadTargetOf(const char* name, const char* siblingModule)
{
    const std::string file = FileNameOf(name);
    if (file.empty())
        return {};
    std::string folder;
    if (siblingModule != nullptr) {
        const std::string siblingFile = FileNameOf(siblingModule);
        // Only a sibling already in the process counts: the folder it was
        // loaded from.
        if (!siblingFile.empty())
            folder = platform::FolderOf(LoadedPathOf(siblingFile));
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
