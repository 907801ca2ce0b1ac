/*
 * Implements the two process-wide translators. SelectLanguage sets the CRT locale, resolves the
 * abbreviation from the language table and loads the translation file through LoadResourceLanguage
 * and LoadLanguageFile, which also build the fonts and set the Tahoma and right-to-left flags.
 * TranslateText and LoadString read the loaded CXaLang. LoadString keeps each translated string in
 * a sorted cache under m_cacheLock and falls back to English when a translation changes the printf
 * conversions.
 */
#include "station/core/XaTrans.h"

#include <algorithm>

#include "common/FormatStdString.h"
#include "common/Logger.h"
#include "common/SysUtils.h"
#include "station/core/CrtLocale.h"
#include "station/core/StringResources.h"
#include "station/core/SupportedLangTable.h"

std::atomic<bool> CXaTrans::s_processLayoutRtl{false};

namespace {

// Font entry "FONT1" of the product settings always answers its defaults.
constexpr const char* kFontFace = "Arial";
constexpr int kFontPointSize = 9;
constexpr const char* kTahomaFace = "Tahoma";
constexpr size_t kMaxFaceLength = 31;

bool IsOneOf(const std::string& abbreviation, std::initializer_list<const char*> group)
{
    // Exact, case-sensitive comparison: "rus" matches no group.
    return std::any_of(group.begin(), group.end(), [&](const char* entry) { return abbreviation == entry; });
}

bool IsTahomaLanguage(const std::string& abbreviation)
{
    return IsOneOf(abbreviation, {"RUS", "THA", "JPN", "ELL", "BGR"});
}

bool IsRightToLeftLanguage(const std::string& abbreviation)
{
    return IsOneOf(abbreviation, {"FAR", "HEB", "ARA"});
}

// The printf conversions of a format text in order ("%d", "%s"), "%%" left
// out, each with its flags, width, precision and length.
std::vector<std::string> PrintfConversions(const std::string& text)
{
    std::vector<std::string> conversions;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t end = i + 1;
        while (end < text.size() && std::string_view("-+ #0123456789.*hlLqjzt").find(text[end]) != std::string::npos)
            ++end;
        // "Disk %s has %d%% free" gives "%s" and "%d". "%%" is skipped only when the second %
        // directly follows the first, and a lone "%" at the end is kept as "%".
        if (end < text.size() && text[end] == '%' && end == i + 1) {
            i = end;
            continue;
        }
        conversions.push_back(text.substr(i, std::min(end + 1, text.size()) - i));
        i = end;
    }
    return conversions;
}

Logger* TransLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("Language");
    return logger;
}

} // namespace

CXaTrans::~CXaTrans()
{
    CScopedLock lock(m_cacheLock);
    m_stringCache.clear();
}

CXaTrans& CXaTrans::Application()
{
    // Built on the first call and kept until exit; C++ makes that first construction thread-safe.
    static CXaTrans translator;
    return translator;
}

CXaTrans& CXaTrans::Skin()
{
    static CXaTrans translator;
    return translator;
}

bool CXaTrans::SelectLanguage(uint32_t langId, const std::string& appName, std::string& abbreviation,
                              const std::string& langFolder)
{
    return SelectLanguage(langId, appName, abbreviation, langFolder, *GetSupportedLangTable());
}

bool CXaTrans::SelectLanguage(uint32_t langId, const std::string& appName, std::string& abbreviation,
                              const std::string& langFolder, const SupportedLangTable& table)
{
    SelectCrtLocale();
    // Saved so the caller's default can be restored on failure; FindLangAbbr writes "ENG" for an
    // id missing from the table.
    const std::string given = abbreviation;
    FindLangAbbr(langId, abbreviation, table);
    // The Windows station drew Vietnamese (0x002A) with code page 1258 and
    // converted its translations into it. This user interface draws UTF-8,
    // which holds every Vietnamese letter, so translations stay UTF-8 for all
    // languages; bytes of code page 1258 would show as broken text.
    m_lang.SetCodePage(false, 0);
    const bool loaded = LoadResourceLanguage(appName, abbreviation, langFolder);
    if (!loaded)
        abbreviation = given;
    return loaded;
}

bool CXaTrans::LoadResourceLanguage(const std::string& appName, const std::string& abbreviation,
                                    const std::string& langFolder)
{
    std::string fileName;
    FormatStdString(fileName, "Res%s.xml", abbreviation.c_str());
    const bool loaded = LoadLanguageFile(langFolder + abbreviation + "/" + appName + fileName);
    const bool rightToLeft = IsRightToLeftLanguage(abbreviation);
    if (loaded) {
        // The flags are only set here, never cleared, so loading another language later keeps
        // them.
        if (IsTahomaLanguage(abbreviation))
            m_useTahoma = true;
        if (rightToLeft) {
            m_rightToLeft = true;
            m_useTahoma = true;
        }
    }
    if (rightToLeft)
        SetProcessLayoutRightToLeft(true);
    return loaded;
}

bool CXaTrans::LoadLanguageFile(const std::string& relativePath)
{
    const bool loaded = m_lang.Load(SysUtils::GetAppFilePath(relativePath));
    CreateFonts();
    return loaded;
}

void CXaTrans::CreateFonts()
{
    // 9 * -96 / 72 = -12, a 12-pixel character height at 96 dpi.
    const int height = kFontPointSize * -96 / 72;
    // Reset first so no field of an earlier call remains.
    m_dialogFont = TransFont{};
    m_dialogFont.face = std::string(kFontFace).substr(0, kMaxFaceLength);
    m_dialogFont.height = height;
    m_dialogFont.weight = 400;
    m_dialogFont.charSet = 0;
    m_dialogFont.created = true;

    m_tahomaFont = TransFont{};
    m_tahomaFont.face = kTahomaFace;
    m_tahomaFont.pointSizeTenths = 90;
    m_tahomaFont.created = true;

    m_editFont = m_dialogFont;
    m_editFont.charSet = 1;
}

bool CXaTrans::TranslateText(std::string& text) const
{
    std::string escaped = text;
    EscapeXmlText(escaped);
    // The escaped text is its own default, so an untranslated text comes back unchanged after
    // UnescapeXmlText.
    std::string result = m_lang.Lookup(escaped, escaped);
    UnescapeXmlText(result);
    text = std::move(result);
    return true;
}

bool CXaTrans::LoadString(std::string& text, uint32_t id)
{
    CScopedLock lock(m_cacheLock);
    const auto byId = [](const std::pair<uint32_t, std::string>& entry, uint32_t wanted) {
        return entry.first < wanted;
    };
    // The lower_bound position is also where a new entry is inserted, which keeps the cache
    // sorted.
    auto found = std::lower_bound(m_stringCache.begin(), m_stringCache.end(), id, byId);
    if (found != m_stringCache.end() && found->first == id) {
        text = found->second;
        return true;
    }
    std::string english;
    // The lock stays held through loading and translating, so two threads asking for the same new
    // id cannot both insert it.
    LoadStringResource(id, english);
    std::string translated = english;
    TranslateText(translated);
    // Whole lists are compared: English "%d files" against "%s Dateien" differs, so English is
    // used.
    if (PrintfConversions(translated) != PrintfConversions(english)) {
        LogStream(TransLogger()) << "the translation of string " << id
                                 << " does not keep its format conversions; the English text is used";
        translated = english;
    }
    text = translated;
    // Cached whatever the outcome, an empty text included.
    m_stringCache.insert(found, {id, std::move(translated)});
    return true;
}

void StripAccelerators(std::string& text)
{
    size_t position = 0;
    // "a&&b&c" becomes "a&bc": the first & of the pair is erased, the second is stepped over, and
    // the lone & is erased.
    while ((position = text.find('&', position)) != std::string::npos) {
        text.erase(position, 1);
        // Of "&&" one stays, and the scan goes on after it.
        if (position < text.size() && text[position] == '&')
            ++position;
    }
}

bool LoadTranslatedString(std::string& text, uint32_t id)
{
    return CXaTrans::Application().LoadString(text, id);
}
