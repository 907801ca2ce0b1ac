/*
 * Tests the overlay's text-to-shape path. SplitMdxText finds the "Mdx=" line in a reply, and
 * ParseMdxJson turns its JSON into a CMdxRecord of lines, polygons, rectangles, trails and texts.
 * DrawMdxShapes and DrawMdxText map that record onto a painter's rectangle, and CMdxSource keeps
 * entries by id and merges the ones matching a camera. Packed coordinates are 9-bit fields scaled
 * by 128, as the Python script in one test computes them. A recording painter captures each call,
 * colour and point, and the source reads an injected millisecond clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/overlay/MdxDraw.h"
#include "station/overlay/MdxRecord.h"
#include "station/overlay/MdxSource.h"
#include "tests/support/Python.h"
#include "tests/support/RecordingPainter.h"

namespace {

using xatest::RecordingPainter;

// Turns a span into a string for comparison, with "<null>" marking a span left without text.
std::string Str(const MdxTextSpan& span)
{
    return span.text ? std::string(span.text, span.length) : std::string("<null>");
}

TEST(SplitMdxText, CutsTheFirstCompleteMdxLine)
{
    struct Case {
        const char* text;
        bool cut;
        const char* before;
        const char* mdx;
        const char* after;
    };
    // A line counts only when "Mdx=" is followed by CRLF. The text before it keeps its own CRLF,
    // the text after starts past it, and an empty side or empty value stays null. Without a
    // complete line nothing is cut and the whole text is the before span, except empty input,
    // which leaves all three spans null.
    const Case cases[] = {
        {"Total 5\r\nMdx={}\r\nThanks", true, "Total 5\r\n", "{}", "Thanks"},
        {"Mdx={\"lds\":[]}\r\n", true, "<null>", "{\"lds\":[]}", "<null>"},
        {"Total 5\r\nMdx={}", false, "Total 5\r\nMdx={}", "<null>", "<null>"},
        {"Total 5 Mdx=", false, "Total 5 Mdx=", "<null>", "<null>"},
        {"no shapes\r\n", false, "no shapes\r\n", "<null>", "<null>"},
        {"Mdx=\r\nrest", true, "<null>", "<null>", "rest"},
        {"", false, "<null>", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MdxTextSpan before, after, mdx;
        EXPECT_EQ(SplitMdxText(c.text, std::strlen(c.text), before, after, mdx), c.cut);
        EXPECT_EQ(Str(before), c.before);
        EXPECT_EQ(Str(mdx), c.mdx);
        EXPECT_EQ(Str(after), c.after);
    }
}

TEST(ParseMdxJson, PackedFormsColoursAndDefaults)
{
    CMdxRecord record;
    // rc 68719476735 is 36 set bits, so each 9-bit field is 511 and 511 × 128 = 65408 for all four
    // ends. xy 513 = 1·512 + 1 gives (128, 128). In the polygon, the bare 7 and the lone "x" add
    // no point, leaving two.
    ASSERT_TRUE(ParseMdxJson(R"({"lds":[{"rc":68719476735,"c":255},{"c":"red"},{"rc":-1}],
        "ps":[{"ol":[{"xy":513},7,{"x":5},{"xy":262143}],"c":65535,"a":300}],
        "rect":[{"rc":68719476735,"ci":1},{"l":70000,"t":2,"r":3,"b":4,"ci":1}],
        "trail":[{"pts":[{"da":20240102,"ti":101010,"ms":5,"xy":513},{"x":1,"y":2}],"ci":2}],
        "text":[{"xy":513,"ci":2,"fs":-2,"ln":[{"s":"one"},{"s":5},3,{"s":"two"}]},{"x":7,"y":8,"fs":1.5}],
        "unknown":[{"rc":1}],"lds2":5})",
                             record));
    EXPECT_TRUE(record.valid);
    ASSERT_EQ(record.lines.size(), 3u);
    EXPECT_EQ(record.lines[0].x1, 65408);
    EXPECT_EQ(record.lines[0].y1, 65408);
    EXPECT_EQ(record.lines[0].x2, 65408);
    EXPECT_EQ(record.lines[0].y2, 65408);
    EXPECT_EQ(record.lines[0].colour, 255u);
    EXPECT_EQ(record.lines[1].colour, kMdxGreen); // wrong type keeps the default
    EXPECT_EQ(record.lines[2].x1, 0);             // a negative "rc" is no edge pair
    ASSERT_EQ(record.polygons.size(), 1u);
    ASSERT_EQ(record.polygons[0].points.size(), 2u);
    EXPECT_EQ(record.polygons[0].points[0].x, 128);
    EXPECT_EQ(record.polygons[0].points[0].y, 128);
    EXPECT_EQ(record.polygons[0].points[1].x, 65408);
    EXPECT_EQ(record.polygons[0].colour, 65535u);
    // Alpha 300 keeps only its low byte, 44.
    EXPECT_EQ(record.polygons[0].alpha, 300 & 0xFF);
    ASSERT_EQ(record.rectangles.size(), 2u);
    EXPECT_EQ(record.rectangles[0].right, 65408);
    EXPECT_EQ(record.rectangles[0].colourCode, 1u);
    // An "l" of 70000 is cut to 16 bits, 4464.
    EXPECT_EQ(record.rectangles[1].left, 70000 & 0xFFFF);
    EXPECT_EQ(record.rectangles[1].bottom, 4);
    EXPECT_EQ(record.rectangles[1].colourCode, 0u); // "ci" counts only beside "rc"
    ASSERT_EQ(record.trails.size(), 1u);
    ASSERT_EQ(record.trails[0].points.size(), 2u);
    EXPECT_EQ(record.trails[0].points[0].date, 20240102u);
    EXPECT_EQ(record.trails[0].points[0].x, 128);
    EXPECT_EQ(record.trails[0].points[1].y, 2);
    EXPECT_EQ(record.trails[0].colourCode, 2u);
    ASSERT_EQ(record.texts.size(), 2u);
    EXPECT_EQ(record.texts[0].sizeCode, -2);
    EXPECT_EQ(record.texts[0].lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(record.texts[1].x, 7);
    // fs 1.5 is no integer, so the size code stays 0, while -2 is kept as sent; line entries that
    // are not objects holding a string are skipped.
    EXPECT_EQ(record.texts[1].sizeCode, 0);
}

TEST(ParseMdxJson, OnlyAnObjectIsADocument)
{
    // 100000 nested arrays are refused, while 50000 nested objects still parse as a document.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    std::string deepObject;
    for (int i = 0; i < 50000; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + std::string(50000, '}');
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {{"{}", true}, {"[]", false}, {"5", false}, {"not json", false}, {"", false},
                          {"{\"lds\":[", false}, {deep, false}, {deepObject, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        CMdxRecord record;
        // The record starts dirty so each case shows that the parse resets it, setting valid to
        // the result and emptying lines.
        record.valid = true;
        record.lines.resize(2);
        EXPECT_EQ(ParseMdxJson(c.text.c_str(), record), c.valid);
        EXPECT_EQ(record.valid, c.valid);
        EXPECT_TRUE(record.lines.empty());
    }
}

// A JSON array of `count` copies of the element.
std::string Repeated(const std::string& element, int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + element;
    return text + "]";
}

TEST(ParseMdxJson, LargeDocumentsAreCut)
{
    // The polygon has 2000 points and the text 100 lines. With 5000 lines in front, lines stop at
    // kMaxShapes and the polygon that follows is not kept.
    const std::string polygonAndText = "\"ps\":[{\"ol\":" + Repeated("{\"xy\":1}", 2000) +
                                       ",\"a\":1}],\"text\":[{\"ln\":" + Repeated("{\"s\":\"l\"}", 100) + "}]";
    CMdxRecord record;
    ASSERT_TRUE(ParseMdxJson(("{\"lds\":" + Repeated("{\"rc\":1}", 5000) + "," + polygonAndText + "}").c_str(),
                             record));
    EXPECT_EQ(record.lines.size(), CMdxRecord::kMaxShapes);
    EXPECT_TRUE(record.polygons.empty());

    // Alone, the same polygon and text are kept but cut to kMaxPoints points and kMaxTextLines
    // lines.
    ASSERT_TRUE(ParseMdxJson(("{" + polygonAndText + "}").c_str(), record));
    ASSERT_EQ(record.polygons.size(), 1u);
    EXPECT_EQ(record.polygons[0].points.size(), CMdxRecord::kMaxPoints);
    ASSERT_EQ(record.texts.size(), 1u);
    EXPECT_EQ(record.texts[0].lines.size(), CMdxRecord::kMaxTextLines);
}

// Documents as a server's Python tooling writes them (json.dumps, with its
// escapes and duplicate members from a list of pairs), and the coordinates
// Python itself unpacks from them.
TEST(ParseMdxJson, ReadsWhatPythonsJsonWrites)
{
    // The script prints the JSON, then one line per rc with its four fields from shift 27 down to
    // 0 times 128, then the polygon points: 1 + 5 + 1 = 7 lines.
    const char* script = R"(
import json, random
random.seed(7)
def unpack(v, s): return ((v >> s) & 0x1FF) * 128
rc = [random.getrandbits(36) for _ in range(5)]
xy = [random.getrandbits(18) for _ in range(4)]
class Pairs(dict):
    pass
doc = json.dumps({"lds": [{"rc": r, "c": 0x0000FF} for r in rc],
                  "ps": [{"ol": [{"xy": v} for v in xy], "a": 128}],
                  "text": [{"xy": xy[0], "ci": 1, "fs": -1, "ln": [{"s": "Caf\u00e9 \u2713"}]}]})
# A second "lds" member: both count, in their order.
doc = doc[:-1] + ', "lds": [{"rc": 1}]}'
print(doc)
for r in rc: print(unpack(r, 27), unpack(r, 18), unpack(r, 9), unpack(r, 0))
print(*[f"{unpack(v, 9)},{unpack(v, 0)}" for v in xy])
)";
    const std::vector<std::string> lines = xatest::AskPython(script, "");
    ASSERT_EQ(lines.size(), 7u);
    CMdxRecord record;
    ASSERT_TRUE(ParseMdxJson(lines[0].c_str(), record));
    // Five lines come from the first "lds" and one from the duplicate member after it, in that
    // order.
    ASSERT_EQ(record.lines.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        const MdxLine& l = record.lines[i];
        std::ostringstream got;
        got << l.x1 << ' ' << l.y1 << ' ' << l.x2 << ' ' << l.y2;
        EXPECT_EQ(got.str(), lines[i + 1]);
        EXPECT_EQ(l.colour, 0x0000FFu);
    }
    // The duplicate's rc 1 sets only the lowest field, so y2 is 1 × 128 = 128.
    EXPECT_EQ(record.lines[5].y2, 128);
    ASSERT_EQ(record.polygons.size(), 1u);
    std::string points;
    for (const MdxPolygonPoint& p : record.polygons[0].points)
        points += (points.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    EXPECT_EQ(points, lines[6]);
    ASSERT_EQ(record.texts.size(), 1u);
    EXPECT_EQ(record.texts[0].lines[0], "Caf\xC3\xA9 \xE2\x9C\x93");
}

TEST(ParseMdxIdList, DecimalIdsJoinedByUnderscores)
{
    std::vector<uint64_t> ids = {99};
    // The list is replaced, not appended to; empty pieces between underscores are skipped, and the
    // 64-bit maximum parses.
    ParseMdxIdList("12_34_18446744073709551615", ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{12, 34, 18446744073709551615ull}));
    ParseMdxIdList("_7__8_", ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{7, 8}));
    ParseMdxIdList("", ids);
    EXPECT_TRUE(ids.empty());
    // Without a callback, a non-number throws invalid_argument and 2^64 throws out_of_range; with
    // a callback, bad pieces go to it and the rest still parse.
    EXPECT_THROW(ParseMdxIdList("12_cam_34", ids), std::invalid_argument);
    EXPECT_THROW(ParseMdxIdList("18446744073709551616", ids), std::out_of_range);
    std::vector<std::string> bad;
    ParseMdxIdList("12_cam_34_18446744073709551616", ids, [&bad](const std::string& piece) { bad.push_back(piece); });
    EXPECT_EQ(ids, (std::vector<uint64_t>{12, 34}));
    EXPECT_EQ(bad, (std::vector<std::string>{"cam", "18446744073709551616"}));
}

TEST(DrawMdxShapes, EachShapeMappedIntoTheRectangle)
{
    CMdxRecord record;
    ASSERT_TRUE(ParseMdxJson(R"({"lds":[{"rc":68719476735}],
        "ps":[{"ol":[{"xy":0},{"xy":261632},{"xy":511}],"a":100,"c":255},
              {"ol":[{"xy":0},{"xy":261632},{"xy":511}]},
              {"ol":[{"xy":0},{"xy":511}],"a":100}],
        "rect":[{"l":0,"t":0,"r":65535,"b":65535,"ci":1},{"rc":68719476735,"ci":2}],
        "trail":[{"pts":[{"x":0,"y":0}]},{"pts":[{"x":0,"y":0},{"x":65535,"y":65535}],"ci":1}],
        "text":[{"x":32768,"y":0,"ci":2,"ln":[{"s":"a"},{"s":""},{"s":"bc"}]}]})",
                             record));
    RecordingPainter painter;
    // Maps 0 to 65535 onto the 640 × 480 rectangle from (100, 50) to (740, 530), as x = 100 +
    // v·640/65535.
    DrawMdxShapes(painter, 100, 50, 740, 530, record);
    std::vector<std::string> ops;
    for (const auto& call : painter.calls)
        if (call.op != "GetTextExtent")
            ops.push_back(call.op);
    // The first polygon has alpha and is filled, the second has none and is outlined, and the
    // third, with two points, draws nothing; the one-point trail draws nothing either, and the
    // empty middle text line adds no DrawText.
    EXPECT_EQ(ops, (std::vector<std::string>{"DrawLine", "FillPolygon", "DrawPolygon", "DrawRect", "DrawRect",
                                             "DrawLines", "DrawText", "DrawText"}));
    const auto line = painter.Of("DrawLine")[0];
    EXPECT_EQ(line.points[0].x, 100 + 65408 * 640 / 65535);
    EXPECT_EQ(line.points[0].y, 50 + 65408 * 480 / 65535);
    EXPECT_EQ(line.colour, kMdxGreen);
    const auto fill = painter.Of("FillPolygon")[0];
    EXPECT_EQ(fill.alpha, 100);
    EXPECT_EQ(fill.colour, 255u);
    ASSERT_EQ(fill.points.size(), 3u);
    EXPECT_EQ(fill.points[1].x, 100 + 65408 * 640 / 65535);
    // xy 261632 = 511·512 gives x 65408 and y 0, so the point sits on the top edge at y 50.
    EXPECT_EQ(fill.points[1].y, 50);
    const auto rects = painter.Of("DrawRect");
    EXPECT_EQ(rects[0].colour, kMdxGreen); // "l", "t", "r", "b" never take "ci"
    EXPECT_EQ(rects[0].points[1].x, 740);
    EXPECT_EQ(rects[0].points[1].y, 530);
    // ci 2 gives 0x00FFFF here, and the trail's ci 1 gives 0x0000FF.
    EXPECT_EQ(rects[1].colour, 0x00FFFFu);
    const auto trail = painter.Of("DrawLines")[0];
    EXPECT_EQ(trail.colour, 0x0000FFu);
    const auto texts = painter.Of("DrawText");
    EXPECT_EQ(texts[0].text, L"a");
    EXPECT_EQ(texts[0].points[0].x, 100 + 32768 * 640 / 65535);
    EXPECT_EQ(texts[0].colour, 0x00FFFFu);
    EXPECT_STREQ(texts[0].font.faceName, "Tahoma");
    EXPECT_EQ(texts[0].font.bold, 0);
    EXPECT_EQ(texts[0].style.outline, 0);
    // Without "fs" the text is regular 12-point Tahoma with no outline.
    EXPECT_EQ(texts[0].font.size, 12);
    EXPECT_EQ(texts[1].points[0].y - texts[0].points[0].y, 24); // one step: 2 x 12 points

    // A default record is not valid and draws nothing.
    CMdxRecord invalid;
    painter.calls.clear();
    DrawMdxShapes(painter, 0, 0, 100, 100, invalid);
    EXPECT_TRUE(painter.calls.empty());
}

TEST(FitMdxText, ShrinksToTheRectangle)
{
    struct Case {
        int sizeCode, width, height, lines, characters;
        int size, step;
    };
    // The recording painter measures n characters at s points as n x s wide
    // and 2 s high.
    const Case cases[] = {
        {2, 1000, 1000, 1, 10, 16, 32},            // fits: 160 wide, 32 high, limit 83
        {2, 100, 1000, 1, 10, 16 * 84 / 160, 32},  // wider than 100 - 16
        {1, 1000, 140, 1, 2, 14 * 10 / 28, 10},    // limit 140 / 14 = 10 < 28
        {-2, 1000, 1000, 1, 1, 8, 16},
        {-1, 1000, 1000, 1, 1, 10, 20},
        {7, 1000, 1000, 1, 1, 12, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeCode);
        RecordingPainter painter;
        // Draws one line more than the case's count so that the second line's y gives the step.
        // Size codes -2 and -1 give 8 and 10, 1 and 2 give 14 and 16, and the unknown 7 falls back
        // to 12.
        DrawMdxText(painter, 0, c.sizeCode, std::vector<std::string>(size_t(c.lines) + 1, std::string(size_t(c.characters), 'x')),
                    {0, 0}, {0, 0, c.width, c.height});
        const auto texts = painter.Of("DrawText");
        ASSERT_EQ(texts.size(), size_t(c.lines) + 1);
        EXPECT_EQ(texts[0].font.size, c.size);
        EXPECT_EQ(texts[1].points[0].y, c.step);
    }
    // When either of the last two arguments is 0, the size 12 comes back unchanged.
    EXPECT_EQ(FitMdxText(12, 16, 100, 100, 0, 50).size, 12);
    EXPECT_EQ(FitMdxText(12, 16, 100, 100, 20, 0).size, 12);
}

TEST(CMdxSource, EntriesLiveTwoSecondsAndAllMatchingOnesContribute)
{
    uint64_t now = 10000;
    // The clock is read at each call, so assigning to `now` ages the entries.
    CMdxSource source([&now] { return now; });
    const auto entry = [](uint64_t id, uint64_t tick, std::vector<uint64_t> cameras, std::string json) {
        MdxEntry e;
        e.id = id;
        e.receivedTick = tick;
        e.cameraIds = std::move(cameras);
        e.json = std::move(json);
        return e;
    };
    // Camera 6 matches entries 2, 1, 3 and 4. The unparsable and empty texts add nothing, and the
    // other two merge into one record with a line and a rectangle.
    source.AddEntries(entry(2, 10000, {5, 6}, R"({"lds":[{"rc":1}]})"));
    source.AddEntries(entry(1, 9000, {6}, R"({"rect":[{"l":1}]})"));
    source.AddEntries(entry(3, 10000, {6}, "not json"));
    source.AddEntries(entry(4, 10000, {6}, ""));
    CMdxRecord out;
    EXPECT_TRUE(source.GetEntry(6, &out));
    EXPECT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.rectangles.size(), 1u);
    // A null output only asks whether any entry matches.
    EXPECT_TRUE(source.GetEntry(5, nullptr));
    EXPECT_FALSE(source.GetEntry(7, &out));
    // A camera with no match leaves the output invalid.
    EXPECT_FALSE(out.valid);

    now = 11000; // entry 1 is 2000 ms old: still drawn
    EXPECT_TRUE(source.GetEntry(6, &out));
    EXPECT_EQ(out.rectangles.size(), 1u);
    now = 11001; // 2001 ms: dropped
    EXPECT_TRUE(source.GetEntry(6, &out));
    EXPECT_TRUE(out.rectangles.empty());
    // Entry 1 has been removed from the source, leaving three.
    EXPECT_EQ(source.Size(), 3u);

    // A new text under a known id replaces the old one and is parsed anew.
    source.AddEntries(entry(2, 11001, {5}, R"({"trail":[{"pts":[]}]})"));
    EXPECT_TRUE(source.GetEntry(5, &out));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.trails.size(), 1u);
    // At 20000 every entry is more than 2000 ms old, so nothing matches and all are removed.
    now = 20000;
    EXPECT_FALSE(source.GetEntry(5, nullptr));
    EXPECT_EQ(source.Size(), 0u);
}

} // namespace
