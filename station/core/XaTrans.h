#pragma once
// Puts the station's user interface into the selected language. The station's
// own texts are English; each is replaced by its translation from the
// language's translation file "<folder><ABBR>/<app>Res<ABBR>.xml" under the
// program folder ("lang/DEU/TilewallResDEU.xml") and left as it is when the
// file has none.
//
// Two translators live for the whole run: the application translator, which
// start-up loads once (SelectLanguage) and which dialogs, message texts and
// LoadTranslatedString use, and the skin translator of the skinned dialog's
// tooltips, which nothing loads.
//
// The dialog side (TranslateDialog, fonts as Qt fonts) is Qt and lives in the
// library xa_station_core_ui; everything here is free of Qt.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/XaThread.h"
#include "station/core/XaLang.h"

class QWidget;
class SupportedLangTable;

// A font as the translator describes it; the UI turns it into a real font.
struct TransFont {
    std::string face;
    int height = 0;            // pixels at 96 dpi, negative for the character height; 0 when a point size is set
    int pointSizeTenths = 0;   // point size in tenths of a point; 0 when a height is set
    int weight = 400;
    uint8_t charSet = 0;       // 0 ANSI, 1 default
    bool created = false;
};

class CXaTrans {
public:
    CXaTrans() = default;
    virtual ~CXaTrans();
    CXaTrans(const CXaTrans&) = delete;
    CXaTrans& operator=(const CXaTrans&) = delete;

    static CXaTrans& Application();
    static CXaTrans& Skin();

    // Picks the language of `langId` from the language table, loads its
    // translation file and creates the fonts. `abbreviation` holds the
    // caller's default on entry ("ENG") and the abbreviation in use on return
    // (the default again when nothing was loaded). True when loaded.
    bool SelectLanguage(uint32_t langId, const std::string& appName, std::string& abbreviation,
                        const std::string& langFolder);
    bool SelectLanguage(uint32_t langId, const std::string& appName, std::string& abbreviation,
                        const std::string& langFolder, const SupportedLangTable& table);

    // Loads "<langFolder><abbreviation>/<appName>Res<abbreviation>.xml" and
    // applies the language's group: Tahoma fonts for "RUS", "THA", "JPN",
    // "ELL", "BGR"; Tahoma and right-to-left for "FAR", "HEB", "ARA" (whose
    // right-to-left process layout is set even when the file is missing).
    bool LoadResourceLanguage(const std::string& appName, const std::string& abbreviation,
                              const std::string& langFolder);
    // `relativePath` is joined to the program folder; the fonts are created
    // whether or not the file loads.
    bool LoadLanguageFile(const std::string& relativePath);
    void CreateFonts();

    // Replaces `text` by its translation, matched in escaped form (line breaks
    // as "/r/n", "&" as "&amp;"). Always true.
    bool TranslateText(std::string& text) const;

    // String `id` of the station's string table, translated once and then
    // kept for the rest of the run; the empty text for an unknown id. A
    // translation whose printf conversions differ from the English text's is
    // not used, since callers format it with the English text's arguments.
    // Safe from any thread.
    bool LoadString(std::string& text, uint32_t id);

    // Translates a dialog's title and the texts of its buttons, group boxes
    // and labels, and sets the language's fonts on them and on its combo
    // boxes and edit fields. Defined in xa_station_core_ui.
    static bool TranslateDialog(QWidget* window);
    bool TranslateWidgets(QWidget* window) const;

    bool RightToLeft() const { return m_rightToLeft; }
    bool UseTahoma() const { return m_useTahoma; }
    const TransFont& DialogFont() const { return m_dialogFont; }
    const TransFont& TahomaFont() const { return m_tahomaFont; }
    const TransFont& EditFont() const { return m_editFont; }
    const CXaLang& Lang() const { return m_lang; }

    // The process default layout, right-to-left once a Farsi, Hebrew or
    // Arabic language was chosen; the UI applies it to the application.
    static bool IsProcessLayoutRightToLeft() { return s_processLayoutRtl.load(); }
    static void SetProcessLayoutRightToLeft(bool rightToLeft) { s_processLayoutRtl.store(rightToLeft); }

private:
    static std::atomic<bool> s_processLayoutRtl;

    TransFont m_dialogFont;
    TransFont m_tahomaFont;
    TransFont m_editFont;
    CXaLang m_lang;
    bool m_rightToLeft = false;
    bool m_useTahoma = false;
    // Sorted by id, each id once; only grows.
    std::vector<std::pair<uint32_t, std::string>> m_stringCache;
    CCriticalSectionObject m_cacheLock;
};

// Removes mnemonic marks: "&&" becomes "&", every other "&" goes.
void StripAccelerators(std::string& text);

// CXaTrans::LoadString of the application translator.
bool LoadTranslatedString(std::string& text, uint32_t id);
