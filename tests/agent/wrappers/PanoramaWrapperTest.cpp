// Panoramas: the list form against ElementTree, every field to 6 digits,
// matrix entries by their numbers, and the source getters' answers out of
// range.
#include <QList>

#include <gtest/gtest.h>

#include "XmlOracle.h"
#include "agent/wrappers/PanoramaWrapper.h"

namespace {

// The read and write functions take raw pointers in a QList. This holder deletes them with
// qDeleteAll when the test ends, including when an ASSERT returns early.
struct OwnedPanoramas {
    QList<CPanoramaWrapper*> list;
    ~OwnedPanoramas() { qDeleteAll(list); }
};

// Fills every source field with a value of its own. base shifts both matrices so that two sources
// differ: transMatrix[i] = base + 0.5·i and homoMatrix[i] = −base − 0.25·i. For base 1 this gives
// transMatrix[15] = 8.5 and homoMatrix[8] = −3. Every value except scale, and matrix entries that
// are halves and quarters, survives six-digit writing unchanged.
SPanoramaSourceInfo Source(uint64_t server, uint64_t camera, float base)
{
    SPanoramaSourceInfo source;
    source.useParameter = true;
    source.rotateX = -90;
    source.rotateY = 45;
    source.rotateZ = 7;
    // 0.1234567 has seven significant digits, so the list form writes it as 0.123457 and reads
    // back the rounded value.
    source.scale = 0.1234567;
    source.transX = 1e7;
    source.transY = -2.5;
    source.transZ = 3;
    source.yDisplayRot = 0.001;
    source.serverID = server;
    source.sourceID = camera;
    source.profileId = 2;
    source.isAutoOutputProfile = true;
    for (int i = 0; i < 16; ++i)
        source.transMatrix[i] = base + static_cast<float>(i) * 0.5f;
    for (int i = 0; i < 9; ++i)
        source.homoMatrix[i] = -base - static_cast<float>(i) * 0.25f;
    return source;
}

// Writes two panoramas, one fully set and one default, and reads them back. Both the raw elements
// and the rebuilt objects are checked.
TEST(PanoramaWrapper, ListFormRoundTrip)
{
    OwnedPanoramas panoramas;
    auto* panorama = new CPanoramaWrapper;
    panorama->SetId(4294967296ull);
    panorama->SetName(QStringLiteral("Hof & <Tor> Ω"));
    panorama->SetDescription(QStringLiteral("Nord"));
    panorama->SetEnabled(true);
    panorama->SetUiOrder(-3);
    panorama->SetEyeRotateH(12.3456789);
    panorama->SetEyeRotateV(-0.5);
    panorama->SetSources({Source(1, 2, 1.0f), Source(18446744073709551615ull, 4, 2.0f)});
    panoramas.list = {panorama, new CPanoramaWrapper};
    std::string text;
    WritePanoramasXml(text, panoramas.list);

    const std::vector<std::string> elements = xatest::PythonDump(text);
    EXPECT_EQ(elements.front(), "0\tPanoList\t");
    EXPECT_EQ(xatest::LeafText(elements, "PanoListSize"), "2");
    EXPECT_EQ(xatest::LeafText(elements, "PanoramaID"), "4294967296");
    // The enabled flag is written as 1, not as true.
    EXPECT_EQ(xatest::LeafText(elements, "Enable"), "1");
    // UiOrder -3 is written as the unsigned 32-bit 4294967293. The reader turns it back into -3.
    EXPECT_EQ(xatest::LeafText(elements, "UiOrder"), "4294967293");
    // 12.3456789 is written to six significant digits as 12.3457. The read-back value is that
    // rounded number.
    EXPECT_EQ(xatest::LeafText(elements, "EyeRotateH"), "12.3457");
    EXPECT_EQ(xatest::LeafText(elements, "CameraCount"), "2");
    EXPECT_EQ(xatest::LeafText(elements, "scale"), "0.123457");
    EXPECT_EQ(xatest::LeafText(elements, "transX"), "1e+07");
    // Matrix entries are separate elements named by index, such as transMatrix-15. The first match
    // belongs to source 0 with base 1: 1 + 15·0.5 = 8.5, and −1 − 8·0.25 = −3.
    EXPECT_EQ(xatest::LeafText(elements, "transMatrix-15"), "8.5");
    EXPECT_EQ(xatest::LeafText(elements, "homoMatrix-8"), "-3");
    EXPECT_EQ(xatest::CountTag(elements, "PanoSrcInfo"), 2);
    // The second CameraCount is the default panorama's, written as 0 because it has no sources.
    EXPECT_EQ(xatest::LeafText(elements, "CameraCount", 1), "0");

    OwnedPanoramas read;
    ASSERT_TRUE(ReadPanoramasXml(text, read.list));
    ASSERT_EQ(read.list.size(), 2);
    const CPanoramaWrapper& back = *read.list[0];
    EXPECT_EQ(back.GetId(), 4294967296ull);
    EXPECT_EQ(back.GetName(), panorama->GetName());
    EXPECT_EQ(back.GetDescription(), QStringLiteral("Nord"));
    EXPECT_TRUE(back.IsEnabled());
    EXPECT_EQ(back.GetUiOrder(), -3);
    EXPECT_EQ(back.GetEyeRotateH(), 12.3457);
    EXPECT_EQ(back.GetEyeRotateV(), -0.5);
    ASSERT_EQ(back.GetSourceCount(), 2);
    // Only scale loses digits in the list form, so the expected source differs from the one set
    // only in that field.
    SPanoramaSourceInfo expected = Source(18446744073709551615ull, 4, 2.0f);
    expected.scale = 0.123457;
    EXPECT_EQ(back.Sources()[1], expected);
    // FindSource returns the index of the source with these server and camera ids.
    EXPECT_EQ(back.FindSource(18446744073709551615ull, 4), 1);
    EXPECT_EQ(read.list[1]->GetSourceCount(), 0);
    EXPECT_FALSE(read.list[1]->IsEnabled());
}

// Matrix entries are placed by the number in their tag, in any order. Indexes outside 0–15 or 0–8,
// negative indexes, and a missing or non-numeric suffix are passed over without failing. Entries
// that are not given stay 0. The source also lacks scale and sourceID.
TEST(PanoramaWrapper, MatrixEntriesInAnyOrderAndOutOfRange)
{
    const std::string text = xatest::PythonBuild({
        "0\tPanoList", "1\tPanoListSize\t1", "1\tdata", "2\tCameraCount\t1", "2\tPanoSrcInfo",
        "3\thomoMatrix-8\t9.5", "3\ttransMatrix-3\t3.25", "3\ttransMatrix-0\t-1", "3\ttransMatrix-16\t77",
        "3\thomoMatrix-9\t77", "3\thomoMatrix--1\t77", "3\ttransMatrix\t77", "3\ttransMatrix-x\t77",
        "3\thomoMatrix-0\t0.5", "3\tserverID\t5",
    });
    OwnedPanoramas read;
    ASSERT_TRUE(ReadPanoramasXml(text, read.list));
    ASSERT_EQ(read.list.size(), 1);
    const CPanoramaWrapper& panorama = *read.list[0];
    ASSERT_EQ(panorama.GetSourceCount(), 1);
    float trans[16];
    float homo[9];
    panorama.GetSourceTransMatrix(0, trans);
    panorama.GetSourceHomoMatrix(0, homo);
    EXPECT_EQ(trans[0], -1.0f);
    EXPECT_EQ(trans[3], 3.25f);
    EXPECT_EQ(trans[15], 0.0f);
    EXPECT_EQ(homo[0], 0.5f);
    EXPECT_EQ(homo[8], 9.5f);
    // A source read without `scale` keeps the default 1.
    EXPECT_EQ(panorama.GetSourceScale(0), 1.0);
    uint64_t server = 0;
    uint64_t source = 9;
    panorama.GetSourceIds(0, &server, &source);
    EXPECT_EQ(server, 5u);
    // The getter writes the source id even though it is absent from the text, so the caller's 9
    // becomes the default 0.
    EXPECT_EQ(source, 0u);
}

// PanoListSize caps how many data elements become panoramas: size 0 or a negative size reads none,
// and data past the size is dropped. Panoramas come only from data elements present, so a huge
// size alone makes none. A CameraCount above the PanoSrcInfo elements present does not fail. A
// truncated text returns false but keeps the panorama it had begun.
TEST(PanoramaWrapper, BadListTexts)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int panoramas;
    };
    const std::vector<Case> cases{
        {"empty text", "", true, 0},
        {"size 0", "<PanoList><PanoListSize>0</PanoListSize></PanoList>", true, 0},
        {"negative size", "<PanoList><PanoListSize>-1</PanoListSize><data/></PanoList>", true, 0},
        {"data beyond the size", "<PanoList><PanoListSize>1</PanoListSize><data/><data><Name>x</Name></data></PanoList>",
         true, 1},
        {"a huge size alone", "<PanoList><PanoListSize>2147483647</PanoListSize></PanoList>", true, 0},
        {"a camera count past the sources",
         "<PanoList><PanoListSize>1</PanoListSize><data><CameraCount>1000000</CameraCount><PanoSrcInfo/></data>"
         "</PanoList>",
         true, 1},
        {"truncated", "<PanoList><PanoListSize>1</PanoListSize><data><Name>x", false, 1},
    };
    for (const Case& c : cases) {
        OwnedPanoramas read;
        EXPECT_EQ(ReadPanoramasXml(c.text, read.list), c.ok) << c.name;
        EXPECT_EQ(read.list.size(), c.panoramas) << c.name;
    }
}

// SetSources returns the count stored. With two sources of the same ids, FindSource answers 1, the
// later one.
TEST(PanoramaWrapper, SourceGettersOutOfRange)
{
    CPanoramaWrapper panorama;
    EXPECT_EQ(panorama.SetSources({Source(1, 2, 1.0f), Source(1, 2, 2.0f)}), 2);
    EXPECT_EQ(panorama.FindSource(1, 2), 1);
    EXPECT_EQ(panorama.FindSource(2, 1), -1);
    // For indexes outside the sources, each getter returns a fixed answer: true for the
    // auto-output profile, false for useParameter, and 0 for numbers. Output arrays and pointers
    // are left as the caller filled them, and a null pointer among them is accepted.
    for (const int index : {-1, 2, 5}) {
        EXPECT_TRUE(panorama.GetSourceAutoOutputProfile(index)) << index;
        EXPECT_FALSE(panorama.GetSourceUseParameter(index)) << index;
        EXPECT_EQ(panorama.GetSourceScale(index), 0.0) << index;
        EXPECT_EQ(panorama.GetSourceTransX(index), 0.0) << index;
        EXPECT_EQ(panorama.GetSourceRotateY(index), 0) << index;
        EXPECT_EQ(panorama.GetSourceProfileId(index), 0) << index;
        float matrix[16] = {42.0f};
        panorama.GetSourceTransMatrix(index, matrix);
        EXPECT_EQ(matrix[0], 42.0f) << index;
        uint64_t server = 7;
        panorama.GetSourceIds(index, &server, nullptr);
        EXPECT_EQ(server, 7u) << index;
    }
    panorama.GetSourceTransMatrix(0, nullptr);
    // Without a trip through XML, scale keeps all of 0.1234567.
    EXPECT_EQ(panorama.GetSourceScale(0), 0.1234567);
    // The copy holds its own sources, so clearing the original leaves the copy with both.
    CPanoramaWrapper copy(panorama);
    EXPECT_EQ(copy.FindSource(1, 2), 1);
    panorama.ClearSources();
    EXPECT_EQ(panorama.GetSourceCount(), 0);
    EXPECT_EQ(panorama.FindSource(1, 2), -1);
    EXPECT_EQ(copy.GetSourceCount(), 2);
}

} // namespace
