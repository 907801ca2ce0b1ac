#pragma once
// The adapter settings file "XaRenderer.cfg": it can force the first surface
// format the renderer tries and its presentation mode, and the renderer writes
// fixed fallback values into it after a StretchRect failed. Content:
// "StartFormatIndex=%u\nMode=%u". Every access of any renderer in the process
// runs under one library-wide lock.
#include <mutex>
#include <string>

namespace xarender {

class CRendererSettingsFile {
public:
    static constexpr const char* kFileName = "XaRenderer.cfg";

    explicit CRendererSettingsFile(std::string path) : m_path(std::move(path)) {}

    // "XaRenderer.cfg" in the station's data folder (the program's folder
    // unless XA_DATA_DIR names another), looked up on every call.
    static std::string DefaultPath();
    static std::recursive_mutex& GlobalLock();

    // Number of values read (0, 1 or 2), as scanf counts them.
    int Read(unsigned* startFormatIndex, unsigned* mode) const;
    // Replaces the file; true when something was written.
    bool Write(unsigned startFormatIndex, unsigned mode) const;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace xarender
