/*
 * Table-driven checks for the POS text helpers. They cover SplitByAny on two separators with and
 * without keeping them, SplitPOSLines into keyed entries, and SplitPOSTextBlocks normalising a
 * packet and reporting start and end markers. They also cover marker removal, and building a
 * metadata block from byte ranges. The Texts overloads turn results into std::string vectors so
 * EXPECT_EQ can compare and print them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/bridge/PosTextSplit.h"
#include "station/bridge/PosTransactionInfo.h"

namespace {

std::vector<std::string> Texts(const QList<QString>& pieces)
{
    std::vector<std::string> out;
    for (const QString& piece : pieces)
        out.push_back(piece.toStdString());
    return out;
}

std::vector<std::string> Texts(const POSTextEntryList& entries)
{
    std::vector<std::string> out;
    for (const POSTextEntry& entry : entries)
        out.push_back(entry.text.toStdString());
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(SplitByAny, Table)
{
    struct Case {
        std::string text;
        bool keep;
        Lines pieces;
    };
    // An empty input yields one empty piece. When separators are dropped, a trailing one adds no
    // empty piece, but a leading or doubled one does. With keep, each separator becomes its own
    // piece and an empty piece sits between adjacent ones, so "a\n\r\n" gives a, \n, "", \r\n.
    const Case cases[] = {
        {"", false, {""}},
        {"\r\n", false, {"\r\n"}},
        {"\n", true, {"\n"}},
        {"a\r\nb", false, {"a", "b"}},
        {"a\r\nb\r\n", false, {"a", "b"}},  // no trailing empty piece
        {"a\nb\r\nc", false, {"a", "b", "c"}},
        {"a\r\n\r\nb", false, {"a", "", "b"}},
        {"\r\na", false, {"", "a"}},
        {"a\r\nb", true, {"a", "\r\n", "b"}},
        {"a\n\r\n", true, {"a", "\n", "", "\r\n"}},
    };
    // The case text is streamed so a failure names its input.
    for (const Case& c : cases)
        EXPECT_EQ(Texts(SplitByAny(QString::fromStdString(c.text), "\r\n", "\n", c.keep)), c.pieces) << c.text;
    // On equal positions the first separator wins.
    EXPECT_EQ(Texts(SplitByAny("xaby", "ab", "a", true)), (Lines{"x", "ab", "y"}));
}

TEST(SplitPOSLines, MarkersBecomePiecesAndATrailingLineEndAddsAnEmptyEntry)
{
    POSTextEntryList list;
    // Each marker becomes a piece of its own, with an empty entry first and last. Every entry
    // carries the key 7 and a false marker flag.
    SplitPOSLines(7, true, list, "[# Start #]A[# End #]\r\nB\r\n");
    EXPECT_EQ(Texts(list), (Lines{"", "[# Start #]", "A", "[# End #]", "B", ""}));
    for (const POSTextEntry& entry : list) {
        EXPECT_EQ(entry.key, 7u);
        EXPECT_FALSE(entry.marker);
    }
    POSTextEntryList single;
    // A single terminated line gives just that line, with no empty entries around it.
    SplitPOSLines(1, true, single, "ONE\r\n");
    EXPECT_EQ(Texts(single), (Lines{"ONE"}));
    POSTextEntryList plain;
    // With the flag off, markers stay inside the line text.
    SplitPOSLines(1, false, plain, "[# Start #]A\r\nB\r\n");
    EXPECT_EQ(Texts(plain), (Lines{"[# Start #]A", "B"}));
}

TEST(SplitPOSTextBlocks, Table)
{
    struct Case {
        std::string packet;
        std::string text;
        bool started;
        bool ended;
    };
    // Line ends come out as \r\n, and one is appended when the last line lacks it. NULL markers
    // vanish, and Start and End markers become empty lines that set the flags. A lone Start sets
    // both flags, and UTF-8 bytes pass through unchanged.
    const Case cases[] = {
        {"[# Start #]\r\nITEM 1\r\nITEM 2\r\n[# End #]\r\n", "\r\nITEM 1\r\nITEM 2\r\n\r\n", true, true},
        {"[# End #]", "\r\n", false, true},
        {"TOTAL[# NULL #]\r\n[# NULL #]\r\nX", "TOTAL\r\n\r\nX\r\n", false, false},
        {"A\nB\r\nC", "A\r\nB\r\nC\r\n", false, false},
        {"", "", false, false},
        {"[# Start #]", "\r\n", true, true},
        {"caf\xc3\xa9\r\n", "caf\xc3\xa9\r\n", false, false},
    };
    for (const Case& c : cases) {
        // The "old" seed shows the output replaces the string rather than appending, since the
        // empty packet must leave "".
        std::string text = "old";
        bool started = false;
        bool ended = false;
        SplitPOSTextBlocks(text, 0, c.packet.data(), static_cast<int>(c.packet.size()), started, ended);
        EXPECT_EQ(text, c.text) << c.packet;
        EXPECT_EQ(started, c.started) << c.packet;
        EXPECT_EQ(ended, c.ended) << c.packet;
    }
    // Five display lines: an empty one, the two items, an empty one, and the
    // line after the last "\r\n".
    EXPECT_EQ(CountPosLines("\r\nITEM 1\r\nITEM 2\r\n\r\n"), 5);
}

TEST(RemoveMarkers, OnlyEntriesMadeEmptyByABlockMarkerGo)
{
    // The entry already empty is kept. Entries made empty by Start markers are removed, and the
    // End marker is cut from "x". The NULL marker survives until RemoveNullMarkers empties it, and
    // its entry stays.
    POSTextEntryList list{{"", 0, 0, false}, {"[# Start #][# Start #]", 0, 0, false}, {"x[# End #]", 0, 0, false},
                          {"[# NULL #]", 0, 0, false}};
    RemoveBlockMarkers(list);
    EXPECT_EQ(Texts(list), (Lines{"", "x", "[# NULL #]"}));
    RemoveNullMarkers(list);
    EXPECT_EQ(Texts(list), (Lines{"", "x", ""}));

    // A lone entry emptied by End stays in the list, with its marker flag set.
    POSTextEntryList onlyEnd{{"[# End #]", 0, 0, false}};
    RemoveBlockMarkers(onlyEnd);
    ASSERT_EQ(onlyEnd.size(), 1);
    EXPECT_TRUE(onlyEnd.front().text.isEmpty());
    EXPECT_TRUE(onlyEnd.front().marker);
}

TEST(BuildMetadataTextBlock, RangesGiveLinesAndTimesAndBadRangesAreSkipped)
{
    const std::string data = "[# Start #]\r\nAPPLE 1.00\nPEAR[# NULL #]\r\n[# End #]";
    // Range ends are inclusive, since "[# Start #]\r\n" spans bytes 0 to 12. The marker-only range
    // adds no line, but its time still becomes firstTime. The backwards range and the one reaching
    // data.size() add no lines, yet lastTime is 400.
    const MetadataTextRange ranges[] = {
        {100, 0, 12},                                   // "[# Start #]\r\n"
        {200, 13, static_cast<uint32_t>(data.size() - 1)},
        {300, 5, 4},                                    // runs backwards
        {400, 0, static_cast<uint32_t>(data.size())},   // one byte past the data
    };
    MetadataTextBlock block;
    BuildMetadataTextBlock(block, data.data(), static_cast<uint32_t>(data.size()), 4, ranges);
    EXPECT_TRUE(block.valid);
    EXPECT_EQ(block.firstTime, 100u);
    EXPECT_EQ(block.lastTime, 400u);
    EXPECT_EQ(Texts(block.lines), (Lines{"APPLE 1.00", "PEAR"}));
    // A line takes the time of its range as its key.
    EXPECT_EQ(block.lines[0].key, 200u);

    MetadataTextBlock empty;
    // A range count of 0 leaves the block invalid.
    BuildMetadataTextBlock(empty, data.data(), static_cast<uint32_t>(data.size()), 0, ranges);
    EXPECT_FALSE(empty.valid);
}
