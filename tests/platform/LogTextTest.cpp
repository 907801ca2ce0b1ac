/*
 * Checks log text escaping. EscapeControlBytes turns control bytes, including 0x7f, into lowercase
 * \xNN escapes and leaves printable ASCII, backslashes and bytes from 0x80 up as they are. With
 * LogLineEnds::KeepCrLf only CR LF pairs stay. EscapeLogLine escapes every line end except one
 * final newline.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/LogText.h"

using platform::EscapeControlBytes;
using platform::EscapeLogLine;
using platform::LogLineEnds;

TEST(LogText, ControlBytesBecomeHexEscapes)
{
    struct Case {
        std::string text;
        LogLineEnds ends;
        std::string escaped;
    };
    // Under KeepCrLf only a CR directly followed by LF survives: in the all-line-end case the
    // first CR, the lone LF and the trailing CR are all escaped.
    const Case cases[] = {
        {"plain text: 100% \\ \"quoted\" ~", LogLineEnds::Escape, "plain text: 100% \\ \"quoted\" ~"},
        {std::string("a\0b", 3), LogLineEnds::Escape, "a\\x00b"},
        {"\x1b[31mred\x07\x7f\x1f", LogLineEnds::Escape, "\\x1b[31mred\\x07\\x7f\\x1f"},
        {"tab\there", LogLineEnds::Escape, "tab\\x09here"},
        {"one\r\ntwo\n", LogLineEnds::Escape, "one\\x0d\\x0atwo\\x0a"},
        {"one\r\ntwo\rthree\nfour\r\n", LogLineEnds::KeepCrLf, "one\r\ntwo\\x0dthree\\x0afour\r\n"},
        {"\r\r\n\n\r", LogLineEnds::KeepCrLf, "\\x0d\r\n\\x0a\\x0d"},
        {"caf\xc3\xa9 \x80\xff", LogLineEnds::Escape, "caf\xc3\xa9 \x80\xff"},
        {"", LogLineEnds::KeepCrLf, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlBytes(c.text, c.ends), c.escaped) << c.text;
}

TEST(LogText, ALogLineKeepsOnlyItsOwnFinalLineEnd)
{
    EXPECT_EQ(EscapeLogLine("login to xasp://a\x1b[2J failed\n"), "login to xasp://a\\x1b[2J failed\n");
    EXPECT_EQ(EscapeLogLine("forged\n[OTHER] line"), "forged\\x0a[OTHER] line");
    // Of two trailing newlines, only the last counts as the line's own end; the first is escaped.
    EXPECT_EQ(EscapeLogLine("two ends\n\n"), "two ends\\x0a\n");
    EXPECT_EQ(EscapeLogLine("\n"), "\n");
    EXPECT_EQ(EscapeLogLine(""), "");
}
