/*
 * Reads and writes the two settings values as text in the form "StartFormatIndex=%u\nMode=%u".
 * Every read and write of any file holds one recursive mutex, which lives in a static object for
 * as long as the library is loaded.
 */
#include "renderer/RendererSettings.h"

#include <cstdio>

#include "platform/DataFolder.h"
#include "renderer/RendererLog.h"

namespace xarender {

namespace {

// Lives from the library's load to its unload.
class GlobalSettingsLock {
public:
    GlobalSettingsLock() { XAR_LOG("Init Global CS\n"); }
    ~GlobalSettingsLock() { XAR_LOG("Delete Global CS\n"); }
    std::recursive_mutex mutex;
};

GlobalSettingsLock g_globalLock;

} // namespace

std::string CRendererSettingsFile::DefaultPath()
{
    return platform::DataFolder() + "/" + kFileName;
}

std::recursive_mutex& CRendererSettingsFile::GlobalLock()
{
    return g_globalLock.mutex;
}

int CRendererSettingsFile::Read(unsigned* startFormatIndex, unsigned* mode) const
{
    std::lock_guard lock(GlobalLock());
    FILE* file = std::fopen(m_path.c_str(), "r");
    if (!file)
        return 0;
    unsigned index = 0, modeValue = 0;
    // The scan stops at the first missing or malformed value, and only values scanf counted are
    // stored; an empty file gives EOF (-1), which is reported as 0.
    const int read = std::fscanf(file, "StartFormatIndex=%u\nMode=%u", &index, &modeValue);
    std::fclose(file);
    if (read >= 1 && startFormatIndex)
        *startFormatIndex = index;
    if (read >= 2 && mode)
        *mode = modeValue;
    return read < 0 ? 0 : read;
}

bool CRendererSettingsFile::Write(unsigned startFormatIndex, unsigned mode) const
{
    std::lock_guard lock(GlobalLock());
    FILE* file = std::fopen(m_path.c_str(), "w");
    if (!file)
        return false;
    const int written = std::fprintf(file, "StartFormatIndex=%u\nMode=%u", startFormatIndex, mode);
    // The close is checked as well, because buffered text may only reach the file when it is
    // closed.
    const bool closed = std::fclose(file) == 0;
    return written > 0 && closed;
}

} // namespace xarender
