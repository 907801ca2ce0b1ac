#pragma once
// Linux form of a Windows version resource. A program or library built here
// carries its version information as text in the ELF section "xa_version"
// (cmake/XaVersionResource.cmake puts it there; `objcopy --add-section`
// does the same for any ELF file). The text holds one "query=value" line per
// value, where the query is the path Windows' VerQueryValue takes:
//
//   \=3.1.0.12 3.1.0.12                         file and product version
//   \VarFileInfo\Translation=040904B0 040704E4  language id and code page, hex
//   \StringFileInfo\040904B0\FileVersion=3, 1, 0, 12
//
// Reading checks every offset against the file, so a damaged or foreign
// file gives "no resource", never a crash.
#include <cstdint>
#include <map>
#include <string>

namespace platform {

inline constexpr const char* kVersionSectionName = "xa_version";

class VersionResource {
public:
    // False when the file cannot be read, is no ELF file or has no version
    // section; the object is then empty.
    bool Load(const std::string& path);

    // The value of a query; false when the resource has none.
    bool Query(const std::string& query, std::string& value) const;

    // Reads the section text (tests and tools).
    bool Parse(const std::string& text);

private:
    std::map<std::string, std::string> m_values;
};

// VS_FIXEDFILEINFO, the 52-byte record at the root of a version resource.
struct FixedFileInfo {
    uint32_t signature = 0;  // 0xFEEF04BD when read
    uint32_t strucVersion = 0;
    uint32_t fileVersionMS = 0;  // major << 16 | minor
    uint32_t fileVersionLS = 0;  // build << 16 | revision
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t fileFlagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    uint32_t fileDateMS = 0;
    uint32_t fileDateLS = 0;
};

// The root entry "\" of a resource; false when it has none.
bool ReadFixedFileInfo(const VersionResource& resource, FixedFileInfo& fixed);

} // namespace platform
