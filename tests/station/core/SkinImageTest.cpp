/*
 * Tests the skin image helpers: BitmapToRegion turns every non-white pixel into part of a region,
 * LoadImageFile loads pictures by their file extension, DecodeSkinBitmap decodes BMP bytes to an
 * opaque image, and CropBitmap and DrawBitmap cut and paint part of a bitmap. The mask tests
 * compare the region with the picture pixel by pixel, so any stray or lost pixel fails.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <string>

#include "station/core/ui/SkinImage.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/station/core/SkinTestFiles.h"
#include "tests/support/TempDir.h"

namespace {

// The region a mask should give, pixel by pixel.
void ExpectRegionIsNonWhite(const QImage& picture, const QRegion& region)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const bool white = qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
            ASSERT_EQ(region.contains(QPoint(x, y)), !white) << x << "," << y;
        }
    // The first column past the right edge must be outside, so no run spills past the width.
    EXPECT_FALSE(region.contains(QPoint(picture.width(), 0)));
}

class SkinImage : public ::testing::Test {
protected:
    void SetUp() override { xatest::QtApp(); }
    xatest::TempDir m_dir;
};

TEST_F(SkinImage, RegionHoldsExactlyTheNonWhitePixels)
{
    QImage picture(23, 7, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    // Red 254 is not white, so this corner pixel is inside.
    picture.setPixel(22, 6, qRgb(254, 255, 255));
    for (int x = 3; x < 20; x += 2)
        picture.setPixel(x, 3, qRgb(10, 20, 30));
    // Alpha does not count: a see-through white pixel is still white, a
    // see-through black one is inside.
    picture.setPixel(5, 5, qRgba(255, 255, 255, 0));
    picture.setPixel(6, 5, qRgba(0, 0, 0, 0));
    QRegion region;
    ASSERT_TRUE(BitmapToRegion(picture, region));
    ExpectRegionIsNonWhite(picture, region);
}

TEST_F(SkinImage, LargeMasksAreUnitedInBlocks)
{
    // 6400 runs: more than three blocks of 2000.
    QImage picture(160, 80, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(1, 2, 3));
    QRegion region;
    ASSERT_TRUE(BitmapToRegion(picture, region));
    ExpectRegionIsNonWhite(picture, region);
}

TEST_F(SkinImage, AllWhiteGivesAnEmptyRegionAndNoPictureNone)
{
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    // The region starts non-empty to show the call replaces it.
    QRegion region(0, 0, 1, 1);
    EXPECT_TRUE(BitmapToRegion(white, region));
    EXPECT_TRUE(region.isEmpty());
    // A null picture fails.
    EXPECT_FALSE(BitmapToRegion(QImage(), region));
}

TEST_F(SkinImage, ImageFilesLoadByExtension)
{
    QImage rgba(4, 3, QImage::Format_ARGB32);
    rgba.fill(qRgba(10, 20, 30, 0));
    rgba.save(QString::fromStdString(m_dir.File("alpha.png")), "PNG");
    rgba.save(QString::fromStdString(m_dir.File("alpha.bmp")), "BMP");
    xatest::WriteFile(m_dir.File("broken.bmp"), "BM not a bitmap");
    xatest::WriteFile(m_dir.File("broken.png"), "not a png");

    struct Case {
        std::string name;
        bool loaded;
        QSize size;
    };
    const Case cases[] = {
        {"alpha.bmp", true, QSize(4, 3)},
        {"alpha.png", true, QSize(4, 3)},
        {"broken.bmp", false, QSize()},
        {"missing.bmp", false, QSize()},
        {"broken.png", true, QSize()},   // counts as loaded, empty
        {"picture.gif", true, QSize()},  // not loaded at all
        {"ALPHA.BMP", true, QSize()},    // extensions are case-sensitive
    };
    for (const Case& c : cases) {
        // Starts at 1x1, so an expected 0x0 shows the call reset the picture.
        QImage picture(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(LoadImageFile(m_dir.File(c.name), picture), c.loaded) << c.name;
        if (c.loaded) {
            // An invalid expected size means the picture must come back 0x0.
            EXPECT_EQ(picture.size(), c.size.isValid() ? c.size : QSize(0, 0)) << c.name;
        }
    }

    QImage png;
    ASSERT_TRUE(LoadImageFile(m_dir.File("alpha.png"), png));
    // A PNG keeps its alpha channel.
    EXPECT_TRUE(png.hasAlphaChannel());
}

TEST_F(SkinImage, BitmapsDecodeOpaqueAndCutsKeepTheirOrigin)
{
    QImage decoded;
    ASSERT_TRUE(DecodeSkinBitmap(xatest::BmpBytes(xatest::StatePicture(QSize(50, 40), 7)), decoded));
    EXPECT_FALSE(decoded.hasAlphaChannel());
    // A BMP header followed by zeros does not decode.
    EXPECT_FALSE(DecodeSkinBitmap("BM" + std::string(60, '\0'), decoded));

    QImage cut;
    CropBitmap(cut, decoded, QRect(10, 20, 5, 6));
    ASSERT_EQ(cut.size(), QSize(5, 6));
    // A cut keeps the source pixels: cut (0,0) is source (10,20) and cut (4,5) is source (14,25).
    EXPECT_EQ(cut.pixel(0, 0), qRgb(10, 20, 7));
    EXPECT_EQ(cut.pixel(4, 5), qRgb(14, 25, 7));

    QImage untouched(2, 2, QImage::Format_RGB32);
    // A null source leaves the target as it was.
    CropBitmap(untouched, QImage(), QRect(0, 0, 5, 5));
    EXPECT_EQ(untouched.size(), QSize(2, 2));

    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        DrawBitmap(painter, decoded, QRect(5, 5, 3, 3));
    }
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 0, 7));
    EXPECT_EQ(canvas.pixel(7, 7), qRgb(2, 2, 7));
    // The source's top-left 3x3 lands at (5,5): canvas (7,7) shows source (2,2) and (8,8) stays
    // black.
    EXPECT_EQ(canvas.pixel(8, 8), qRgb(0, 0, 0));
}

} // namespace
