/*
 * Gives version texts: the station's own from the build define, a module's from its version
 * resource, and the console's. The console's is found by locating a folder that holds a console
 * program, first the running program's folder and then the loaded codec library's. It reads the
 * codec library's version there, else the first console program's. The console result is cached
 * under a mutex after its first success.
 */
#include "common/SoftwareVersion.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "common/FileVersionInfo.h"
#include "common/SysUtils.h"
#include "platform/ModulePath.h"
#include "platform/VersionResource.h"

#ifndef XA_STATION_VERSION
#error "XA_STATION_VERSION must be set by the build"
#endif

namespace {

constexpr const char* kConsolePrograms[] = {"Pallador", "FailoverPallador", "Rewynd"};
constexpr const char* kCodecLibrary = "libXaCodecMC.so";

bool HoldsConsoleProgram(const std::string& folder)
{
    for (const char* name : kConsolePrograms) {
        if (::access(SysUtils::CombinePath(folder, name).c_str(), F_OK) == 0)
            return true;
    }
    return false;
}

// The folder of the codec library when the process has it loaded.
std::string LoadedCodecLibraryFolder()
{
    // RTLD_NOLOAD returns a handle only when the library is already in the process, so this never
    // loads it; the dlclose drops the reference the call added.
    void* handle = ::dlopen(kCodecLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};
    const std::string folder = platform::FolderOf(platform::LoadedLibraryPath(handle));
    ::dlclose(handle);
    return folder;
}

} // namespace

bool GetFileVersionText(const std::string& path, const std::string& form, std::string& out)
{
    platform::VersionResource resource;
    platform::FixedFileInfo fixed;
    if (!resource.Load(path) || !platform::ReadFixedFileInfo(resource, fixed))
        return false;
    // Each 32-bit word packs two 16-bit fields: fileVersionMS 0x00040001 and fileVersionLS
    // 0x00020003 give 4, 1, 2, 3.
    const unsigned major = fixed.fileVersionMS >> 16;
    const unsigned minor = fixed.fileVersionMS & 0xFFFF;
    const unsigned build = fixed.fileVersionLS >> 16;
    const unsigned revision = fixed.fileVersionLS & 0xFFFF;
    char text[64];
    if (form == "STRFILEVER")
        std::snprintf(text, sizeof text, "%u, %u, %u, %u", major, minor, build, revision);
    else if (form == "STROFFICIALSWVER")
        std::snprintf(text, sizeof text, "%u.%u.%u", major, minor, build);
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", major, minor, build, revision);
    out = text;
    return true;
}

std::string GetStationSoftwareVersion()
{
    // The function-local static is built on the first call; an empty build define falls back to
    // the fixed text.
    static const std::string version = std::string(XA_STATION_VERSION).empty() ? "2.0.0" : XA_STATION_VERSION;
    return version;
}

bool FindSiblingConsoleFolder(std::string& folder)
{
    const std::string programFolder = platform::FolderOf(platform::ProgramFilePath());
    if (!programFolder.empty() && HoldsConsoleProgram(programFolder)) {
        folder = programFolder;
        return true;
    }
    const std::string codecFolder = LoadedCodecLibraryFolder();
    if (!codecFolder.empty() && HoldsConsoleProgram(codecFolder)) {
        folder = codecFolder;
        return true;
    }
    return false;
}

std::string ConsoleVersionIn(const std::string& folder)
{
    std::string version;
    if (GetFileVersionText(SysUtils::CombinePath(folder, kCodecLibrary), "STROFFICIALSWVER", version))
        return version;
    for (const char* name : kConsolePrograms) {
        if (GetFileVersionText(SysUtils::CombinePath(folder, name), "STROFFICIALSWVER", version))
            return version;
    }
    return {};
}

std::string GetConsoleSoftwareVersion()
{
    // Reached from the UI thread and from XASP client threads alike; the
    // first success is kept for the run.
    static std::mutex lock;
    static std::string cached;
    const std::lock_guard<std::mutex> guard(lock);
    if (!cached.empty())
        return cached;
    std::string folder;
    if (FindSiblingConsoleFolder(folder))
        cached = ConsoleVersionIn(folder);
    // A failed lookup leaves the cache empty, so the next call searches again; the fallback text
    // itself is never cached.
    return cached.empty() ? "4.1.0" : cached;
}
