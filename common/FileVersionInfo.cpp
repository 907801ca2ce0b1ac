/*
 * Loads a file's version resource, keeps its fixed file information, then picks one translation
 * and reads the twelve string values stored under it. ReadTranslations turns the translation list
 * into language/code-page pairs. ChooseTranslation ranks those pairs against the user's default
 * language. Clear runs first, so a failed load leaves zeroed and empty fields.
 */
#include "common/FileVersionInfo.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/ModulePath.h"
#include "platform/UserLanguage.h"
#include "platform/VersionResource.h"

namespace {

std::vector<VersionTranslation> ReadTranslations(const platform::VersionResource& resource)
{
    std::vector<VersionTranslation> list;
    std::string value;
    if (!resource.Query("\\VarFileInfo\\Translation", value))
        return list;
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        // Each word must be exactly eight hex digits with nothing after them, otherwise it is
        // skipped; "040904B0" gives language 0x0409 and code page 0x04B0.
        const unsigned long both = std::strtoul(word.c_str(), &end, 16);
        if (word.size() != 8 || *end != '\0')
            continue;
        list.push_back({static_cast<uint16_t>(both >> 16), static_cast<uint16_t>(both)});
    }
    return list;
}

} // namespace

bool FindTranslationEntry(const std::vector<VersionTranslation>& list, uint16_t key, VersionTranslation& found)
{
    for (const VersionTranslation& entry : list) {
        if (entry.language == key) {
            found = entry;
            return true;
        }
    }
    for (const VersionTranslation& entry : list) {
        if ((entry.language & 0xFF) == (key & 0xFF)) {
            found = entry;
            return true;
        }
    }
    return false;
}

bool ChooseTranslation(const std::vector<VersionTranslation>& list, uint16_t userLanguage,
                       VersionTranslation& chosen)
{
    if (list.empty())
        return false;
    for (const VersionTranslation& entry : list) {
        if (entry.language == userLanguage) {
            chosen = entry;
            return true;
        }
    }
    // The user's key repeats the exact match and then tries the low-byte match; key 0 then 9 give
    // neutral and English, each exact or by low byte.
    for (const uint16_t key : {userLanguage, uint16_t{0}, uint16_t{9}}) {
        if (FindTranslationEntry(list, key, chosen))
            return true;
    }
    // No preference matched: the first entry in the resource's order is taken.
    chosen = list.front();
    return true;
}

void CFileVersionInfo::Clear()
{
    fixed = platform::FixedFileInfo();
    for (std::string* text : {&companyName, &fileDescription, &fileVersion, &internalName, &legalCopyright,
                              &originalFileName, &productName, &productVersion, &comments, &legalTrademarks,
                              &privateBuild, &specialBuild})
        text->clear();
}

bool CFileVersionInfo::LoadFromFile(const std::string& path)
{
    Clear();
    platform::VersionResource resource;
    if (!resource.Load(path))
        return false;
    platform::ReadFixedFileInfo(resource, fixed);

    VersionTranslation chosen;
    // With no usable translation the load still succeeds, with the fixed information read and
    // every string empty.
    if (!ChooseTranslation(ReadTranslations(resource), platform::UserDefaultLangId(), chosen))
        return true;
    char prefix[40];
    // Language 0x0409 with code page 0x04B0 gives "\StringFileInfo\040904B0\"; uppercase hex with
    // four digits per part.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", chosen.language, chosen.codePage);
    const std::pair<const char*, std::string*> names[] = {
        {"CompanyName", &companyName},       {"FileDescription", &fileDescription},
        {"FileVersion", &fileVersion},       {"InternalName", &internalName},
        {"LegalCopyright", &legalCopyright}, {"OriginalFileName", &originalFileName},
        {"ProductName", &productName},       {"ProductVersion", &productVersion},
        {"Comments", &comments},             {"LegalTrademarks", &legalTrademarks},
        {"PrivateBuild", &privateBuild},     {"SpecialBuild", &specialBuild},
    };
    for (const auto& [name, text] : names)
        resource.Query(std::string(prefix) + name, *text);
    return true;
}

bool CFileVersionInfo::LoadFromProgram()
{
    return LoadFromFile(platform::ProgramFilePath());
}
