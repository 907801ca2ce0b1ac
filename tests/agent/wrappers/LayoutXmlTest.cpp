// The layout's XML form against ElementTree: every field it carries, the
// number formats, and what the reader makes of partial and broken texts.
#include <gtest/gtest.h>

#include "XmlOracle.h"
#include "agent/wrappers/LayoutWrapper.h"

namespace {

// One layout whose every carried field holds its own value, in the order
// the writer writes them.
const std::vector<std::string> kFullLayout{
    "0\tdata\t",
    "1\tindex\t4294967295",
    "1\tid\t18446744073709551614",
    "1\tname\tÖstra <entré> & \"hall\"",
    "1\tselected\ttrue",
    "1\tviewItems\t",
    "2\titem\t",
    "3\ttype\t6",
    "3\tpos\t",
    "4\trow\t1",
    "4\tcol\t2",
    "4\trowSpan\t3",
    "4\tcolSpan\t4",
    "3\torder\t-5",
    "3\tisNotVisible\ttrue",
    "3\tisVideoPopupable\ttrue",
    "3\tisVideoPopuping\ttrue",
    "3\tid\t",
    "4\tserver\t9007199254740993",
    "4\tdevice\t7",
    "3\tcameraSrc\t",
    "4\tserverId\t12345678901234567890",
    "4\tdeviceId\t8",
    "4\tprofileId\t-2",
    "4\tisAutoProfile\ttrue",
    "4\tdigitalPTZ\t",
    "5\tp\t0.123457",
    "5\tt\t-1.5",
    "5\tz\t1e+07",
    "4\timvParam\t",
    "5\tviewType\t2",
    "5\tcameraPosition\t1",
    "5\tview\t4294967295",
    "5\tviewPos\t",
    "6\tpos\t",
    "7\tp\t12.5",
    "7\tt\t0.25",
    "7\tz\t1",
    "6\tpos\t",
    "7\tp\t-3",
    "7\tt\t4",
    "7\tz\t5",
    "6\tpos\t",
    "7\tp\t6",
    "7\tt\t7",
    "7\tz\t8",
    "6\tpos\t",
    "7\tp\t9",
    "7\tt\t10",
    "7\tz\t11",
    "4\tfixedRatio\ttrue",
    "3\tcarouselInfo\t",
    "4\tdigitalPTZ\t",
    "5\tp\t1",
    "5\tt\t2",
    "5\tz\t3",
    "4\tDisplayDuration\t30",
    "4\tCarouselId\t18446744073709551615",
    "4\tIsFixedRatio\ttrue",
    "3\temapInfo\t",
    "4\tZoomRatio\t2.5",
    "4\tCenterX\t0.1",
    "4\tCenterY\t0.9",
    "4\tEMapIndicatorId\t42",
    "3\tpanoInfo\t",
    "4\tdigitalPTZ\t",
    "5\tp\t4",
    "5\tt\t5",
    "5\tz\t6",
    "4\tEyeRotateH\t30.5",
    "4\tEyeRotateV\t-10",
    "4\tpanoramaId\t9007199254740993",
    "3\tdisplayOptionInfo\t",
    "4\tdisplayOptionItem\t",
    "5\tserver\t1",
    "5\tdevice\t2",
    "5\tOption\tOSD <name>",
    "5\tOption\tΔ",
    "4\tdisplayOptionItem\t",
    "5\tserver\t18446744073709551615",
    "5\tdevice\t0",
    "3\tbookmarkItemInfo\t",
    "4\tid\t77",
    "4\tzoomRatio\t1.25",
};

// Builds the text with ElementTree from kFullLayout, reads it, checks a few getters, then writes
// it again and requires ElementTree's dump of our text to equal kFullLayout line for line. This
// holds every carried field to the same tag, depth, order and text in both directions. Each field
// holds its own value, so a swapped or dropped field changes the dump.
TEST(LayoutXml, EveryCarriedFieldSurvivesElementTreeAndUs)
{
    CLayoutWrapper layout;
    layout.ClearItems();
    ASSERT_TRUE(layout.ReadXml(xatest::PythonBuild(kFullLayout)));
    // The text 4294967295 is 2^32 − 1, and GetIndex returns it as the signed -1. The writer turns
    // -1 back into the same unsigned text.
    EXPECT_EQ(layout.GetIndex(), -1);
    EXPECT_EQ(layout.GetId(), 18446744073709551614u);
    EXPECT_EQ(layout.GetName(), QStringLiteral("Östra <entré> & \"hall\""));
    EXPECT_TRUE(layout.IsSelected());
    ASSERT_EQ(layout.GetItemCount(), 1);
    uint64_t server = 0;
    uint64_t device = 0;
    // The server and device come from the id element of item 0, which holds server
    // 9007199254740993 and device 7. The exact 64-bit equality below checks that the reader keeps
    // all of this value's digits.
    ASSERT_TRUE(layout.GetItemMetadataNode(0, &server, &device));
    EXPECT_EQ(server, 9007199254740993u);

    std::string written;
    layout.WriteLayoutXml(written);
    // The dump must match with no extra, missing or reordered elements. Escaped and non-ASCII
    // names such as "Östra <entré> & \"hall\"" must come back as the same text.
    EXPECT_EQ(xatest::PythonDump(written), kFullLayout);
    // The writer puts the whole document on one line with no newlines between elements.
    EXPECT_EQ(written.find('\n'), std::string::npos);
    // rfind with position 0 is a prefix test, so the text must start with the root element, with
    // nothing in front of it.
    EXPECT_NE(written.rfind("<data>", 0), std::string::npos) << "no declaration before the root";
}

// Doubles are written to six significant digits in %g style. For example, 0.1234567 becomes
// 0.123457, 12.5 stays 12.5, and 1e7 becomes 1e+07. An index of -1 is written as its unsigned
// 32-bit form.
TEST(LayoutXml, NumberFormats)
{
    CLayoutWrapper layout;
    layout.SetIndex(-1);
    layout.AddItem(1, 0, 0, 1, 1);
    layout.SetItemPtzValues(0, {0.1234567, 12.5, 1e7});
    FishEyeParameter fisheye;
    fisheye.pan[0] = 12.5f;
    fisheye.tilt[0] = 0.1f;
    // The fisheye pan and tilt are floats. 0.1f must come out as "0.1", not as the float's longer
    // exact decimal, so floats are also cut to six digits.
    layout.SetItemFishEyeParameter(0, fisheye);
    std::string text;
    layout.WriteLayoutXml(text);
    const std::vector<std::string> elements = xatest::PythonDump(text);
    EXPECT_EQ(xatest::LeafText(elements, "index"), "4294967295");
    EXPECT_EQ(xatest::LeafText(elements, "p"), "0.123457");
    EXPECT_EQ(xatest::LeafText(elements, "t"), "12.5");
    EXPECT_EQ(xatest::LeafText(elements, "z"), "1e+07");
    // Occurrence 1 of p and t is the first viewPos pos. The item's digitalPTZ is written before
    // imvParam, so occurrence 0 belongs to it.
    EXPECT_EQ(xatest::LeafText(elements, "p", 1), "12.5");
    EXPECT_EQ(xatest::LeafText(elements, "t", 1), "0.1");

    CLayoutWrapper read;
    read.ClearItems();
    ASSERT_TRUE(read.ReadXml(text));
    EXPECT_EQ(read.GetIndex(), -1);
    SDigitalPTZ ptz;
    ASSERT_TRUE(read.GetItemPtzValues(0, &ptz));
    // Exact equality with 0.123457 shows that the reader keeps the rounded written value, not the
    // 0.1234567 that was set.
    EXPECT_EQ(ptz.p, 0.123457);
    EXPECT_EQ(ptz.t, 12.5);
}

// WriteItemXml wraps a single item in data and viewItems. Even with no fields set, it writes every
// element the full layout carries.
TEST(LayoutXml, AnItemWithNothingSetCarriesEveryElement)
{
    CLayoutWrapper layout;
    layout.AddItem(0, 0, 0, 1, 1);
    std::string text;
    layout.WriteItemXml(0, text);
    const std::vector<std::string> elements = xatest::PythonDump(text);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0], "0\tdata\t");
    EXPECT_EQ(elements[1], "1\tviewItems\t");
    for (const char* tag : {"type", "pos", "order", "isNotVisible", "isVideoPopupable", "isVideoPopuping", "id",
                            "cameraSrc", "imvParam", "viewPos", "fixedRatio", "carouselInfo", "emapInfo", "panoInfo",
                            "displayOptionInfo", "bookmarkItemInfo", "zoomRatio"})
        EXPECT_GE(xatest::CountTag(elements, tag), 1) << tag;
    // There are five pos elements: the item's grid position and the four in viewPos.
    EXPECT_EQ(xatest::CountTag(elements, "pos"), 5);
    // An item that was never given a carousel still writes CarouselId, as 0.
    EXPECT_EQ(xatest::LeafText(elements, "CarouselId"), "0");
}

// A layout built through the setters, with a non-ASCII name, three items, a camera source, display
// options, an e-map zoom and indicator, and an IO device, must read back so that IsSameLayout and
// GetId agree with the original.
TEST(LayoutXml, WrittenLayoutReadsBackTheSame)
{
    CLayoutWrapper layout;
    layout.SetName(QStringLiteral("Корпус 2"));
    layout.AddItem(1, 0, 0, 2, 2);
    layout.AddItem(4, 0, 2, 1, 1);
    layout.AddItem(5, 0, 0, 0, 0);
    SLayoutCameraSource source;
    source.serverId = 5;
    source.deviceId = 6;
    layout.SetItemCameraSourceInfo(0, 0, source);
    layout.SetItemFixedRatio(0, true);
    layout.SetItemDisplayOptions(0, {{{3, 4}, {"a", "b"}}});
    const double center[2] = {0.5, 0.25};
    layout.SetItemEMapZoom(1, 3, center);
    layout.SetItemEMapIndicatorId(1, 99);
    layout.SetItemIODevice(2, 8, 9);
    std::string text;
    layout.WriteLayoutXml(text);

    CLayoutWrapper read;
    ASSERT_TRUE(read.ReadXml(text));
    EXPECT_TRUE(read.IsSameLayout(&layout));
    EXPECT_EQ(read.GetId(), layout.GetId());
    uint64_t indicator = 0;
    ASSERT_TRUE(read.GetItemEMapIndicatorId(1, &indicator));
    EXPECT_EQ(indicator, 99u);
}

// Reading starts on a layout whose name is set to "kept". None of the texts has a name element. A
// failed read keeps the items read before the break: the truncated case returns false with one
// item. Items are found under any root, unknown wrappers are passed over, and a fifth viewPos pos
// is dropped without failing the read.
TEST(LayoutXml, PartialAndBrokenTexts)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int items;
    };
    const std::vector<Case> cases{
        {"empty text", "", true, 0},
        {"not well-formed", "<data><index>1</data>", false, 0},
        {"truncated", "<data><viewItems><item><type>1</type>", false, 1},
        {"items without a data root", "<viewItems><item><type>3</type></item><item/></viewItems>", true, 2},
        {"unknown elements are passed over", "<x><y><viewItems><item><z/></item></viewItems></y></x>", true, 1},
        {"more than four view positions",
         "<viewItems><item><cameraSrc><imvParam><viewPos><pos/><pos/><pos/><pos/><pos><p>1</p></pos>"
         "</viewPos></imvParam></cameraSrc></item></viewItems>",
         true, 1},
    };
    for (const Case& c : cases) {
        CLayoutWrapper layout;
        layout.SetName(QStringLiteral("kept"));
        EXPECT_EQ(layout.ReadXml(c.text), c.ok) << c.name;
        EXPECT_EQ(layout.GetItemCount(), c.items) << c.name;
        // The name survives in every case, failures included, so ReadXml does not reset the layout
        // before reading.
        EXPECT_EQ(layout.GetName(), QStringLiteral("kept")) << c.name;
    }
}

TEST(LayoutXml, ReaderDefaultsAndKeys)
{
    CLayoutWrapper layout;
    // The first and third displayOptionItem have no server or device, so both land under the key
    // {0, 0}. The second has a key but no Option, so its list is empty.
    ASSERT_TRUE(layout.ReadXml("<data><viewItems><item><type>1</type><displayOptionInfo><displayOptionItem>"
                               "<Option>x</Option></displayOptionItem><displayOptionItem><server>1</server>"
                               "<device>1</device></displayOptionItem><displayOptionItem><Option>y</Option>"
                               "</displayOptionItem></displayOptionInfo></item></viewItems></data>"));
    LayoutDisplayOptions options;
    ASSERT_TRUE(layout.GetItemDisplayOptions(0, &options));
    // A later entry of the same key replaces the earlier one.
    EXPECT_EQ(options, (LayoutDisplayOptions{{{0, 0}, {"y"}}, {{1, 1}, {}}}));
    SLayoutItemPosition position;
    layout.GetItemPosition(0, &position);
    // The item has no pos element, so its position stays the default SLayoutItemPosition.
    EXPECT_EQ(position, SLayoutItemPosition{});
    FishEyeParameter fisheye;
    layout.GetItemFishEyeParameter(0, &fisheye);
    // Without an imvParam, the fisheye view also keeps its default.
    EXPECT_EQ(fisheye.view, FishEyeParameter{}.view);
}

} // namespace
