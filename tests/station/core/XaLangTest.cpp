/*
 * Checks CXaLang, which loads translation XML files into a dictionary keyed by the escaped source
 * text and answers Lookup with the caller's default when no usable entry exists. It also checks
 * the EscapeXmlText and UnescapeXmlText pair that produces those keys. Each test writes its XML
 * into a temporary folder through the Load helper. It then asserts lookups, the entry count, the
 * cuts for long texts and for too many entries, code page conversion, and that failed loads leave
 * earlier entries in place.
 */
#include <gtest/gtest.h>

#include "station/core/XaLang.h"
#include "tests/station/core/LangTestFiles.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Writes the XML under the given name in the temporary folder and loads it, printing the XML if
// Load fails. It returns the path so a test can compare it with Path().
std::string Load(CXaLang& lang, const xatest::TempDir& dir, const std::string& name, const std::string& xml)
{
    const std::string path = dir.File(name);
    xatest::WriteFile(path, xml);
    EXPECT_TRUE(lang.Load(path)) << xml;
    return path;
}

} // namespace

TEST(XaLang, EntriesAreLookedUpByTheirEscapedSourceText)
{
    xatest::TempDir dir;
    CXaLang lang;
    // The last argument is attribute text for the root element, which gives the root its own from
    // and to pair.
    Load(lang, dir, "DEU.xml",
         xatest::TranslationFile({{"Error", "Fehler"},
                                  {"Save & Exit", "Sichern & Beenden"},
                                  {"Line one/r/nLine two", "Zeile eins/r/nZeile zwei"},
                                  {"Up\nDown", "Auf/nAb"},
                                  {"<b> \"q\"", "<b> \"Q\""},
                                  {"Open", "\xC3\x96" "ffnen"},
                                  {"Twice", "first"},
                                  {"Twice", "second"},
                                  {"Empty", ""}},
                                 " from=\"Root\" to=\"Wurzel\""));
    struct Case {
        const char* key;
        const char* expected;
    };
    // Keys are passed as callers must pass them, already escaped. The raw "Save & Exit" misses,
    // while its &amp; form hits.
    const Case cases[] = {
        {"Root", "Wurzel"},  // the root is an entry too
        {"Error", "Fehler"},
        {"error", "default"},  // case-sensitive
        {"Save &amp; Exit", "Sichern & Beenden"},
        {"Save & Exit", "default"},
        {"Line one/r/nLine two", "Zeile eins/r/nZeile zwei"},
        {"Up/nDown", "Auf/nAb"},  // a real line break in the file matches "/n"
        {"&lt;b&gt; &quot;q&quot;", "<b> \"Q\""},
        {"Open\tCtrl+O", "\xC3\x96" "ffnen"},  // the part before the tab
        {"\tOpen", "default"},                 // a leading tab does not cut
        {"Twice", "second"},                   // the later entry wins
        {"Empty", "default"},                  // an empty translation is none
        {"", "default"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang.Lookup(c.key, "default"), c.expected) << c.key;
    // Path() gives the full path of the file that was loaded.
    EXPECT_EQ(lang.Path(), dir.File("DEU.xml"));
}

TEST(XaLang, FailedLoadsKeepTheDictionaryAndLoadsAddUp)
{
    xatest::TempDir dir;
    CXaLang lang;
    Load(lang, dir, "one.xml", xatest::TranslationFile({{"Error", "Fehler"}, {"Add", "Hinzuf\xC3\xBCgen"}}));

    // The Resource and String elements are never closed, so this XML is not well-formed and Load
    // must return false.
    xatest::WriteFile(dir.File("broken.xml"), "<Resource><String from=\"Error\" to=\"Broken\">");
    // The capture starts before the failing loads so their debug messages are caught; the missing
    // file's name must appear among them.
    xatest::DebugCapture capture;
    EXPECT_FALSE(lang.Load(dir.File("broken.xml")));
    EXPECT_FALSE(lang.Load(dir.File("missing.xml")));
    EXPECT_TRUE(capture.Contains("missing.xml"));
    EXPECT_EQ(lang.Lookup("Error", "-"), "Fehler");

    // A second file adds to the first; its element without "to" does not
    // take the first file's text of the same position.
    Load(lang, dir, "two.xml", "<Resource><a from=\"Delete\" to=\"L\xC3\xB6schen\"/><b FROM=\"Error\"/></Resource>");
    EXPECT_EQ(lang.Lookup("Delete", "-"), "L\xC3\xB6schen");
    EXPECT_EQ(lang.Lookup("Add", "-"), "Hinzuf\xC3\xBCgen");
    EXPECT_EQ(lang.Lookup("Error", "-"), "-");
    EXPECT_EQ(lang.Size(), 4u);  // "Error", "Add", "Delete" and the root's empty source text
}

TEST(XaLang, LongTextsAndTooManyEntriesAreCut)
{
    // Each repeat count gives well over 519 bytes made of a single multi-byte character, so any
    // cut must fall on a character boundary.
    std::string repeatedE, repeatedEuro, repeatedEmoji;
    for (int i = 0; i < 300; ++i)
        repeatedE += "\xC3\xA9";
    for (int i = 0; i < 600; ++i)
        repeatedEuro += "\xE2\x82\xAC";
    for (int i = 0; i < 300; ++i)
        repeatedEmoji += "\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        std::string to;
        size_t bytes;
    };
    // The cut keeps whole characters within 519 bytes. 259 two-byte letters make 518 bytes, 173
    // three-byte euro signs make exactly 519, and 129 four-byte emoji make 516, because a 130th
    // would make 520.
    const Case cases[] = {
        {"519 of 600 ASCII", std::string(600, 'x'), 519},
        {"259 whole two-byte letters", repeatedE, 518},
        {"520 units, then 173 whole euro signs", repeatedEuro, 519},
        {"260 surrogate pairs, then 129 whole emoji", repeatedEmoji, 516},
        {"short texts stay", "kurz", 4},
    };
    xatest::TempDir dir;
    for (const Case& c : cases) {
        CXaLang lang;
        Load(lang, dir, "long.xml", xatest::TranslationFile({{"Long", c.to}}));
        const std::string translated = lang.Lookup("Long", "");
        EXPECT_EQ(translated.size(), c.bytes) << c.name;
        // The kept text must be a prefix of the original, so the cut only drops the tail.
        EXPECT_EQ(c.to.compare(0, translated.size(), translated), 0) << c.name;
    }

    std::vector<std::pair<std::string, std::string>> many;
    // 70000 entries, k0 to k69999 in file order, go past the 65535-entry limit.
    for (int i = 0; i < 70000; ++i) {
        const std::string number = std::to_string(i);
        many.emplace_back(std::string("k").append(number), std::string("v").append(number));
    }
    CXaLang lang;
    xatest::DebugCapture capture;
    Load(lang, dir, "many.xml", xatest::TranslationFile(many));
    EXPECT_EQ(lang.Lookup("k65533", "-"), "v65533");  // the root and 65534 children
    EXPECT_EQ(lang.Lookup("k65534", "-"), "-");
    EXPECT_TRUE(capture.Contains("more than 65535 entries"));
}

TEST(XaLang, CodePage1258StoresDecomposedVietnamese)
{
    xatest::TempDir dir;
    CXaLang lang;
    // With a code page set, translations are converted from the file's UTF-8 before they are
    // stored. The expected values are single-byte code page text, not UTF-8.
    lang.SetCodePage(true, 1258);
    Load(lang, dir, "VIT.xml", xatest::TranslationFile({{"Vietnamese", "Vi\xE1\xBB\x87t"}, {"Sign", "\xE2\x82\xAC"}}));
    EXPECT_EQ(lang.Lookup("Vietnamese", ""), "\x56\x69\xEA\xF2\x74");
    EXPECT_EQ(lang.Lookup("Sign", ""), "\x80");

    CXaLang unknownPage;
    unknownPage.SetCodePage(true, 12345);
    Load(unknownPage, dir, "VIT.xml", xatest::TranslationFile({{"Vietnamese", "Vi\xE1\xBB\x87t"}}));
    EXPECT_EQ(unknownPage.Lookup("Vietnamese", "default"), "default");  // not convertible: no translation
}

TEST(XaLang, EscapeAndUnescape)
{
    struct Case {
        const char* text;
        const char* escaped;
        const char* roundTrip;
    };
    // Escaping turns a line feed into /n and CR LF into /r/n. It turns &, < and > and the double
    // quote into entities. A lone CR and the apostrophe are kept as they are.
    const Case cases[] = {
        {"Save & Exit", "Save &amp; Exit", "Save & Exit"},
        {"a\r\nb\nc", "a/r/nb/nc", "a\r\nb\nc"},
        {"<\"x\">", "&lt;&quot;x&quot;&gt;", "<\"x\">"},
        {"it's", "it's", "it's"},  // apostrophes stay
        {"a\rb", "a\rb", "a\rb"},
        {"&amp;", "&amp;amp;", "&amp;"},
        // Texts that already hold the escaped forms do not survive the trip.
        {"path/name", "path/name", "path\name"},
        {"&lt;", "&amp;lt;", "<"},
    };
    // In the path case, escaping leaves /n untouched and unescaping then reads it as a line feed,
    // giving path, a line feed and ame.
    for (const Case& c : cases) {
        std::string text = c.text;
        EscapeXmlText(text);
        EXPECT_EQ(text, c.escaped) << c.text;
        UnescapeXmlText(text);
        EXPECT_EQ(text, c.roundTrip) << c.text;
    }
    // Unescaping alone turns /n into a line feed and &lt; into <, whatever produced the text.
    std::string lone = "/n &lt;";
    UnescapeXmlText(lone);
    EXPECT_EQ(lone, "\n <");
}
