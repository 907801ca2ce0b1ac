/*
 * Tests the language tables in two parts. First, the name-to-value tables for LANG_ and SUBLANG_
 * names are checked against the mingw-w64 copy of winnt.h. Second, SupportedLangTable, which reads
 * an XML list of offered languages, is tested: TableFile writes such a list to a temporary file,
 * and Entry builds one Language element. The tests check parsing, load results for broken and
 * missing files, NormalizeLangId and FindLangAbbr against a given table, and the process-wide
 * table read from the shipped file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/SysUtils.h"
#include "station/core/LangNameTables.h"
#include "station/core/SupportedLangTable.h"
#include "tests/support/TempDir.h"

namespace {

// The Windows SDK header as the mingw-w64 project ships it.
constexpr const char* kWinntHeader = "/usr/share/mingw-w64/include/winnt.h";

// dir is declared before path, so the folder exists when path is initialized from it; the file
// lasts as long as the object.
struct TableFile {
    xatest::TempDir dir;
    std::string path = dir.File("LanguageTable.xml");

    explicit TableFile(const std::string& children, const std::string& root = "LanguageTable")
    {
        // The root name is a parameter, so a case can write a root the reader must reject.
        xatest::WriteFile(path, "<?xml version=\"1.0\"?>\n<" + root + ">" + children + "</" + root + ">");
    }
};

std::string Entry(const std::string& primary, const std::string& sub, const std::string& abbr)
{
    // NativeFontCtrl is always "0" and FullName repeats the abbreviation, so only the ids and the
    // abbreviation vary between entries.
    return "<Language PrimaryLangID=\"" + primary + "\" SubLangID=\"" + sub + "\" AbbrName=\"" + abbr +
           "\" NativeFontCtrl=\"0\" FullName=\"" + abbr + "\"/>";
}

} // namespace

TEST(LangNameTables, ValuesAreThoseOfTheWindowsHeader)
{
    std::ifstream file(kWinntHeader);
    ASSERT_TRUE(file) << kWinntHeader << " (package mingw-w64-common) is needed";
    std::stringstream text;
    text << file.rdbuf();
    const std::string header = text.str();

    // For each row, the header must hold "#define NAME 0x..." and its hex value must equal the
    // row's value; the first match in the header is the one compared.
    const auto check = [&header](const LangNameRow* rows, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const std::regex define(std::string("#define\\s+") + rows[i].name + "\\s+(0x[0-9a-fA-F]+)");
            std::smatch match;
            ASSERT_TRUE(std::regex_search(header, match, define)) << rows[i].name;
            EXPECT_EQ(rows[i].value, std::stoul(match[1].str(), nullptr, 16)) << rows[i].name;
        }
    };
    check(LangNameTable, kLangNameCount);
    check(SubLangNameTable, kSubLangNameCount);

    EXPECT_EQ(LookupLangName("LANG_VIETNAMESE"), 0x2A);
    EXPECT_EQ(LookupLangName("lang_german"), kLangEnglish);  // byte for byte
    // Sublanguage values are per primary language, so different names share small numbers; an
    // unknown sublanguage name gives kSubLangNeutral.
    EXPECT_EQ(LookupSubLangName("SUBLANG_KASHMIRI_SASIA"), 2);
    EXPECT_EQ(LookupSubLangName("SUBLANG_PORTUGUESE_BRAZILIAN"), 1);
    EXPECT_EQ(LookupSubLangName("SUBLANG_NOWHERE"), kSubLangNeutral);
}

TEST(SupportedLangTable, ReadsEntriesInFileOrder)
{
    // Element and attribute names match in any case, so "anyName" and "primarylangid" count. Text
    // and children inside an element are ignored. "&amp;amp;" ends as "&", so entities are
    // resolved twice.
    const TableFile file(
        "\n  <Language PrimaryLangID=\"LANG_CHINESE\" SubLangID=\"SUBLANG_CHINESE_SIMPLIFIED\" AbbrName=\"CHS\" "
        "NativeFontCtrl=\"1\" FullName=\"&#x7B80;&#x4F53;\">ignored text<child/></Language>\n"
        "  <anyName primarylangid=\"LANG_CHINESE\" SUBLANGID=\"SUBLANG_NEUTRAL\" abbrname=\"CHN\" "
        "nativefontctrl=\" 7x\" fullname=\"Save &amp;amp; Exit\"/>\n"
        "  <Language PrimaryLangID=\"LANG_KLINGON\" SubLangID=\"SUBLANG_NOWHERE\" AbbrName=\"KLI\" "
        "NativeFontCtrl=\"abc\" FullName=\"Unknown\"/>\n"
        "  <Language PrimaryLangID=\"LANG_GERMAN\" SubLangID=\"SUBLANG_GERMAN\" AbbrName=\"DEU\" "
        "FullName=\"no NativeFontCtrl\"/>\n");
    const SupportedLangTable table(file.path);
    ASSERT_EQ(table.LoadResult(), 0);
    const auto& entries = table.Entries();
    // The German element lacks NativeFontCtrl and is left out, so four elements give three
    // entries.
    ASSERT_EQ(entries.size(), 3u);

    // The id is the sublanguage shifted left 10 bits OR the primary: (0x02 << 10) | 0x04 = 0x0804.
    EXPECT_EQ(entries[0].langId, 0x0804);
    EXPECT_EQ(entries[0].abbrName, "CHS");
    EXPECT_TRUE(entries[0].nativeFontCtrl);
    EXPECT_EQ(entries[0].fullName, "\xE7\xAE\x80\xE4\xBD\x93");  // UTF-8, not converted

    // SUBLANG_NEUTRAL is 0, so the id is the bare primary, 0x04.
    EXPECT_EQ(entries[1].langId, 0x0004);
    EXPECT_TRUE(entries[1].nativeFontCtrl);  // read as a decimal number: " 7x" is 7
    EXPECT_EQ(entries[1].fullName, "Save & Exit");

    EXPECT_EQ(entries[2].langId, 0x0009);  // unknown names: English, no sublanguage
    // "abc" reads as 0, so the flag is false.
    EXPECT_FALSE(entries[2].nativeFontCtrl);
}

TEST(SupportedLangTable, BrokenFilesGiveAnEmptyTable)
{
    struct Case {
        const char* name;
        std::string content;
        int result;
    };
    // The root name is matched exactly, yet a wrong root still loads with result 0. Only the file
    // that is not well formed gives a nonzero result.
    const Case cases[] = {
        {"root in lower case", "<languagetable>" + Entry("LANG_GERMAN", "SUBLANG_GERMAN", "DEU") + "</languagetable>", 0},
        {"not well-formed", "<LanguageTable>" + Entry("LANG_GERMAN", "SUBLANG_GERMAN", "DEU"), 1006},
        {"no children", "<LanguageTable/>", 0},
    };
    for (const Case& c : cases) {
        xatest::TempDir dir;
        xatest::WriteFile(dir.File("t.xml"), c.content);
        const SupportedLangTable table(dir.File("t.xml"));
        EXPECT_EQ(table.LoadResult(), c.result) << c.name;
        EXPECT_TRUE(table.Entries().empty()) << c.name;

        // Even against an empty table a failed lookup overwrites the abbreviation with "ENG", and
        // 0x0407 normalizes to 9, English with no sublanguage.
        std::string abbreviation = "XXX";
        EXPECT_FALSE(FindLangAbbr(0x0407, abbreviation, table)) << c.name;
        EXPECT_EQ(abbreviation, "ENG");
        EXPECT_EQ(NormalizeLangId(0x0407, table), 9) << c.name;
    }
    // A file that can't be opened gives load result 2 and no entries.
    const SupportedLangTable missing("/nonexistent/LanguageTable.xml");
    EXPECT_EQ(missing.LoadResult(), 2);
    EXPECT_TRUE(missing.Entries().empty());
}

TEST(SupportedLangTable, NormalizeAndFindAbbreviation)
{
    const TableFile chinese(Entry("LANG_CHINESE", "SUBLANG_CHINESE_TRADITIONAL", "CHT") +
                            Entry("LANG_CHINESE", "SUBLANG_CHINESE_SIMPLIFIED", "CHS") +
                            Entry("LANG_ENGLISH", "SUBLANG_ENGLISH_US", "ENG"));
    const TableFile neutral(Entry("LANG_CHINESE", "SUBLANG_NEUTRAL", "CHN"));
    const SupportedLangTable twoChinese(chinese.path);
    const SupportedLangTable oneChinese(neutral.path);

    struct Case {
        const SupportedLangTable* table;
        uint32_t langId;
        uint16_t normalized;
        bool found;
        const char* abbreviation;
    };
    // From these cases: an id the table lists stays itself. If the table lists the primary
    // language only as neutral, the id becomes that neutral id (0x0804 gives 0x0004). Another
    // sublanguage of a listed primary stays unchanged but isn't found. An unlisted primary becomes
    // 9. FindLangAbbr matches exact ids only.
    const Case cases[] = {
        {&twoChinese, 0x0404, 0x0404, true, "CHT"},
        {&twoChinese, 0x0804, 0x0804, true, "CHS"},
        {&twoChinese, 0x0C04, 0x0C04, false, "ENG"},  // Hong Kong: kept, but not offered
        {&twoChinese, 0x0409, 0x0409, true, "ENG"},
        {&twoChinese, 0x0809, 0x0809, false, "ENG"},
        {&twoChinese, 0x0407, 0x0009, false, "ENG"},  // not offered at all
        {&twoChinese, 0x10804, 0x0804, true, "CHS"},  // only the low 16 bits are an id
        {&oneChinese, 0x0804, 0x0004, true, "CHN"},
        {&oneChinese, 0x0004, 0x0004, true, "CHN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeLangId(c.langId, *c.table), c.normalized) << std::hex << c.langId;
        std::string abbreviation;
        EXPECT_EQ(FindLangAbbr(c.normalized, abbreviation, *c.table), c.found) << std::hex << c.langId;
        EXPECT_EQ(abbreviation, c.abbreviation) << std::hex << c.langId;
    }
}

TEST(SupportedLangTable, TheProcessTableIsTheShippedFile)
{
    const auto table = GetSupportedLangTable();
    ASSERT_NE(table, nullptr);
    // The process table is created once; both calls return the same object.
    EXPECT_EQ(table, GetSupportedLangTable());
    // On failure the path where the shipped file was looked for is printed.
    ASSERT_EQ(table->LoadResult(), 0) << SysUtils::GetAppFilePath("\\lang\\LanguageTable.xml");
    std::string abbreviation;
    // Without a table argument, FindLangAbbr uses the process table.
    EXPECT_TRUE(FindLangAbbr(0x0409, abbreviation));
    EXPECT_EQ(abbreviation, "ENG");
    EXPECT_TRUE(FindLangAbbr(NormalizeLangId(0x0407, *table), abbreviation));
    EXPECT_EQ(abbreviation, "DEU");
    // The shipped file has no entry for 0x0411's primary language, so it falls back to 9.
    EXPECT_EQ(NormalizeLangId(0x0411, *table), 9);
}
