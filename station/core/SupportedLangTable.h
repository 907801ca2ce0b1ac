#pragma once
// The languages the station offers, read once from "\lang\LanguageTable.xml"
// under the program folder:
//
//   <LanguageTable>
//     <Language PrimaryLangID="LANG_GERMAN" SubLangID="SUBLANG_GERMAN"
//               AbbrName="DEU" NativeFontCtrl="0" FullName="Deutsch"/>
//   </LanguageTable>
//
// The root's name is compared exactly; the five attribute names without
// regard to case. Each child of the root is one language, whatever its name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LanguageEntry {
    uint16_t langId = 0;      // sublanguage << 10 | primary language
    std::string abbrName;     // "ENG"; names the language's translation file
    bool nativeFontCtrl = false;
    std::string fullName;     // display name (UTF-8)
};

class SupportedLangTable {
public:
    // Reads `path`; a file that is missing, unreadable or not well-formed, or
    // whose root is not "LanguageTable", gives an empty table.
    explicit SupportedLangTable(const std::string& path);

    const std::vector<LanguageEntry>& Entries() const { return m_entries; }
    // Result of reading the file: 0, 2 (cannot be read) or 1006 (malformed).
    int LoadResult() const { return m_loadResult; }

private:
    void ReadEntries(const std::string& path);

    std::vector<LanguageEntry> m_entries;
    int m_loadResult = 0;
};

// The process's table, read from the program folder on the first call and
// kept until exit. Not safe for a first call from two threads at once.
std::shared_ptr<SupportedLangTable> GetSupportedLangTable();

// The language id in the form the table offers it: the id's primary language
// alone when the first entry of that primary language has no sublanguage,
// the id unchanged when it has one, and 9 (English) when the table has no
// entry of that primary language.
uint16_t NormalizeLangId(uint32_t langId, const SupportedLangTable& table);

// `abbreviation` becomes the abbrName of the first entry whose id equals
// `langId` (true), or "ENG" (false).
bool FindLangAbbr(uint32_t langId, std::string& abbreviation, const SupportedLangTable& table);
// The same against the process's table.
bool FindLangAbbr(uint32_t langId, std::string& abbreviation);
