#pragma once
// Reader of a file's whole version resource: the fixed file information and
// the string values of one translation. The crash dump puts the versions of
// the program and of XaIPCamX into its file names with it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VersionResource.h"

// One entry of "\VarFileInfo\Translation".
struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

// The first entry whose language equals `key`, else the first whose
// language has the low byte (primary language) of `key`; false when none.
bool FindTranslationEntry(const std::vector<VersionTranslation>& list, uint16_t key, VersionTranslation& found);

// The translation a reader takes: the user's language exactly, then the
// same primary language, then neutral (0), then English (9), then the first.
bool ChooseTranslation(const std::vector<VersionTranslation>& list, uint16_t userLanguage,
                       VersionTranslation& chosen);

class CFileVersionInfo {
public:
    CFileVersionInfo() = default;
    virtual ~CFileVersionInfo() = default;
    // Zero fixed information, empty texts.
    virtual void Clear();

    // False, with everything cleared, when the file has no version resource.
    bool LoadFromFile(const std::string& path);
    bool LoadFromProgram();

    std::string FileVersionText() const { return fileVersion; }

    platform::FixedFileInfo fixed;
    // The string values queried, in this order, under these names.
    std::string companyName;       // CompanyName
    std::string fileDescription;   // FileDescription
    std::string fileVersion;       // FileVersion
    std::string internalName;      // InternalName
    std::string legalCopyright;    // LegalCopyright
    std::string originalFileName;  // OriginalFileName
    std::string productName;       // ProductName
    std::string productVersion;    // ProductVersion
    std::string comments;          // Comments
    std::string legalTrademarks;   // LegalTrademarks
    std::string privateBuild;      // PrivateBuild
    std::string specialBuild;      // SpecialBuild
};
