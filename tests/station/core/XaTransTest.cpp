/*
 * Checks CXaTrans. SelectLanguage maps a language ID, through a given SupportedLangTable or a
 * default one, to an abbreviation and loads <folder>/<ABBR>/TilewallRes<ABBR>.xml relative to the
 * program folder. LoadResourceLanguage loads such a file by abbreviation, and TranslateText and
 * LoadString read from the loaded dictionary. The abbreviation also sets the Tahoma and
 * right-to-left flags, and right to left turns a process-wide layout flag that the fixture clears
 * before and after each test. Fonts, accelerator stripping, the escape round trip and the
 * once-per-run LoadString results are checked too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/SysUtils.h"
#include "station/core/StringResources.h"
#include "station/core/SupportedLangTable.h"
#include "station/core/XaTrans.h"
#include "tests/station/core/LangTestFiles.h"
#include "tests/support/TempDir.h"

namespace {

// A language folder in a temporary folder, named relative to the program
// folder as the translator takes it ("../../tmp/xyz/").
class LangFolder {
public:
    // The trailing slash matters because the translator joins the abbreviation folder directly
    // onto this text.
    std::string Relative() const
    {
        return std::filesystem::relative(m_dir.Path(), SysUtils::GetAppDirectory()).string() + "/";
    }

    // Writes the file where the translator looks for it, <folder>/<ABBR>/TilewallRes<ABBR>.xml,
    // creating the subfolder first.
    void Add(const std::string& abbreviation, const std::string& xml) const
    {
        std::filesystem::create_directories(m_dir.Path() / abbreviation);
        xatest::WriteFile(m_dir.File(abbreviation + "/TilewallRes" + abbreviation + ".xml"), xml);
    }

    // Writes LanguageTable.xml with the given L elements as children and returns its path for
    // SupportedLangTable.
    std::string TableFile(const std::string& children) const
    {
        const std::string path = m_dir.File("LanguageTable.xml");
        xatest::WriteFile(path, "<LanguageTable>" + children + "</LanguageTable>");
        return path;
    }

private:
    xatest::TempDir m_dir;
};

// Builds one L element of the table; the primary and sub language are given by the names of their
// constants.
std::string Language(const char* primary, const char* sub, const char* abbreviation)
{
    return std::string("<L PrimaryLangID=\"") + primary + "\" SubLangID=\"" + sub + "\" AbbrName=\"" + abbreviation +
           "\" NativeFontCtrl=\"0\" FullName=\"x\"/>";
}

// The right-to-left layout flag belongs to the process, not to one translator, so it is cleared on
// both sides of each test.
class ProcessLayoutReset : public ::testing::Test {
protected:
    void SetUp() override { CXaTrans::SetProcessLayoutRightToLeft(false); }
    void TearDown() override { CXaTrans::SetProcessLayoutRightToLeft(false); }
};

using XaTransSelect = ProcessLayoutReset;

// TranslateText changes the string in place; working on a copy lets tests compare the result
// inline.
std::string Translated(const CXaTrans& translator, std::string text)
{
    translator.TranslateText(text);
    return text;
}

} // namespace

TEST_F(XaTransSelect, ShippedGermanAndEnglishFallback)
{
    CXaTrans german;
    std::string abbreviation = "ENG";
    // The abbreviation goes both in and out: it goes in as ENG and comes back as the language that
    // was chosen.
    ASSERT_TRUE(german.SelectLanguage(0x0407, "Tilewall", abbreviation, "lang/"));
    EXPECT_EQ(abbreviation, "DEU");
    // Path() shows the file actually read, built from the program folder, the folder argument and
    // the abbreviation.
    EXPECT_EQ(german.Lang().Path(), SysUtils::GetAppFilePath("lang/DEU/TilewallResDEU.xml"));
    EXPECT_EQ(Translated(german, "Error"), "Fehler");
    // A text with no entry comes back unchanged.
    EXPECT_EQ(Translated(german, "Unknown text"), "Unknown text");
    EXPECT_FALSE(german.RightToLeft());
    EXPECT_FALSE(german.UseTahoma());
    EXPECT_FALSE(CXaTrans::IsProcessLayoutRightToLeft());

    CXaTrans japanese;  // not offered: the English file is read
    abbreviation = "ENG";
    // Selection still succeeds, and the abbreviation stays as the caller gave it.
    EXPECT_TRUE(japanese.SelectLanguage(0x0411, "Tilewall", abbreviation, "lang/"));
    EXPECT_EQ(abbreviation, "ENG");
    EXPECT_EQ(Translated(japanese, "Error"), "Error");
}

TEST_F(XaTransSelect, EveryStationStringHasAShippedTranslation)
{
    CXaTrans german;
    std::string abbreviation = "ENG";
    ASSERT_TRUE(german.SelectLanguage(0x0407, "Tilewall", abbreviation, "lang/"));
    // IDs without an English resource string are skipped. For every other ID the German file must
    // hold the escaped English text as a key, and LoadString must give some text.
    for (uint32_t id = 0; id < 200; ++id) {
        std::string english;
        if (!LoadStringResource(id, english))
            continue;
        std::string key = english;
        EscapeXmlText(key);
        EXPECT_NE(german.Lang().Lookup(key, "<none>"), "<none>") << id << ": " << english;
        std::string text;
        german.LoadString(text, id);
        EXPECT_FALSE(text.empty()) << id;
    }
    std::string text;
    german.LoadString(text, StationString::kRestartCountdown);
    // Only the first 40 characters are compared, enough to show the German opening and its line
    // break.
    EXPECT_EQ(text.substr(0, 40), "Im System ist ein Problem aufgetreten.\nD");
}

TEST_F(XaTransSelect, MissingFileKeepsTheCallersAbbreviation)
{
    const LangFolder folder;
    // The table offers Arabic and Russian only, and the folder has no subfolder for either, so any
    // file load from it fails.
    const SupportedLangTable table(
        folder.TableFile(Language("LANG_ARABIC", "SUBLANG_ARABIC_EGYPT", "ARA") +
                         Language("LANG_RUSSIAN", "SUBLANG_DEFAULT", "RUS")));
    CXaTrans translator;
    std::string abbreviation = "XYZ";
    // 0x0C01 resolves to ARA through this table, as the layout check below shows, yet with no file
    // SelectLanguage returns false.
    EXPECT_FALSE(translator.SelectLanguage(0x0C01, "Tilewall", abbreviation, folder.Relative(), table));
    EXPECT_EQ(abbreviation, "XYZ");
    // After the failed load, the translator's own flags stay off.
    EXPECT_FALSE(translator.RightToLeft());
    EXPECT_FALSE(translator.UseTahoma());
    EXPECT_TRUE(CXaTrans::IsProcessLayoutRightToLeft());  // Arabic turns the layout all the same
    EXPECT_TRUE(translator.DialogFont().created);           // and the fonts are made
    EXPECT_EQ(Translated(translator, "Error"), "Error");
}

TEST_F(XaTransSelect, LanguageGroups)
{
    struct Case {
        const char* abbreviation;
        bool tahoma;
        bool rightToLeft;
    };
    // Upper-case RUS, THA, JPN, ELL and BGR use Tahoma, and FAR, HEB and ARA use Tahoma and right
    // to left. DEU and the lower-case forms get neither, so the match is case-sensitive.
    const Case cases[] = {
        {"RUS", true, false}, {"THA", true, false}, {"JPN", true, false}, {"ELL", true, false},
        {"BGR", true, false}, {"FAR", true, true},  {"HEB", true, true},  {"ARA", true, true},
        {"DEU", false, false}, {"rus", false, false}, {"ara", false, false},
    };
    const LangFolder folder;
    for (const Case& c : cases) {
        // A right-to-left case leaves the process flag set, so it is cleared before each language.
        CXaTrans::SetProcessLayoutRightToLeft(false);
        // Each language gets its own subfolder in the shared folder, with its abbreviation as the
        // translation so the right file is seen to be read.
        folder.Add(c.abbreviation, xatest::TranslationFile({{"Error", c.abbreviation}}));
        CXaTrans translator;
        ASSERT_TRUE(translator.LoadResourceLanguage("Tilewall", c.abbreviation, folder.Relative()));
        EXPECT_EQ(Translated(translator, "Error"), c.abbreviation);
        EXPECT_EQ(translator.UseTahoma(), c.tahoma) << c.abbreviation;
        EXPECT_EQ(translator.RightToLeft(), c.rightToLeft) << c.abbreviation;
        EXPECT_EQ(CXaTrans::IsProcessLayoutRightToLeft(), c.rightToLeft) << c.abbreviation;
    }
}

TEST_F(XaTransSelect, VietnameseStaysInTheSystemCodePage)
{
    const LangFolder folder;
    folder.Add("VIT", xatest::TranslationFile({{"Vietnamese", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"}}));
    // Both the neutral and the default sublanguage rows map to VIT, so both IDs in the loop must
    // select it.
    const SupportedLangTable table(folder.TableFile(Language("LANG_VIETNAMESE", "SUBLANG_NEUTRAL", "VIT") +
                                                    Language("LANG_VIETNAMESE", "SUBLANG_DEFAULT", "VIT")));
    for (const uint32_t langId : {0x002Au, 0x042Au}) {
        CXaTrans translator;
        std::string abbreviation = "ENG";
        ASSERT_TRUE(translator.SelectLanguage(langId, "Tilewall", abbreviation, folder.Relative(), table));
        EXPECT_EQ(abbreviation, "VIT");
        // No code page is in use for Vietnamese, so the translation keeps the file's UTF-8 bytes
        // instead of being converted as in CXaLang's code page 1258 case.
        EXPECT_FALSE(translator.Lang().UseCodePage());
        EXPECT_EQ(Translated(translator, "Vietnamese"), "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t");
    }
}

TEST(XaTrans, FontsOfTheTranslator)
{
    CXaTrans translator;
    // A fresh translator has no fonts until CreateFonts or a language selection makes them.
    EXPECT_FALSE(translator.DialogFont().created);
    translator.CreateFonts();
    const TransFont& dialog = translator.DialogFont();
    EXPECT_EQ(dialog.face, "Arial");
    // The height is negative, here -12, at weight 400. The edit font is checked to share face and
    // height but to carry another charSet.
    EXPECT_EQ(dialog.height, -12);
    EXPECT_EQ(dialog.weight, 400);
    EXPECT_EQ(dialog.charSet, 0);
    const TransFont& edit = translator.EditFont();
    EXPECT_EQ(edit.face, "Arial");
    EXPECT_EQ(edit.height, -12);
    EXPECT_EQ(edit.charSet, 1);
    const TransFont& tahoma = translator.TahomaFont();
    EXPECT_EQ(tahoma.face, "Tahoma");
    // The Tahoma font is sized in tenths of a point, so 90 means 9 points.
    EXPECT_EQ(tahoma.pointSizeTenths, 90);
}

TEST(XaTrans, StripAccelerators)
{
    // A single & is removed, && becomes one &, and a trailing lone & is dropped. For &&&x, the
    // first pair gives & and the third mark is removed before x, leaving &x.
    const std::pair<const char*, const char*> cases[] = {
        {"&Save", "Save"},   {"Save && Exit", "Save & Exit"}, {"&&&x", "&x"}, {"a&", "a"},
        {"&&", "&"},         {"&&&&", "&&"},                  {"", ""},       {"no marks", "no marks"},
        {"&a&b&&c", "ab&c"},
    };
    for (const auto& [text, expected] : cases) {
        std::string stripped = text;
        StripAccelerators(stripped);
        EXPECT_EQ(stripped, expected) << text;
    }
}

TEST(XaTrans, TextsRoundTripThroughTheEscapedForm)
{
    const LangFolder folder;
    folder.Add("DEU", xatest::TranslationFile({{"Save & Exit", "Sichern & Beenden"},
                                               {"Line one/r/nLine two", "Zeile eins/r/nZeile zwei"}}));
    CXaTrans translator;
    ASSERT_TRUE(translator.LoadResourceLanguage("Tilewall", "DEU", folder.Relative()));
    // TranslateText escapes each text before the lookup and unescapes the result. That is how the
    // CR LF text finds the /r/n key and its translation comes back with a real CR LF.
    const std::pair<const char*, const char*> cases[] = {
        {"Save & Exit", "Sichern & Beenden"},
        {"Line one\r\nLine two", "Zeile eins\r\nZeile zwei"},
        {"Open \"it\" <now>", "Open \"it\" <now>"},
        {"path/name", "path\name"},  // already holds an escaped form
    };
    // Texts with no entry still pass through unescaping, which is why path/name returns with a
    // line feed in place of /n.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Translated(translator, text), expected) << text;

    // The skin translator never loads a language.
    EXPECT_NE(&CXaTrans::Skin(), &CXaTrans::Application());
    // Skin() and Application() are distinct objects, so a language loaded into one does not show
    // in the other.
    EXPECT_EQ(Translated(CXaTrans::Skin(), "Save & Exit"), "Save & Exit");
}

TEST(XaTrans, StringsAreTranslatedOncePerRun)
{
    const LangFolder folder;
    // Two keys are English texts with printf specifiers. One translation swaps %d for %s, and the
    // other adds a %d the English text lacks.
    folder.Add("DEU", xatest::TranslationFile(
                          {{"Error", "Fehler"},
                           {"Can't start video matrix server. Please check if other application occupied port %d.",
                            "Port %s belegt."},
                           {"QVT Zadaza", "QVT Zadaza %d"}}));
    folder.Add("AUT", xatest::TranslationFile({{"Error", "Irrtum"}}));
    CXaTrans translator;
    ASSERT_TRUE(translator.LoadResourceLanguage("Tilewall", "DEU", folder.Relative()));

    std::string text;
    EXPECT_TRUE(translator.LoadString(text, StationString::kErrorCaption));
    EXPECT_EQ(text, "Fehler");
    // A translation that would change what the caller's printf reads is not used.
    translator.LoadString(text, StationString::kServerNotStarted);
    EXPECT_EQ(text, "Can't start video matrix server. Please check if other application occupied port %d.");
    translator.LoadString(text, StationString::kStationCaption);
    // The translation adds a %d, so it is refused as well and the English text is used.
    EXPECT_EQ(text, "QVT Zadaza");
    text = "stale";
    // An ID with no resource string still returns true and empties the text, replacing what the
    // caller held.
    EXPECT_TRUE(translator.LoadString(text, 99999));
    EXPECT_EQ(text, "");

    // Loading another language changes TranslateText at once, but LoadString keeps the first
    // result it gave for each ID.
    ASSERT_TRUE(translator.LoadResourceLanguage("Tilewall", "AUT", folder.Relative()));
    EXPECT_EQ(Translated(translator, "Error"), "Irrtum");
    translator.LoadString(text, StationString::kErrorCaption);
    EXPECT_EQ(text, "Fehler");  // the first result stays

    // Any thread may ask; all get the same texts.
    std::vector<std::thread> threads;
    // Eight threads each ask for IDs 100 to 124 and then the same final ID, so they race on
    // first-time translation of the same IDs. Each must end with the same text.
    std::vector<std::string> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&translator, &results, i] {
            for (uint32_t id = 100; id < 125; ++id)
                translator.LoadString(results[i], id);
            translator.LoadString(results[i], StationString::kDefaultInstanceName);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, "Default");
}
