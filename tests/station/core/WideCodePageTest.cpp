/*
 * Tests conversion of UTF-16 text to Windows code pages and between UTF-8 and UTF-16, using Python
 * as the oracle. Convert lays a u16string out as little-endian bytes and passes them to
 * ConvertWideToCodePage. The tests cover Vietnamese tone splitting for code page 1258 against
 * unicodedata, output in several code pages against Python's codecs, byte-order marks, terminators
 * and failures, and the limits of Utf8ToWide.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "station/core/WideCodePage.h"
#include "tests/support/ByteView.h"
#include "tests/support/Python.h"

namespace {

using xatest::Hex;

int Convert(const std::u16string& text, uint32_t codePage, std::string& out)
{
    // ConvertWideToCodePage takes raw bytes, so the text is laid out little-endian first; it
    // returns the number of bytes written.
    const std::string bytes = WideToLittleEndianBytes(text);
    return ConvertWideToCodePage(bytes.data(), bytes.size(), codePage, out);
}

} // namespace

TEST(WideCodePage, VietnameseDecompositionAgreesWithUnicodeAndCodePage1258)
{
    // Python's oracle: each Vietnamese letter that code page 1258 has no byte
    // for splits into NFC of its canonical decomposition without the tone
    // mark (a letter of code page 1258) and the tone mark; every other unit
    // of the first 12 K stays itself.
    const char* script = R"(
import unicodedata
tones = {0x300, 0x301, 0x303, 0x309, 0x323}
letters = [0xC3, 0xCC, 0xD2, 0xD5, 0xDD, 0xE3, 0xEC, 0xF2, 0xF5, 0xFD, 0x128, 0x129, 0x168, 0x169]
letters += range(0x1EA0, 0x1EFA)
for u in range(0x20, 0x3000):
    base, mark = u, 0
    if u in letters:
        c = chr(u)
        try:
            c.encode('cp1258')
            raise SystemExit('%04X is in code page 1258' % u)
        except UnicodeEncodeError:
            pass
        d = unicodedata.normalize('NFD', c)
        [tone] = [m for m in d if ord(m) in tones]
        rest = unicodedata.normalize('NFC', d.replace(tone, ''))
        rest.encode('cp1258')
        assert unicodedata.normalize('NFC', rest + tone) == c
        base, mark = ord(rest), ord(tone)
    print('%04X %04X %04X' % (u, base, mark))
)";
    // The script prints one line per unit from 0x20 up to 0x2FFF: the unit, its base and its mark,
    // with mark 0 for a unit left whole. It fails if a listed letter turns out to be in code page
    // 1258 or doesn't split back cleanly.
    std::string output;
    ASSERT_EQ(xatest::RunPython(script, {}, output), 0);
    std::istringstream lines(output);
    int decomposed = 0;
    int seen = 0;
    // Reads hex triples until the output ends; seen counts every line, skipped ones included.
    for (unsigned unit, base, mark; lines >> std::hex >> unit >> base >> mark; ++seen) {
        if (unit == 0xD0 || unit == 0xF0)
            continue;  // the eth letters stand for the D with stroke, below
        const VietnameseParts parts = DecomposeVietnamese(static_cast<char16_t>(unit));
        EXPECT_EQ(parts.base, base) << std::hex << unit;
        EXPECT_EQ(parts.mark, mark) << std::hex << unit;
        decomposed += mark != 0;
    }
    // 0x3000 - 0x20 = 12256 lines, one per unit.
    EXPECT_EQ(seen, 0x3000 - 0x20);
    // 14 listed letters plus 0x1EA0 to 0x1EF9 (0x5A = 90 units) give 104, and the script proves
    // each of them has exactly one tone mark.
    EXPECT_EQ(decomposed, 104);

    // A letter with circumflex and tone keeps the circumflex in its base (0x1EA4 gives 0x00C2 plus
    // acute). The eth letters give D with stroke, 0xFEFF gives a space, and 0x1EFA, just past the
    // range, stays itself.
    const std::pair<char16_t, VietnameseParts> fixed[] = {
        {0x1EA4, {0x00C2, 0x0301}}, {0x1EAC, {0x00C2, 0x0323}}, {0x1EDA, {0x01A0, 0x0301}},
        {0x00C3, {0x0041, 0x0303}}, {0x00D0, {0x0110, 0}},      {0x00F0, {0x0111, 0}},
        {0xFEFF, {0x0020, 0}},      {0x0041, {0x0041, 0}},      {0x1EFA, {0x1EFA, 0}},
    };
    for (const auto& [unit, parts] : fixed) {
        EXPECT_EQ(DecomposeVietnamese(unit).base, parts.base) << std::hex << static_cast<unsigned>(unit);
        EXPECT_EQ(DecomposeVietnamese(unit).mark, parts.mark) << std::hex << static_cast<unsigned>(unit);
    }
}

TEST(WideCodePage, ConversionAgreesWithPythonCodecs)
{
    struct Case {
        uint32_t codePage;
        std::u16string text;
    };
    const Case cases[] = {
        {1252, u"Gr\u00FC\u00DFe \u20AC 100"},
        {1252, u"\u0100 x \U0001F600 y"},  // characters the code page lacks
        {1251, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {1253, u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {1256, u"\u0645\u0631\u062D\u0628\u0627"},
        {932, u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8"},
        {936, u"\u7B80\u4F53\u4E2D\u6587"},
        {1258, u"Vi\u1EC7t Nam \u0110\u00E0 N\u1EB5ng \u1EE8ng"},
        {1258, u"\u1EA0\u1EA4\u1EAC\u1EDA\u00C3\u00D5\u0129"},
        {65001, u"Gr\u00FC\u00DFe \U0001F600"},
        {0, u"\u00E9t\u00E9"},  // the system code page, UTF-8
    };
    // Texts travel as hex of their UTF-8, so every character passes the line-based input intact.
    std::ostringstream input;
    for (const Case& c : cases)
        input << c.codePage << ' ' << Hex(WideToUtf8(c.text)) << '\n';
    // Pages 0 and 65001 use UTF-8. For 1258, characters the page lacks are split into base and
    // tone first. Anything still missing becomes '?' through errors='replace', and an empty result
    // prints '-'.
    const char* script = R"(
import sys, unicodedata
tones = {0x300, 0x301, 0x303, 0x309, 0x323}
def split_tone(c):
    d = unicodedata.normalize('NFD', c)
    marks = [m for m in d if ord(m) in tones]
    if len(marks) != 1:
        return c
    rest = unicodedata.normalize('NFC', d.replace(marks[0], ''))
    return rest + marks[0]
for line in open(sys.argv[1]):
    page, hexed = line.split()
    text = bytes.fromhex(hexed).decode('utf-8')
    if page in ('0', '65001'):
        codec = 'utf-8'
    else:
        codec = 'cp' + page
    if page == '1258':
        out = []
        for c in text:
            try:
                c.encode(codec)
                out.append(c)
            except UnicodeEncodeError:
                out.append(split_tone(c))
        text = ''.join(out)
    print(text.encode(codec, errors='replace').hex() or '-')
)";
    const std::vector<std::string> expected = xatest::AskPython(script, input.str());
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string out;
        const int written = Convert(cases[i].text, cases[i].codePage, out);
        EXPECT_EQ(Hex(out), expected[i]) << "code page " << cases[i].codePage;
        // The returned count must equal the length of the output.
        EXPECT_EQ(written, static_cast<int>(out.size()));
    }
}

TEST(WideCodePage, MarksTerminatorsAndFailures)
{
    std::string out;
    // The result is V, i, the base with circumflex (0xEA), the dot-below tone (0xF2) and t: 5
    // bytes.
    EXPECT_EQ(Convert(u"Vi\u1EC7t", 1258, out), 5);
    EXPECT_EQ(Hex(out), "5669eaf274");

    struct Case {
        const char* name;
        std::string bytes;
        uint32_t codePage;
        const char* expected;
    };
    // A leading FF FE or FE FF is skipped, and so is FF FE 00 00, while the rest is still read
    // little-endian. A text that is only the mark gives a space. Conversion stops at the first
    // U+0000, an odd last byte is dropped, and a lone surrogate becomes '?'.
    const Case cases[] = {
        {"little-endian mark", std::string("\xFF\xFE" "A\0B\0", 6), 1252, "AB"},
        {"big-endian mark", std::string("\xFE\xFF" "A\0B\0", 6), 1252, "AB"},
        {"mark with two zero bytes", std::string("\xFF\xFE\0\0" "A\0", 6), 1252, "A"},
        {"short text keeps its mark", std::string("\xFF\xFE", 2), 1258, " "},
        {"up to the first U+0000", std::string("A\0B\0\0\0C\0", 8), 1252, "AB"},
        {"odd last byte ignored", std::string("A\0B", 3), 1252, "A"},
        {"lone surrogate", std::string("A\0\x00\xD8" "B\0", 6), 1252, "A?B"},
        {"empty", std::string(), 1252, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertWideToCodePage(c.bytes.data(), c.bytes.size(), c.codePage, out),
                  static_cast<int>(std::string(c.expected).size()))
            << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }

    // An unknown code page returns kConvertFailed and empties out.
    out = "stale";
    EXPECT_EQ(Convert(u"abc", 12345, out), kConvertFailed);
    EXPECT_EQ(out, "");
}

TEST(WideCodePage, Utf8AndUtf16RoundTripWithLimits)
{
    // Utf8ToWide's second argument limits UTF-16 units: with 4, "a", "é" and "€" fit but the
    // emoji's two units would make 5, so it is left out; with 5 the emoji fits but "z" does not.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, e-acute, euro, emoji, z
    EXPECT_EQ(Utf8ToWide(text, 100), u"a\u00E9\u20AC\U0001F600z");
    EXPECT_EQ(WideToUtf8(Utf8ToWide(text, 100)), text);
    // A cut never splits a surrogate pair.
    EXPECT_EQ(Utf8ToWide(text, 4), u"a\u00E9\u20AC");
    EXPECT_EQ(Utf8ToWide(text, 5), u"a\u00E9\u20AC\U0001F600");
    // Bytes that are no UTF-8 become U+FFFD; a lone surrogate too on the way back.
    EXPECT_EQ(Utf8ToWide("\xC0\xAF" "a\xED\xA0\x80", 100), u"\uFFFD\uFFFDa\uFFFD");
    EXPECT_EQ(WideToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
}
