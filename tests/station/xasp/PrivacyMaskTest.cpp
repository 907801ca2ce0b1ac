// Privacy masks: the server's GETPRIVACYMASKINFO text read into masks, the
// union of a mask's rectangles as one banded region, and the masked area
// blacked out of I420 pictures of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "xasp/PrivacyMask.h"

namespace {

using Rects = std::vector<PrivacyMaskRect>;

std::string TwoMaskReply()
{
    return "PrivacyMask_DeviceCount: 2\r\n"
           "PrivacyMask0000_DeviceID: 7\r\n"
           "PrivacyMask0000_RectCount: 2\r\n"
           "PrivacyMask0000_ViewSizeX: 640\r\n"
           "PrivacyMask0000_ViewSizeY: 480\r\n"
           "PrivacyMask0000_UserName: op one\r\n"
           "PrivacyMask0000_PassWord: pw\r\n"
           "PrivacyMask0000_RectSizeInRgn: 2\r\n"
           "PrivacyMask0000_RgnRect0000_Top: 10\r\n"
           "PrivacyMask0000_RgnRect0000_Left: 20\r\n"
           "PrivacyMask0000_RgnRect0000_Bottom: 30\r\n"
           "PrivacyMask0000_RgnRect0000_Right: 40\r\n"
           "PrivacyMask0000_RgnRect0001_Top: 20\r\n"
           "PrivacyMask0000_RgnRect0001_Left: 30\r\n"
           "PrivacyMask0000_RgnRect0001_Bottom: 50\r\n"
           "PrivacyMask0000_RgnRect0001_Right: 60\r\n"
           "PrivacyMask0001_DeviceID: 9\r\n"
           "PrivacyMask0001_RectCount: 0\r\n"
           "PrivacyMask0001_RectSizeInRgn: 1\r\n"
           "PrivacyMask0001_RgnRect0000_Bottom: 5\r\n"
           "PrivacyMask0001_RgnRect0000_Right: 5\r\n";
}

TEST(ParsePrivacyMaskReply, ReadsEveryMaskWithItsRegionSizeAndTexts)
{
    PrivacyMaskMap masks;
    ParsePrivacyMaskReply(TwoMaskReply(), masks);
    ASSERT_EQ(masks.size(), 2u);

    const CPrivacyMask& first = masks.at(7);
    EXPECT_EQ(first.rectCount, 2);
    EXPECT_EQ(first.referenceWidth, 640);
    EXPECT_EQ(first.referenceHeight, 480);
    EXPECT_EQ(first.userName, "op one");
    EXPECT_EQ(first.password, "pw");
    // The two overlapping rectangles as the region keeps their union.
    EXPECT_EQ(first.rects, (Rects{{20, 10, 40, 20}, {20, 20, 60, 30}, {30, 30, 60, 50}}));

    // A count of 0 keeps the rectangles; the missing keys read as 0, and the
    // size stays the reference default.
    const CPrivacyMask& second = masks.at(9);
    EXPECT_EQ(second.rectCount, 0);
    EXPECT_EQ(second.referenceWidth, 400);
    EXPECT_EQ(second.referenceHeight, 300);
    EXPECT_EQ(second.rects, (Rects{{0, 0, 5, 5}}));
}

TEST(ParsePrivacyMaskReply, StopsAtAMaskWithoutDeviceAndAtTheEndOfTheRectangles)
{
    struct Case {
        const char* name;
        std::string text;
        size_t masks;
        size_t rects;  // of device 7
    };
    const Case cases[] = {
        {"first mask has no id", "PrivacyMask_DeviceCount: 2\r\nPrivacyMask0001_DeviceID: 7\r\n", 0, 0},
        {"id all ones", "PrivacyMask_DeviceCount: 2\r\nPrivacyMask0000_DeviceID: 4294967295\r\n"
                        "PrivacyMask0001_DeviceID: 7\r\n", 0, 0},
        {"no count", "PrivacyMask0000_DeviceID: 7\r\n", 0, 0},
        // A count the text does not hold ends at the first missing
        // rectangle instead of looping over billions of them.
        {"count beyond the text",
         "PrivacyMask_DeviceCount: 2147483647\r\nPrivacyMask0000_DeviceID: 7\r\n"
         "PrivacyMask0000_RectSizeInRgn: 2147483647\r\n"
         "PrivacyMask0000_RgnRect0000_Right: 10\r\nPrivacyMask0000_RgnRect0000_Bottom: 10\r\n",
         1, 1},
        // Keys are read at line starts only.
        {"key inside a line", "PrivacyMask_DeviceCount: 1\r\nX PrivacyMask0000_DeviceID: 7\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        PrivacyMaskMap masks;
        ParsePrivacyMaskReply(c.text, masks);
        EXPECT_EQ(masks.size(), c.masks) << c.name;
        if (masks.count(7) != 0) {
            EXPECT_EQ(masks.at(7).rects.size(), c.rects) << c.name;
        }
    }
}

TEST(PrivacyMaskRegion, IsTheUnionInBandsWhateverPiecesMadeIt)
{
    struct Case {
        const char* name;
        Rects pieces;
        Rects region;
    };
    const Case cases[] = {
        {"empty list", {}, {}},
        {"empty rectangles add nothing", {{5, 5, 5, 9}, {1, 1, 4, 1}}, {}},
        {"swapped corners", {{10, 20, 0, 0}}, {{0, 0, 10, 20}}},
        {"side by side join", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"one above the other join", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {"contained", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        {"apart in one band", {{0, 0, 5, 5}, {10, 0, 15, 5}}, {{0, 0, 5, 5}, {10, 0, 15, 5}}},
        {"cross", {{10, 0, 20, 30}, {0, 10, 30, 20}},
         {{10, 0, 20, 10}, {0, 10, 30, 20}, {10, 20, 20, 30}}},
    };
    for (const Case& c : cases) {
        CPrivacyMask mask;
        mask.SetRects(c.pieces);
        Rects out = {{1, 2, 3, 4}};
        mask.GetRects(out);
        EXPECT_EQ(out, c.region) << c.name;
    }
}

// A picture of luma 200 and chroma 50; after ScaleRects, the luma pixels that
// became 0 and the chroma samples that became 128.
struct Painted {
    int width;
    int height;
    std::vector<uint8_t> picture;

    Painted(int w, int h) : width(w), height(h), picture(GetI420BufferSize(w, h), 50)
    {
        std::fill(picture.begin(), picture.begin() + w * h, uint8_t{200});
    }
    // Every luma pixel inside the inclusive box is 0, every other one 200.
    bool LumaIs(int left, int top, int right, int bottom) const
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= left && x <= right && y >= top && y <= bottom;
                if (picture[static_cast<size_t>(y * width + x)] != (inside ? 0 : 200))
                    return false;
            }
        }
        return true;
    }
    bool Untouched() const { return LumaIs(0, 0, -1, -1) && ChromaCount(128) == 0; }
    size_t ChromaCount(uint8_t value) const
    {
        const I420Layout layout = I420LayoutOf(width, height);
        return static_cast<size_t>(std::count(picture.begin() + static_cast<std::ptrdiff_t>(layout.lumaSize),
                                              picture.end(), value));
    }
};

CPrivacyMask MaskOf(Rects pieces, int reference = 400, int referenceHeight = 300)
{
    CPrivacyMask mask;
    mask.SetRects(pieces);
    mask.rectCount = static_cast<int>(pieces.size());
    mask.referenceWidth = reference;
    mask.referenceHeight = referenceHeight;
    return mask;
}

TEST(PrivacyMaskScaleRects, BlacksTheScaledAreaOutWithItsEdges)
{
    // The whole reference frame covers the whole picture: its right and
    // bottom edge lie on the reference frame's edge.
    Painted whole(800, 600);
    MaskOf({{0, 0, 400, 300}}).ScaleRects(whole.picture.data(), whole.picture.size(), 800, 600);
    EXPECT_TRUE(whole.LumaIs(0, 0, 799, 599));
    EXPECT_EQ(whole.ChromaCount(128), 2u * 400 * 300);

    // Scaled by 2 and truncated; edges included.
    Painted part(800, 600);
    MaskOf({{10, 20, 30, 40}}).ScaleRects(part.picture.data(), part.picture.size(), 800, 600);
    EXPECT_TRUE(part.LumaIs(20, 40, 60, 80));
    // Chroma rows 20..40 and columns 10..30, inclusive, in both planes.
    EXPECT_EQ(part.ChromaCount(128), 2u * 21 * 21);

    // Odd sizes use the station's one picture layout.
    Painted odd(5, 3);
    MaskOf({{0, 0, 400, 300}}).ScaleRects(odd.picture.data(), odd.picture.size(), 5, 3);
    EXPECT_TRUE(odd.LumaIs(0, 0, 4, 2));
    EXPECT_EQ(odd.ChromaCount(128), 2u * 3 * 2);
}

TEST(PrivacyMaskScaleRects, PaintsNothingItCannotPlace)
{
    struct Case {
        const char* name;
        CPrivacyMask mask;
        size_t size;
    };
    const size_t full = GetI420BufferSize(400, 300);
    CPrivacyMask counted0 = MaskOf({{0, 0, 100, 100}});
    counted0.rectCount = 0;
    const Case cases[] = {
        {"count 0", counted0, full},
        {"scales to zero width", MaskOf({{10, 10, 11, 50}}, 4000, 300), full},
        {"reference without width", MaskOf({{0, 0, 100, 100}}, 0, 300), full},
        {"negative corner", MaskOf({{-10, -10, 100, 100}}), full},
        {"buffer smaller than the picture", MaskOf({{0, 0, 100, 100}}), full - 1},
        {"left of the picture's right edge", MaskOf({{500, 0, 600, 100}}), full},
    };
    for (const Case& c : cases) {
        Painted picture(400, 300);
        c.mask.ScaleRects(picture.picture.data(), c.size, 400, 300);
        EXPECT_TRUE(picture.Untouched()) << c.name;
    }
}

} // namespace
