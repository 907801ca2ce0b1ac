/*
 * Reads the language table XML into language entries and answers lookups on it: one table, read on
 * first use from the program's lang folder, is shared by all callers, NormalizeLangId maps a
 * language id onto the form the table uses, and FindLangAbbr gives an entry's abbreviation with
 * English as the fallback.
 */
#include "station/core/SupportedLangTable.h"

#include <cstdlib>

#include "common/Logger.h"
#include "common/SysUtils.h"
#include "station/core/LangNameTables.h"
#include "station/core/XmlUtil.h"

namespace {

constexpr const char* kRootName = "LanguageTable";
constexpr const char* kEnglishAbbr = "ENG";

Logger* LangLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("Language");
    return logger;
}

// NativeFontCtrl is read like atoi: leading blanks, a sign and digits; any
// other text counts as 0.
bool ParseFlag(const std::string& text)
{
    // " 12" is true; "abc" and "0" are false.
    return std::atoi(text.c_str()) != 0;
}

bool ReadEntry(const CXmlUtil& xml, LanguageEntry& entry)
{
    std::string primary, sub, abbr, nativeFont, fullName;
    // An element that lacks any of the five attributes is skipped without a log line.
    if (xml.GetAttribute("PrimaryLangID", primary) != kXmlOk || xml.GetAttribute("SubLangID", sub) != kXmlOk ||
        xml.GetAttribute("AbbrName", abbr) != kXmlOk || xml.GetAttribute("NativeFontCtrl", nativeFont) != kXmlOk ||
        xml.GetAttribute("FullName", fullName) != kXmlOk)
        return false;
    entry.langId = MakeLangId(LookupLangName(primary), LookupSubLangName(sub));
    entry.abbrName = std::move(abbr);
    entry.nativeFontCtrl = ParseFlag(nativeFont);
    entry.fullName = std::move(fullName);
    return true;
}

const std::string& LanguageTablePath()
{
    static std::string path;
    if (path.empty())
        path = SysUtils::GetAppFilePath("\\lang\\LanguageTable.xml");
    return path;
}

} // namespace

SupportedLangTable::SupportedLangTable(const std::string& path)
{
    ReadEntries(path);
}

void SupportedLangTable::ReadEntries(const std::string& path)
{
    CXmlUtil xml;
    // When loading fails or the root is wrong, the entries stay as they were (empty for a new
    // table); after a wrong root m_loadResult still reads kXmlOk.
    m_loadResult = xml.Load(path);
    if (m_loadResult != kXmlOk) {
        LogStream(LangLogger()) << "cannot read the language table " << path << " (" << m_loadResult << "): "
                                << xml.Tree().ErrorText();
        return;
    }
    const XmlElement* root = xml.Tree().Root();
    if (root->Name() != kRootName) {
        LogStream(LangLogger()) << "the language table " << path << " has no LanguageTable root";
        return;
    }
    m_entries.clear();
    for (const XmlElement* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // GetAttribute reads from the cursor, so the cursor is moved to each child before its
        // entry is read.
        xml.SetCursor(child);
        LanguageEntry entry;
        if (ReadEntry(xml, entry))
            m_entries.push_back(std::move(entry));
    }
}

std::shared_ptr<SupportedLangTable> GetSupportedLangTable()
{
    // Read once, on the first call; every caller gets the same table, even one that failed to
    // load.
    static const std::shared_ptr<SupportedLangTable> table = std::make_shared<SupportedLangTable>(LanguageTablePath());
    return table;
}

uint16_t NormalizeLangId(uint32_t langId, const SupportedLangTable& table)
{
    // The low 10 bits are the primary language; the first entry with the same primary decides.
    const uint32_t primary = langId & 0x3FF;
    for (const LanguageEntry& entry : table.Entries()) {
        if ((entry.langId & 0x3FF) != primary)
            continue;
        // An entry below 1024 has no sublanguage, so only the primary is returned: 0x0804 against
        // an entry 0x0004 gives 4, while against 0x0404 it gives 0x0804.
        if (entry.langId < 1024)
            return static_cast<uint16_t>(primary);
        return static_cast<uint16_t>(langId & 0xFFFF);
    }
    return kLangEnglish;
}

bool FindLangAbbr(uint32_t langId, std::string& abbreviation, const SupportedLangTable& table)
{
    for (const LanguageEntry& entry : table.Entries()) {
        // Only the exact id matches; otherwise the abbreviation is ENG and the result is false.
        if (entry.langId == langId) {
            abbreviation = entry.abbrName;
            return true;
        }
    }
    abbreviation = kEnglishAbbr;
    return false;
}

bool FindLangAbbr(uint32_t langId, std::string& abbreviation)
{
    return FindLangAbbr(langId, abbreviation, *GetSupportedLangTable());
}
