// The metadata parser on the engine's documents. Large and malformed
// documents are written, or judged, by Python's xml.etree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "station/overlay/VCAMetaParser.h"
#include "tests/support/Python.h"

namespace {

// Demands a return of 1 for every document, including the broken, empty and oversized ones in the
// last test, so a rejected document shows only in an unchanged record.
void Parse(CVCAMetaLib& parser, const std::string& text)
{
    EXPECT_EQ(parser.Parse(text.data(), text.size()), 1);
}

// Renders cells as a digit string ("0", "1", ...); a range running past the end of the map is cut
// short, not padded.
std::string Cells(const VCACellMap& map, size_t from, size_t count)
{
    std::string text;
    for (size_t i = from; i < from + count && i < map.cells.size(); ++i)
        text += static_cast<char>('0' + map.cells[i]);
    return text;
}

// The second object lacks most fields, so its values show what the parser leaves at reset; the
// events mix kept and skipped types, and the blob map's 8 x 2 size is filled by only two data
// characters.
constexpr const char* kFrame = R"(<?xml version="1.0"?>
<vca>
  <vca_hdr><frame_id>17</frame_id><vca_status>3</vca_status></vca_hdr>
  <stab><shift><x>1</x><y>2</y></shift></stab>
  <objects>
    <object><id>7</id><ch>18</ch><cs>65535</cs><ca>42</ca><cls>2</cls><flags>1</flags>
      <bb><x>32768</x><y>16384</y><w>1000</w><h>2000</h></bb>
      <trail><pt><x>1</x><y>2</y></pt><pt><x>3</x><y>4</y></pt></trail></object>
    <object><id>8</id><bb><x>5</x></bb></object>
  </objects>
  <events>
    <event><id>1</id><type>zone</type><rule_id>4</rule_id><rule_name>r</rule_name><zone_id>2</zone_id>
      <obj_id>7</obj_id><obj_id>9</obj_id><bb><x>10</x><y>20</y><w>30</w><h>40</h></bb>
      <start_time><s>1</s></start_time></event>
    <event><type>Zone</type><rule_id>5</rule_id></event>
    <event><type>loiter</type></event>
    <event><rule_id>6</rule_id></event>
    <event><type>tamper</type></event>
  </events>
  <counts><count><id>3</id><val>-12</val></count><count><id>4</id><val>99</val></count></counts>
  <cntlninfo><ce><id>1</id><p>2</p><w>3</w><n>4</n></ce></cntlninfo>
  <blobmap><w>8</w><h>2</h><data>AB</data></blobmap>
</vca>)";

TEST(VCAMetaParser, ReadsEverySectionOfAFrame)
{
    auto parser = CreateVCAMetaParser();
    ASSERT_TRUE(parser);
    Parse(*parser, kFrame);
    const VCAMetadataRecord& record = parser->Record();
    EXPECT_EQ(record.engineState, 3u);

    // Both objects are kept even though the second carries almost nothing but an id and a box x.
    ASSERT_EQ(record.objectCount, 2u);
    const VCAObject& first = record.objects[0];
    EXPECT_EQ(first.id, 7u);
    // The ch field feeds height; cs holds 65535, which the record expects as kVCAUnknownMeasure
    // rather than as a number.
    EXPECT_EQ(first.height, 18u);
    EXPECT_EQ(first.speed, kVCAUnknownMeasure);
    EXPECT_EQ(first.area, 42u);
    EXPECT_EQ(first.cls, 2);
    EXPECT_EQ(first.box.x, 32768);
    EXPECT_EQ(first.box.y, 16384);
    EXPECT_EQ(first.box.w, 1000);
    EXPECT_EQ(first.box.h, 2000);
    ASSERT_EQ(first.trailCount, 2);
    EXPECT_EQ(first.trail[1].x, 3);
    EXPECT_EQ(first.trail[1].y, 4);
    const VCAObject& second = record.objects[1];
    EXPECT_EQ(second.cls, VCAObject::kClassUnknown); // no cls
    EXPECT_EQ(second.height, 0u);
    EXPECT_EQ(second.box.x, 5);
    EXPECT_EQ(second.trailCount, 0);

    // "Zone", "loiter" and a missing type are skipped.
    ASSERT_EQ(record.eventCount, 2u);
    // Of the five events only the lowercase "zone" and "tamper" ones survive, in document order;
    // the match is case-sensitive, since "Zone" is dropped.
    EXPECT_EQ(record.events[0].type, VCAEvent::kTypeZone);
    EXPECT_EQ(record.events[0].ruleId, 4u);
    // The event names objects 7 and 9, and only the first obj_id is kept.
    EXPECT_EQ(record.events[0].objectId, 7u);
    EXPECT_EQ(record.events[0].box.w, 30);
    EXPECT_EQ(record.events[0].box.h, 40);
    EXPECT_EQ(record.events[1].type, VCAEvent::kTypeTamper);
    EXPECT_EQ(record.events[1].ruleId, 0u);
    // A tamper event in the document restarts the countdown at its full value.
    EXPECT_EQ(record.tamperCountdown, VCAMetadataRecord::kTamperCountdown);

    ASSERT_EQ(record.countCount, 2u);
    EXPECT_EQ(record.counts[0].id, 3u);
    EXPECT_EQ(record.counts[0].value, -12);
    EXPECT_EQ(record.counts[1].value, 99);

    EXPECT_EQ(record.blobMap.width, 8u);
    EXPECT_EQ(record.blobMap.height, 2u);
    // A width of 8 and a height of 2 give (2 + 1) x 8 = 24 cells, one row more than the height.
    ASSERT_EQ(record.blobMap.cells.size(), 24u);
    // Each data character gives six cells, lowest bit first: B's value 1 sets the first of its
    // six, hence "100000" after A's six zeros.
    EXPECT_EQ(Cells(record.blobMap, 0, 12), "000000100000"); // A is 0, B is 1
    EXPECT_TRUE(record.tamperMap.cells.empty());
}

TEST(VCAMetaParser, AbsentSectionsKeepTheLastFrameAndEmptyOnesClearIt)
{
    auto parser = CreateVCAMetaParser();
    Parse(*parser, kFrame);
    VCAMetadataRecord& record = parser->Record();
    // Set by hand to stand for a countdown already partly run, so a restart can be told from a
    // kept value.
    record.tamperCountdown = 120; // as the overlay counts it down

    // A document holding only a header: the state changes while objects, events, counts and the
    // countdown stay as the last frame left them.
    Parse(*parser, "<vca><vca_hdr><vca_status>1</vca_status></vca_hdr></vca>");
    EXPECT_EQ(record.engineState, 1u);
    EXPECT_EQ(record.objectCount, 2u);
    EXPECT_EQ(record.eventCount, 2u);
    EXPECT_EQ(record.countCount, 2u);
    EXPECT_EQ(record.tamperCountdown, 120);

    // Present but empty sections clear their tables; the lone tamper event both replaces the event
    // table and restarts the countdown.
    Parse(*parser, "<vca><objects/><events><event><type>tamper</type></event></events><counts></counts></vca>");
    // No header in this document, so the engine state keeps the 1 from before.
    EXPECT_EQ(record.engineState, 1u);
    EXPECT_EQ(record.objectCount, 0u);
    EXPECT_EQ(record.eventCount, 1u);
    EXPECT_EQ(record.countCount, 0u);
    EXPECT_EQ(record.tamperCountdown, VCAMetadataRecord::kTamperCountdown); // restarted
}

TEST(VCAMetaParser, NumbersConvertStrictlyOrKeepTheResetValue)
{
    struct Case {
        const char* text;
        uint32_t id;    // unsigned 32-bit
        uint16_t x;     // unsigned 16-bit
        int32_t cls;    // signed 32-bit, -2 when it does not convert
    };
    // Expected values per field width: out of range or malformed text leaves the reset value (0
    // for the unsigned fields, -2 for cls). For example "65536" fits the 32-bit id but not the
    // 16-bit x, so x stays 0; "-1" is rejected by both unsigned fields but read as -1 by cls;
    // "4294967295" fits only the unsigned 32-bit id.
    const Case cases[] = {
        {"12", 12, 12, 12},
        {"  12\n", 12, 12, 12},
        {"+12", 12, 12, 12},
        {"-0", 0, 0, 0},
        {"-1", 0, 0, -1},
        {"65535", 65535, 65535, 65535},
        {"65536", 65536, 0, 65536},
        {"4294967295", 4294967295u, 0, -2},
        {"4294967296", 0, 0, -2},
        {"2147483647", 2147483647u, 0, 2147483647},
        {"-2147483648", 0, 0, -2147483647 - 1},
        {"-2147483649", 0, 0, -2},
        {"99999999999999999999999", 0, 0, -2},
        {"1.5", 0, 0, -2},
        {"1,000", 0, 0, -2},
        {"0x10", 0, 0, -2},
        {"&H10", 0, 0, -2},
        {"12abc", 0, 0, -2},
        {"1 2", 0, 0, -2},
        {"", 0, 0, -2},
        {"+", 0, 0, -2},
        {"\xd9\xa3", 0, 0, -2}, // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh parser per case, so a reset value cannot be confused with one left by the
        // previous case.
        auto parser = CreateVCAMetaParser();
        const std::string value = c.text;
        Parse(*parser, "<vca><objects><object><id>" + value + "</id><cls>" + value + "</cls><bb><x>" + value +
                           "</x></bb></object></objects></vca>");
        // The object is kept whatever its numbers, so only the fields themselves show the
        // conversion.
        ASSERT_EQ(parser->Record().objectCount, 1u);
        const VCAObject& object = parser->Record().objects[0];
        EXPECT_EQ(object.id, c.id);
        EXPECT_EQ(object.box.x, c.x);
        EXPECT_EQ(object.cls, c.cls);
    }
}

TEST(VCAMetaParser, TablesAreCutAtTheirSizes)
{
    // 120 objects of 25 trail points, 60 events and 30 counts.
    const std::string writer = R"PY(
import sys
import xml.etree.ElementTree as ET
vca = ET.Element('vca')
objects = ET.SubElement(vca, 'objects')
for i in range(120):
    o = ET.SubElement(objects, 'object')
    ET.SubElement(o, 'id').text = str(i)
    trail = ET.SubElement(o, 'trail')
    for k in range(25):
        pt = ET.SubElement(trail, 'pt')
        ET.SubElement(pt, 'x').text = str(k)
        ET.SubElement(pt, 'y').text = str(1000 + i)
events = ET.SubElement(vca, 'events')
for i in range(60):
    e = ET.SubElement(events, 'event')
    ET.SubElement(e, 'type').text = 'zone'
    ET.SubElement(e, 'rule_id').text = str(i)
counts = ET.SubElement(vca, 'counts')
for i in range(30):
    c = ET.SubElement(counts, 'count')
    ET.SubElement(c, 'id').text = str(i)
    ET.SubElement(c, 'val').text = str(-i)
sys.stdout.write(ET.tostring(vca, encoding='unicode'))
)PY";
    std::string document;
    ASSERT_EQ(xatest::RunPython(writer, {}, document), 0);
    auto parser = CreateVCAMetaParser();
    Parse(*parser, document);
    const VCAMetadataRecord& record = parser->Record();
    // The first entries are kept in order: object 99 has id 99, and its point 19 holds x 19 and y
    // 1000 + 99 = 1099.
    ASSERT_EQ(record.objectCount, kVCAMaxObjects);
    EXPECT_EQ(record.objects[99].id, 99u);
    EXPECT_EQ(record.objects[99].trailCount, kVCAMaxTrailPoints);
    EXPECT_EQ(record.objects[99].trail[19].x, 19);
    EXPECT_EQ(record.objects[99].trail[19].y, 1099);
    ASSERT_EQ(record.eventCount, kVCAMaxEvents);
    EXPECT_EQ(record.events[49].ruleId, 49u);
    ASSERT_EQ(record.countCount, kVCAMaxCounts);
    EXPECT_EQ(record.counts[19].value, -19);
}

TEST(VCAMetaParser, CellMapsFollowTheirSizeAndData)
{
    auto parser = CreateVCAMetaParser();
    VCAMetadataRecord& record = parser->Record();
    // A full map first, then "AB" over the same size: only the first 12 cells
    // change.
    Parse(*parser, "<vca><tampermap><w>8</w><h>2</h><data>////</data></tampermap></vca>");
    EXPECT_EQ(Cells(record.tamperMap, 0, 24), std::string(24, '1'));
    Parse(*parser, "<vca><tampermap><w>8</w><h>2</h><data>AB</data></tampermap></vca>");
    // The map keeps its buffer between documents of the same size, so the last 12 cells are still
    // the ones set by the previous "////".
    EXPECT_EQ(Cells(record.tamperMap, 0, 24), "000000100000" + std::string(12, '1'));
    // Padding and blanks are six 0 cells each; data beyond the buffer is cut.
    Parse(*parser, "<vca><tampermap><w>8</w><h>2</h><data>/=/ /</data></tampermap></vca>");
    // Five characters would give 30 cells; the buffer holds 24, so the final '/' is cut, leaving
    // 111111 (/) 000000 (=) 111111 (/) 000000 (blank).
    EXPECT_EQ(Cells(record.tamperMap, 0, 24), "111111000000111111000000");
    Parse(*parser, "<vca><tampermap><w>2</w><h>0</h><data>//////</data></tampermap></vca>");
    // A height of 0 still gives one row: (0 + 1) x 2 = 2 cells, and only the first of the six
    // characters' cells fit.
    EXPECT_EQ(record.tamperMap.cells.size(), 2u);
    EXPECT_EQ(Cells(record.tamperMap, 0, 2), "11");

    // Sizes whose (h + 1) x w passes 1 Mi cells keep the map, even where the
    // product does not fit 32 bits.
    for (const char* size : {"<w>4294967295</w><h>4294967295</h>", "<w>1024</w><h>1024</h>",
                             "<w>65536</w><h>65536</h>"}) {
        SCOPED_TRACE(size);
        Parse(*parser, std::string("<vca><tampermap>") + size + "<data>AAAA</data></tampermap></vca>");
        EXPECT_EQ(record.tamperMap.width, 2u);
        EXPECT_EQ(Cells(record.tamperMap, 0, 2), "11");
    }
    // (0 + 1) x 1048576 is exactly 1 Mi cells and is accepted.
    Parse(*parser, "<vca><tampermap><w>1048576</w><h>0</h></tampermap></vca>");
    EXPECT_EQ(record.tamperMap.cells.size(), 1048576u);

    // A missing w or h is 0.
    Parse(*parser, "<vca><tampermap><h>5</h><data>//</data></tampermap></vca>");
    // Without w the width is 0 and the map has no cells, whatever the data says.
    EXPECT_EQ(record.tamperMap.width, 0u);
    EXPECT_TRUE(record.tamperMap.cells.empty());
    // No document parsed by this parser has held a blob map, so it is still at its reset width.
    EXPECT_EQ(record.blobMap.width, 0u);

    VCACellMap map;
    // ReadMap reads from the most recently parsed document into a map the caller owns, apart from
    // the record.
    parser->ReadMap("blobmap", map);
    EXPECT_EQ(map.width, 0u); // the last document has no blob map
    Parse(*parser, kFrame);
    parser->ReadMap("blobmap", map);
    EXPECT_EQ(map.width, 8u);
    EXPECT_EQ(Cells(map, 0, 12), "000000100000");
}

TEST(VCAMetaParser, BrokenEmptyAndOversizedDocumentsChangeNothing)
{
    // Each of these is first shown to be rejected by Python's parser.
    const std::vector<std::string> broken = {
        "<vca><objects></vca>",
        "<vca><objects/>",
        "not xml",
        "<vca><objects/></vca><vca/>",
        "<vca><objects/></vca>text",
        "<![CDATA[x]]><vca><objects/></vca>",
        "<vca><objects><object><id>1</id></object></objects></vca",
    };
    // Parses the file named by its first argument and prints one word, so a text counts as broken
    // only if Python's parser also rejects it.
    const std::string judge = "import sys\nimport xml.etree.ElementTree as ET\n"
                              "try:\n    ET.parse(sys.argv[1])\n    print('well-formed')\n"
                              "except ET.ParseError:\n    print('broken')\n";
    auto parser = CreateVCAMetaParser();
    Parse(*parser, kFrame);
    const VCAMetadataRecord& record = parser->Record();
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_EQ(xatest::AskPython(judge, text), std::vector<std::string>{"broken"});
        Parse(*parser, text);
        // Each broken text leaves the record as kFrame filled it: 2 objects and 2 events.
        EXPECT_EQ(record.objectCount, 2u);
        EXPECT_EQ(record.eventCount, 2u);
    }

    // A null pointer and a zero length are both answered with 1 and change nothing.
    EXPECT_EQ(parser->Parse(nullptr, 10), 1);
    const char empty[] = "<vca><objects/></vca>";
    EXPECT_EQ(parser->Parse(empty, 0), 1);
    EXPECT_EQ(record.objectCount, 2u);

    // Only `length` bytes belong to the document; a zero byte ends it earlier.
    const std::string withTail = std::string("<vca><objects/></vca>") + "<garbage";
    // The length stops before "<garbage", so the well-formed part is parsed and its empty objects
    // section clears the table.
    EXPECT_EQ(parser->Parse(withTail.data(), std::strlen("<vca><objects/></vca>")), 1);
    EXPECT_EQ(record.objectCount, 0u);
    Parse(*parser, kFrame);
    const std::string withZero = std::string("<vca><objects/></vca>") + '\0' + "<garbage";
    // The string holds the zero byte and the tail, and Parse passes its full size; the zero byte
    // ends the document first.
    Parse(*parser, withZero);
    EXPECT_EQ(record.objectCount, 0u);

    Parse(*parser, kFrame);
    // The comment alone makes the document longer than kMaxDocumentSize, so its empty objects
    // section is never applied.
    std::string huge = "<vca><objects/><!--";
    huge += std::string(CVCAMetaLib::kMaxDocumentSize, 'x');
    huge += "--></vca>";
    Parse(*parser, huge);
    EXPECT_EQ(record.objectCount, 2u);
}

} // namespace
