/*
 * Checks that Format writes the first line unchanged, then one "Name: value" line per header,
 * sorted by the bytes of the names, with string, signed and unsigned values written as decimal
 * text. Setting a name again replaces its value, wiping an unknown name does nothing, and clearing
 * the headers keeps the first line.
 */
#include <gtest/gtest.h>

#include <string>

#include "xasp/TextHeaderBlock.h"

TEST(TextHeaderBlock, HeadersComeOutInByteOrderOfTheirNames)
{
    CTextHeaderBlock block;
    block.SetFirstLine("USERLOGIN xasp://h XASP/1.0\r\n");
    block.SetHeader("Username", "admin");
    block.SetHeader("ClientCodepageCap", 65001u);
    block.SetHeader("CSeq", -3);
    block.SetHeader("Client-GUID", std::string("{g}"));
    block.SetHeader("accept", 1);
    std::string text;
    block.Format(text);
    // Byte order puts "CSeq" before "Client-GUID" ('S' is below 'l'), "Client-GUID" before
    // "ClientCodepageCap" ('-' is below 'C'), and lower-case "accept" after every upper-case name.
    EXPECT_EQ(text,
              "USERLOGIN xasp://h XASP/1.0\r\n"
              "CSeq: -3\r\n"
              "Client-GUID: {g}\r\n"
              "ClientCodepageCap: 65001\r\n"
              "Username: admin\r\n"
              "accept: 1\r\n");
}

TEST(TextHeaderBlock, EmptyFirstLineReplaceAndClear)
{
    CTextHeaderBlock block;
    block.SetHeader("Content-Type", "multipart/mixed; boundary=x");
    std::string text;
    block.Format(text);
    EXPECT_EQ(text, "Content-Type: multipart/mixed; boundary=x\r\n");

    block.SetHeader("Content-Type", "text/plain");
    block.SetHeader("Big", 4294967295u);
    block.Format(text);
    EXPECT_EQ(text, "Big: 4294967295\r\nContent-Type: text/plain\r\n");

    block.WipeHeader("Big");
    block.WipeHeader("Missing");
    block.Format(text);
    EXPECT_EQ(text, "Content-Type: text/plain\r\n");

    block.ClearHeaders();
    block.SetFirstLine("X");
    block.Format(text);
    EXPECT_EQ(text, "X");
}

TEST(TextHeaderBlock, BytesAboveAsciiSortAfterIt)
{
    CTextHeaderBlock block;
    block.SetHeader("\xc3\xa9", 1);
    block.SetHeader("z", 2);
    std::string text;
    block.Format(text);
    // The two name bytes 0xC3 0xA9 sort after 'z' (0x7A), so names compare as unsigned bytes.
    EXPECT_EQ(text, "z: 2\r\n\xc3\xa9: 1\r\n");
}
