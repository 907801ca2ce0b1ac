/*
 * Checks the code-page conversion functions against Python's decoders. Each test batches its
 * inputs into one Python run through PythonDecode, then compares every conversion's success flag
 * and resulting bytes with what Python reported. Input Python accepts must come out as Python's
 * UTF-8 bytes, and input it rejects must leave the string untouched.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/CodePage.h"
#include "tests/support/ByteView.h"
#include "tests/support/Python.h"

namespace {

using xatest::Hex;

// Python's strict decoder of `codec` for each text: the UTF-8 bytes in hex,
// or ERR where it rejects the input.
std::vector<std::string> PythonDecode(const std::vector<std::pair<std::string, std::string>>& items)
{
    // One "codec hex" line per item, so output line i answers items[i].
    std::ostringstream input;
    for (const auto& [codec, bytes] : items)
        input << codec << ' ' << Hex(bytes) << '\n';
    // The script reads '-' as no bytes, prints '-' for an empty result so every answer is a
    // non-empty line, and prints ERR when the strict decoder raises.
    const char* script = R"(
import sys
for line in open(sys.argv[1]):
    codec, hexed = line.split()
    data = b'' if hexed == '-' else bytes.fromhex(hexed)
    try:
        out = data.decode(codec).encode('utf-8').hex()
        print(out or '-')
    except UnicodeDecodeError:
        print('ERR')
)";
    return xatest::AskPython(script, input.str());
}

} // namespace

// UTF-8 <-> ANSI (UTF-8 here) accepts exactly what Python's strict UTF-8
// decoder accepts, and a failure leaves the bytes as they were.
TEST(CodePage, Utf8AndAnsiAgreeWithPythonStrictUtf8)
{
    const std::string texts[] = {
        "",
        "plain",
        "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "\xc3",              // cut two-byte sequence
        "\xc0\xaf",          // overlong
        "\xe0\x80\xaf",      // overlong three-byte
        "\xed\xa0\x80",      // surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "ab\x80",
        "\xff",
        "\xef\xbf\xbf\xf4\x8f\xbf\xbf",  // U+FFFF, U+10FFFF
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const std::string& t : texts)
        items.emplace_back("utf-8", t);
    const std::vector<std::string> expected = PythonDecode(items);
    ASSERT_EQ(expected.size(), items.size());

    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& original = items[i].second;
        const bool valid = expected[i] != "ERR";
        // Each converter gets a fresh copy so one converter's change cannot hide another's; since
        // ANSI is UTF-8 here, success must also leave the bytes unchanged.
        for (bool (*convert)(std::string&) : {&Utf8ToAnsiInPlace, &Utf8ToAnsiCopy, &AnsiToUtf8InPlace}) {
            std::string text = original;
            EXPECT_EQ(convert(text), valid) << Hex(original);
            EXPECT_EQ(text, original) << Hex(original);
        }
    }
}

TEST(CodePage, InputEndsAtFirstZeroByte)
{
    std::string text("ab\0cd", 5);
    // "ab\0cd" becomes "ab": everything after the zero byte is dropped.
    EXPECT_TRUE(Utf8ToAnsiInPlace(text));
    EXPECT_EQ(text, "ab");
    text.assign("\xe9\0\xff", 3);
    // Only 0xE9 before the zero is decoded, giving é as UTF-8 C3 A9; the 0xFF after it is never
    // read.
    EXPECT_TRUE(CodePageToAnsiInPlace(text, 1252));
    EXPECT_EQ(text, "\xc3\xa9");
}

// Explicit code pages through iconv against Python's codecs.
TEST(CodePage, CodePageToAnsiAgreesWithPythonCodecs)
{
    struct Case {
        uint32_t codePage;
        const char* codec;
        std::string bytes;
    };
    // Each Windows code page is paired with Python's codec name; the undefined 0x81 in 1252, the
    // cut double-byte character in 932 and the cut UTF-8 sequence are expected to fail.
    const Case cases[] = {
        {1252, "cp1252", "\x80 caf\xe9 \x9c\xff"},
        {1252, "cp1252", "a\x81"},  // undefined in 1252
        {1251, "cp1251", "\xcf\xf0\xe8\xe2\xe5\xf2"},
        {1250, "cp1250", "\x8a\xe8\xf8"},
        {932, "cp932", "\x93\xfa\x96\x7b abc"},
        {932, "cp932", "ab\x93"},  // cut double-byte character
        {936, "gbk", "\xd6\xd0\xce\xc4"},
        {949, "cp949", "\xc7\xd1\xb1\xdb"},
        {28591, "latin-1", "\xe9\xff\xa0"},
        {28605, "iso8859-15", "\xa4\xbd"},
        {20866, "koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4"},
        {65001, "utf-8", "\xe2\x82\xac"},
        {65001, "utf-8", "\xe2\x82"},
        {1252, "cp1252", ""},
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const Case& c : cases)
        items.emplace_back(c.codec, c.bytes);
    const std::vector<std::string> expected = PythonDecode(items);
    ASSERT_EQ(expected.size(), items.size());

    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        std::string text = c.bytes;
        const bool ok = CodePageToAnsiInPlace(text, c.codePage);
        EXPECT_EQ(ok, expected[i] != "ERR") << c.codePage << ' ' << Hex(c.bytes);
        // On success the bytes must equal Python's hex exactly; on failure they must still equal
        // the input.
        EXPECT_EQ(Hex(text), ok ? expected[i] : Hex(c.bytes)) << c.codePage;
    }
}

TEST(CodePage, CodePageZeroAndUnknownCodePage)
{
    std::string text = "\xff not even UTF-8";
    // Code page 0 passes bytes through and reports success even though 0xFF is not valid UTF-8.
    EXPECT_TRUE(CodePageToAnsiInPlace(text, 0));
    EXPECT_EQ(text, "\xff not even UTF-8");
    // An unknown code page reports failure and leaves the text unchanged.
    EXPECT_FALSE(CodePageToAnsiInPlace(text, 4'000'000'000u));
    EXPECT_EQ(text, "\xff not even UTF-8");
}
