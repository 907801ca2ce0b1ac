// The fisheye calibration reply: levels that never return outwards, entries
// closed by "calibrate", malformed and oversized texts refused whole.
#include "agent/core/FisheyeCalibrateXml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FisheyeCalibrateXml, Documents)
{
    struct Case {
        const char* what;
        std::string xml;
        std::string defaultCalibrate;
        std::vector<SCalibrateParameter> entries;
    };
    const std::string head = "<reply><fisheyeCalibrateParameterDeviceList>";
    const std::string tail = "</fisheyeCalibrateParameterDeviceList></reply>";
    // A width and height are gathered until a "calibrate" closes the entry, e.g. 1920, 1080 then
    // "A" gives {1920, 1080, "A"}; an entry with no size gets 0 and 0, and a width after the last
    // calibrate is dropped. Once specificList is reached, a later defaultCalibrate is ignored and
    // width or calibrate elements anywhere after it, even outside the device list, still make
    // entries. Element names are matched exactly, attributes are ignored, a number that is not
    // decimal reads as 0 and " 480 " reads as 480.
    const Case cases[] = {
        {"no device list", "<reply><defaultCalibrate>x</defaultCalibrate></reply>", "kept", {}},
        {"default and two entries in order",
         head + "<defaultCalibrate>D 1 2</defaultCalibrate><specificList>"
                "<width>1920</width><height>1080</height><calibrate>A</calibrate>"
                "<width>640</width><height>480</height><calibrate>B</calibrate></specificList>" + tail,
         "D 1 2",
         {{1920, 1080, "A"}, {640, 480, "B"}}},
        {"entry without size", head + "<specificList><calibrate>C</calibrate></specificList>" + tail, "kept",
         {{0, 0, "C"}}},
        {"width after the last calibrate is dropped",
         head + "<specificList><width>1</width><height>2</height><calibrate>C</calibrate><width>5</width>"
                "</specificList>" + tail,
         "kept",
         {{1, 2, "C"}}},
        {"later defaultCalibrate ignored once entries began",
         head + "<specificList><calibrate>C</calibrate></specificList><defaultCalibrate>late</defaultCalibrate>" +
             tail,
         "kept",
         {{0, 0, "C"}}},
        {"entries anywhere after specificList belong to it",
         head + "<specificList/></fisheyeCalibrateParameterDeviceList><x><width>7</width><calibrate>E</calibrate></x>"
                "</reply>",
         "kept",
         {{7, 0, "E"}}},
        {"attributes ignored, numbers not decimal read as 0",
         "<r a='1'>" + head.substr(7) + "<specificList><width unit='px'>wide</width><height> 480 </height>"
                                        "<calibrate k='v'>T</calibrate></specificList>" + tail.substr(0, tail.size() - 8) + "</r>",
         "kept",
         {{0, 480, "T"}}},
        {"nested device list element name compared exactly",
         "<reply><FisheyeCalibrateParameterDeviceList><defaultCalibrate>no</defaultCalibrate>"
         "</FisheyeCalibrateParameterDeviceList></reply>",
         "kept",
         {}},
    };
    for (const auto& c : cases) {
        CalibrateParameterList list;
        // Each case starts with a known default and error text, so a case shows which fields
        // parsing leaves alone and that success writes no error.
        list.defaultCalibrate = "kept";
        std::string error = "untouched";
        ASSERT_TRUE(ParseFisheyeCalibrateParameterXml(c.xml.c_str(), &list, &error)) << c.what << ": " << error;
        EXPECT_EQ(list.defaultCalibrate, c.defaultCalibrate) << c.what;
        EXPECT_EQ(list.specificList, c.entries) << c.what;
        EXPECT_EQ(error, "untouched") << c.what;
    }
}

TEST(FisheyeCalibrateXml, EntriesAreAppendedToWhatTheListHeld)
{
    CalibrateParameterList list;
    list.specificList.push_back({1, 1, "old"});
    // Parsing appends to the entries already in the list instead of replacing them, and a null
    // error pointer is allowed when the text is good.
    ASSERT_TRUE(ParseFisheyeCalibrateParameterXml(
        "<r><fisheyeCalibrateParameterDeviceList><specificList><calibrate>new</calibrate></specificList>"
        "</fisheyeCalibrateParameterDeviceList></r>",
        &list, nullptr));
    EXPECT_EQ(list.specificList, (std::vector<SCalibrateParameter>{{1, 1, "old"}, {0, 0, "new"}}));
}

TEST(FisheyeCalibrateXml, BadTextIsRefusedWithTheReason)
{
    std::string manyEntries = "<r><fisheyeCalibrateParameterDeviceList><specificList>";
    // The loop runs kMaxCalibrateEntries + 1 times, one entry over the limit.
    for (size_t i = 0; i <= kMaxCalibrateEntries; ++i)
        manyEntries += "<calibrate>c</calibrate>";
    manyEntries += "</specificList></fisheyeCalibrateParameterDeviceList></r>";
    // The default text alone is kMaxCalibrateXmlBytes long, so with its tags the document exceeds
    // the size limit.
    const std::string longText =
        "<r><fisheyeCalibrateParameterDeviceList><defaultCalibrate>" + std::string(kMaxCalibrateXmlBytes, 'x') +
        "</defaultCalibrate></fisheyeCalibrateParameterDeviceList></r>";
    struct Case {
        const char* what;
        std::string xml;
        const char* errorPart;
    };
    // An empty expected part matches any reason, so those cases require only that some reason is
    // given.
    const Case cases[] = {
        {"not closed", "<r><fisheyeCalibrateParameterDeviceList><defaultCalibrate>x</defaultCalibrate>", "end"},
        {"mismatched", "<r><fisheyeCalibrateParameterDeviceList></r>", "tag"},
        {"element inside a text element",
         "<r><fisheyeCalibrateParameterDeviceList><defaultCalibrate><b/></defaultCalibrate>"
         "</fisheyeCalibrateParameterDeviceList></r>",
         ""},
        {"not XML", "calibration", ""},
        {"empty", "", ""},
        {"too many entries", manyEntries, "4096"},
        {"too long", longText, "1048576"},
    };
    for (const auto& c : cases) {
        CalibrateParameterList list;
        list.defaultCalibrate = "kept";
        // The list holds a default and one entry beforehand; a refused text must leave both as
        // they were, since a document is taken whole or not at all.
        list.specificList.push_back({1, 1, "old"});
        std::string error;
        EXPECT_FALSE(ParseFisheyeCalibrateParameterXml(c.xml.c_str(), &list, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(list.defaultCalibrate, "kept") << c.what;
        EXPECT_EQ(list.specificList.size(), 1u) << c.what;
    }
    // A null text is refused even when there is no list or error text to write to.
    EXPECT_FALSE(ParseFisheyeCalibrateParameterXml(nullptr, nullptr, nullptr));
}

} // namespace
