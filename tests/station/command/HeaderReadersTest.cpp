/*
 * Checks the header readers from common/HeaderReaders.h against tables of heads, keys and expected
 * outputs. The tables cover the text readers, the integer and float readers, the URL host reader,
 * the checked readers that return a HeaderNumber outcome, and the CHeaderKeyIndex lookup. Each row
 * starts its output at a known value, so every case shows whether the reader wrote, cleared or
 * kept that value. The key index is checked against a plain GetHeaderValueN search of the same
 * head. This runs first on hand-picked heads and keys, then on every head of up to seven
 * characters over a four-symbol alphabet.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/HeaderReaders.h"

namespace {

// Written into the output before each table call, so a row that expects it shows that the reader
// never touched its output.
constexpr const char* kKept = "<default>";

// One row per reader call: the reader's name picks the function; `expect` is
// the output after the call (kKept: the caller's default stayed).
struct TextCase {
    const char* reader;
    std::string head;
    const char* key;
    // Used only by the ValueN and StringN rows as the character limit; the other rows leave it at
    // 0.
    int n;
    bool found;
    std::string expect;
};

// Any reader name not matched by the earlier tests, "WordString" included, falls through to
// GetHeaderWordString.
bool CallText(const TextCase& c, std::string& out)
{
    // Copied into a std::string so the comparisons below compare text rather than pointers.
    const std::string reader = c.reader;
    if (reader == "Value")
        return GetHeaderValue(c.head, c.key, out);
    if (reader == "ValueN")
        return GetHeaderValueN(c.head, c.key, out, c.n);
    if (reader == "Word")
        return GetHeaderWord(c.head, c.key, out);
    if (reader == "String")
        return GetHeaderString(c.head, c.key, out);
    if (reader == "StringN")
        return GetHeaderStringN(c.head, c.key, out, c.n);
    return GetHeaderWordString(c.head, c.key, out);
}

} // namespace

TEST(HeaderReaders, TextValuesFollowTheKeyAnywhereRule)
{
    // In the shared head, the Url value has three leading blanks and one trailing blank,
    // UserSessionNo holds two words, and Name appears twice so the first-occurrence rows can be
    // checked.
    const std::string show = "SHOW XAMX/1.0\r\nUrl:   http://10.0.0.1/a b \r\nUserSessionNo: ABC def\r\n"
                             "Name: first\r\nName: second\r\n\r\n";
    const TextCase cases[] = {
        // blanks after the key are skipped, trailing blanks kept, value ends at CR
        {"Value", show, "Url:", 0, true, "http://10.0.0.1/a b "},
        {"Value", "Url:\r\nPort: 9\r\n\r\n", "Url:", 0, true, ""},
        {"Value", "Url:", "Url:", 0, true, ""},
        {"Value", "Url: x\ny", "Url:", 0, true, "x"},
        {"Value", show, "Missing:", 0, false, kKept},
        // case-sensitive: "url:" is not "Url:"
        {"Value", show, "url:", 0, false, kKept},
        // first occurrence wins
        {"Value", show, "Name:", 0, true, "first"},
        // the key is found inside a longer key that ends the same way
        {"Value", "FailoverPort: 7\r\nPort: 9\r\n\r\n", "Port:", 0, true, "7"},
        // not only at a line start: inside a value too
        {"Value", "Note: see Url: inner\r\nUrl: outer\r\n", "Url:", 0, true, "inner"},
        // tabs are not blanks
        {"Value", "Url:\tx\r\n", "Url:", 0, true, "\tx"},
        // the head ends at its first NUL
        {"Value", std::string("Url: ab\0cd\r\n", 12), "Url:", 0, true, "ab"},
        {"Value", std::string("A: 1\r\n\0Url: x\r\n", 15), "Url:", 0, false, kKept},
        {"Word", show, "UserSessionNo:", 0, true, "ABC"},
        {"Word", "UserSessionNo: ab;cd\r\n", "UserSessionNo:", 0, true, "ab"},
        {"Word", "UserSessionNo:\r\n", "UserSessionNo:", 0, true, ""},
        {"Word", "K:   w\r\n", "K:", 0, true, "w"},
        {"Word", show, "Nope:", 0, false, kKept},
        // N: CR and LF are taken like any character, only the end stops it
        {"ValueN", "Data: ab\r\ncd", "Data:", 6, true, "ab\r\ncd"},
        {"ValueN", "Data: ab\r\ncd", "Data:", 3, true, "ab\r"},
        {"ValueN", "Data: ab", "Data:", 50, true, "ab"},
        {"ValueN", "Data: ab", "Data:", 0, true, ""},
        {"ValueN", "Data: ab", "Data:", -1, false, kKept},
        {"ValueN", "Data: ab", "Other:", 2, false, kKept},
        {"String", show, "Url:", 0, true, "http://10.0.0.1/a b "},
        {"String", show, "Missing:", 0, false, kKept},
        {"StringN", "Data: abcdef", "Data:", 2, true, "ab"},
        {"StringN", "Data: abcdef", "Data:", -5, false, kKept},
        {"WordString", show, "UserSessionNo:", 0, true, "ABC"},
        {"WordString", show, "Missing:", 0, false, kKept},
    };
    for (const auto& c : cases) {
        // Reset for each row, so a reader that fails shows the sentinel rather than the previous
        // row's value.
        std::string out = kKept;
        const bool found = CallText(c, out);
        // PrintToString shows CR, LF and NUL escaped in failure messages, so heads that differ
        // only in line ends can be told apart.
        EXPECT_EQ(found, c.found) << c.reader << " " << c.key << " in " << testing::PrintToString(c.head);
        EXPECT_EQ(out, c.expect) << c.reader << " " << c.key << " in " << testing::PrintToString(c.head);
    }
}

TEST(HeaderReaders, NumbersSetZeroOnAFoundKeyExceptUInt32)
{
    constexpr int kIntDefault = 77;
    constexpr uint32_t kU32Default = 77;
    // uintValue is an int because GetHeaderUInt writes into an int here, so "4294967295" comes
    // back as -1 in that column.
    struct Case {
        std::string head;
        bool intRead;
        int intValue;     // GetHeaderInt
        bool uintRead;
        int uintValue;    // GetHeaderUInt
        uint32_t u32Value;  // GetHeaderUInt32 (read as uintRead)
    };
    // A negative text wraps for UInt32: "-5" is expected as static_cast<uint32_t>(-5), which is
    // 4294967291. Int and UInt stop at the first non-digit, so "12abc" reads as 12.
    const Case cases[] = {
        {"Port: 5210\r\n", true, 5210, true, 5210, 5210},
        // a letter: Int and UInt set 0 and fail, UInt32 keeps the caller's value
        {"Port: x\r\n", false, 0, false, 0, kU32Default},
        {"Port:\r\n\r\n", false, 0, false, 0, kU32Default},
        // white space, CR and LF included, is skipped before the number
        {"Port:\r\n 42\r\n", true, 42, true, 42, 42},
        {"Port: -5\r\n", true, -5, true, -5, static_cast<uint32_t>(-5)},
        {"Port: 12abc\r\n", true, 12, true, 12, 12},
        {"Port: 4294967295\r\n", true, -1, true, -1, 4294967295u},
        {"FailoverPort: 7\r\nPort: 9\r\n", true, 7, true, 7, 7},
        // missing key: everything untouched
        {"Other: 3\r\n", false, kIntDefault, false, kIntDefault, kU32Default},
    };
    for (const auto& c : cases) {
        int i = kIntDefault;
        int u = kIntDefault;
        uint32_t u32 = kU32Default;
        // UInt32 shares the uintRead column, and its expected success is also tied to "Port:"
        // being somewhere in the head.
        const bool keyPresent = c.head.find("Port:") != std::string::npos;
        EXPECT_EQ(GetHeaderInt(c.head, "Port:", i), c.intRead) << c.head;
        EXPECT_EQ(i, c.intValue) << c.head;
        EXPECT_EQ(GetHeaderUInt(c.head, "Port:", u), c.uintRead) << c.head;
        EXPECT_EQ(u, c.uintValue) << c.head;
        EXPECT_EQ(GetHeaderUInt32(c.head, "Port:", u32), c.uintRead && keyPresent) << c.head;
        EXPECT_EQ(u32, c.u32Value) << c.head;
    }
}

TEST(HeaderReaders, FloatSetsZeroWhenFoundAndKeepsWhenMissing)
{
    struct Case {
        const char* head;
        bool read;
        float value;
    };
    const Case cases[] = {
        {"Zoom: 1.5\r\n", true, 1.5f},
        {"Zoom: -0.25x\r\n", true, -0.25f},
        {"Zoom: abc\r\n", false, 0.0f},
        {"Other: 2\r\n", false, 9.0f},
    };
    for (const auto& c : cases) {
        // Starting at 9.0f tells the missing-key row, which keeps 9, apart from the unparsable
        // row, which is set to 0.
        float value = 9.0f;
        EXPECT_EQ(GetHeaderFloat(c.head, "Zoom:", value), c.read) << c.head;
        EXPECT_FLOAT_EQ(value, c.value) << c.head;
    }
}

TEST(HeaderReaders, UrlHostKeepsPortAndStopsAtThePath)
{
    struct Case {
        const char* url;
        bool found;
        const char* host;
    };
    const Case cases[] = {
        {"http://10.0.0.1:8080/api/RPC", true, "10.0.0.1:8080"},
        {"rtsp://user@cam.local/live", true, "user@cam.local"},
        {"http://10.0.0.1", true, "10.0.0.1"},
        {"http://", true, ""},
        {"x://a/b://c/d", true, "a"},
        {"10.0.0.1:80/path", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // Starting at "old" shows that a failing call still overwrites the output, here with an
        // empty string.
        std::string host = "old";
        EXPECT_EQ(GetUrlHost(c.url, host), c.found) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
    }
}

TEST(HeaderReaders, CheckedNumbersReportWhatDoesNotFitTheirField)
{
    using N = HeaderNumber;
    struct Case {
        const char* value;  // after "K:"; nullptr: no key at all
        N asInt;
        int intValue;        // after the read, from 77
        N asUnsigned;
        uint32_t unsignedValue;  // from 77
    };
    // The int range is INT32_MIN..INT32_MAX. The unsigned reader accepts -2147483648..4294967295,
    // with negatives wrapping: "-1" gives 4294967295 and "-2147483648" gives 2147483648.
    // OutOfRange and Missing leave 77 in place, while NotANumber writes 0.
    const Case cases[] = {
        {" 0", N::Read, 0, N::Read, 0},
        {" 2147483647", N::Read, 2147483647, N::Read, 2147483647u},
        {" 2147483648", N::OutOfRange, 77, N::Read, 2147483648u},
        {" -2147483648", N::Read, INT32_MIN, N::Read, 2147483648u},
        {" -2147483649", N::OutOfRange, 77, N::OutOfRange, 77},
        {" 4294967295", N::OutOfRange, 77, N::Read, 4294967295u},
        {" 4294967296", N::OutOfRange, 77, N::OutOfRange, 77},
        {" -1", N::Read, -1, N::Read, 4294967295u},
        {" 99999999999999999999999999", N::OutOfRange, 77, N::OutOfRange, 77},
        {"\r\n +12abc", N::Read, 12, N::Read, 12},
        {" 000000000000000000000042", N::Read, 42, N::Read, 42},
        {" x", N::NotANumber, 0, N::NotANumber, 0},
        {" -", N::NotANumber, 0, N::NotANumber, 0},
        {nullptr, N::Missing, 77, N::Missing, 77},
    };
    for (const Case& c : cases) {
        // A null value builds a head with no K: line at all, which gives the Missing outcome.
        const std::string head = c.value != nullptr ? std::string("GET X\r\nK:") + c.value + "\r\n" : "GET X\r\n";
        // The checked readers search an index built once from the head, not the head text itself.
        const CHeaderKeyIndex keys(head);
        int i = 77;
        uint32_t u = 77;
        EXPECT_EQ(ReadHeaderInt(keys, "K:", i), c.asInt) << head;
        EXPECT_EQ(i, c.intValue) << head;
        EXPECT_EQ(ReadHeaderUInt32(keys, "K:", u), c.asUnsigned) << head;
        EXPECT_EQ(u, c.unsignedValue) << head;
    }

    struct FloatCase {
        const char* value;
        N outcome;
        float result;  // from 7
    };
    // A value past float's range (1e39 or -1e39) is OutOfRange and keeps 7. Underflow such as
    // 1e-50 reads as 0, and "inf" reads as infinity.
    const FloatCase floats[] = {
        {" 1.5", N::Read, 1.5f},
        {" 3.4e38", N::Read, 3.4e38f},
        {" 1e39", N::OutOfRange, 7},
        {" -1e39", N::OutOfRange, 7},
        {" 1e-50", N::Read, 0},
        {" inf", N::Read, std::numeric_limits<float>::infinity()},
        {" z", N::NotANumber, 0},
    };
    for (const FloatCase& c : floats) {
        const std::string head = std::string("GET X\r\nK:") + c.value + "\r\n";
        const CHeaderKeyIndex keys(head);
        float f = 7;
        EXPECT_EQ(ReadHeaderFloat(keys, "K:", f), c.outcome) << head;
        EXPECT_EQ(f, c.result) << head;
    }
}

namespace {

// What the plain readers find: the text after the key's first occurrence.
std::string PlainFind(std::string_view head, std::string_view key)
{
    std::string value;
    // The limit of 1 << 20 (1048576) is longer than any head here, so GetHeaderValueN returns the
    // whole rest after the key, CR and LF included, with leading spaces skipped.
    return GetHeaderValueN(head, key, value, 1 << 20) ? "found:" + value : "missing";
}

std::string IndexedFind(const CHeaderKeyIndex& keys, std::string_view key)
{
    // FindAfterKey hands back everything after the key's first match; only spaces are stripped
    // here, since tabs are not blanks to the plain readers.
    std::string_view rest;
    if (!keys.FindAfterKey(key, rest))
        return "missing";
    // The same form as GetHeaderValueN: blanks skipped.
    const size_t first = rest.find_first_not_of(' ');
    // A rest made only of spaces gives an empty value, as GetHeaderValueN gives for a key with
    // nothing after it.
    return "found:" + std::string(first == std::string_view::npos ? std::string_view{} : rest.substr(first));
}

} // namespace

TEST(HeaderReaders, KeyIndexFindsWhatTheSearchOfTheWholeHeadFinds)
{
    // A 61-character key, used both inside the third head and in the key list, so that long keys
    // are compared too.
    const std::string longKey = std::string(60, 'L') + ":";
    // The heads cover keys inside values, keys that are the tail of longer keys, a leading colon,
    // doubled colons, a NUL in mid-head, a head with no colon, and an empty head.
    const std::string heads[] = {
        "SHOW XAMX/1.0\r\nFailoverPort: 7\r\nPort: 9\r\nUrl: xasp://h:80/p\r\n\r\n",
        "Note: see Url: inner\r\nUrl: outer\r\nGrid1-Cam2-Url: g\r\nGrid11-Cam2-Url: h\r\n",
        ":lead\r\nA:B: two\r\n::\r\nX: " + longKey + " v\r\n" + longKey + " w\r\n",
        std::string("Url: ab\0Port: 1\r\n", 17),
        "no colon at all",
        "",
    };
    // The keys include ones with no trailing colon, the empty key, a key holding a NUL after its
    // colon, and tails such as "rl:" and "L:" that match only inside longer keys.
    const std::string keys[] = {"Port:", "FailoverPort:", "Url:", "rl:", ":", "::", "B:", "A:B:", "Grid1-Cam2-Url:",
                                "Grid11-Cam2-Url:", "1-Cam2-Url:", longKey, "L:", "Missing:", "", "Url",
                                std::string("Port:\0x", 7), "lead", "X: "};
    for (const std::string& head : heads) {
        const CHeaderKeyIndex index(head);
        for (const std::string& key : keys)
            EXPECT_EQ(IndexedFind(index, key), PlainFind(head, key)) << "head " << head << " key " << key;
    }
}

// Every key of up to three characters ending with ':' over an alphabet of
// colons, letters and line ends, in every head of up to seven characters:
// the index and the plain search always agree.
TEST(HeaderReaders, KeyIndexAgreesWithTheSearchOnEveryShortHead)
{
    // Four symbols give 4^0 + 4^1 + … + 4^7 = 21845 heads.
    const std::string alphabet = "ab:\n";
    std::vector<std::string> heads{""};
    // Each pass extends only the heads added by the previous pass (indices begin..end), so the
    // heads of length L are built from those of length L-1.
    for (size_t length = 1, begin = 0; length <= 7; ++length) {
        const size_t end = heads.size();
        for (size_t i = begin; i < end; ++i)
            for (const char c : alphabet)
                heads.push_back(heads[i] + c);
        begin = end;
    }
    // The keys are heads of length 1 to 3 that end in ':', which gives 1 + 4 + 16 = 21 keys.
    std::vector<std::string> keys;
    for (const std::string& head : heads)
        if (head.size() <= 3 && !head.empty() && head.back() == ':')
            keys.push_back(head);
    int compared = 0;
    for (const std::string& head : heads) {
        const CHeaderKeyIndex index(head);
        for (const std::string& key : keys) {
            // ASSERT_EQ leaves the test at the first mismatch instead of printing hundreds of
            // thousands of failures.
            ASSERT_EQ(IndexedFind(index, key), PlainFind(head, key)) << "head " << head << " key " << key;
            ++compared;
        }
    }
    // 21845 heads times 21 keys makes 458745 comparisons, well above the floor checked here.
    EXPECT_GT(compared, 100000);
}
