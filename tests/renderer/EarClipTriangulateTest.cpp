/*
 * Checks EarClipTriangulate, which writes an outline's triangles into a flat point list, three
 * points per triangle, and returns false when it cannot; Area's signed shoelace area checks each
 * triangle's winding and the total of the tiling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/EarClipTriangulate.h"

namespace {

// For the square (0,0),(10,0),(10,10),(0,10) the terms are 0, 100, 100 and 0, so the area is 100;
// the same points in reverse order give -100.
double Area(const std::vector<PainterPoint>& points, size_t first, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const PainterPoint& a = points[first + i];
        const PainterPoint& b = points[first + (i + 1) % count];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum / 2;
}

// The triangles must tile the outline: as many as its corners less two, all
// turning the same way, together as large as the outline.
TEST(EarClipTriangulate, SimpleOutlinesTileExactly)
{
    struct Case {
        const char* name;
        std::vector<PainterPoint> outline;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"concave quadrilateral", {{10, 10}, {60, 30}, {10, 50}, {30, 30}}},
        {"clockwise input", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}},
        {"collinear points", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}},
        {"concave hexagon", {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PainterPoint> triangles;
        ASSERT_TRUE(EarClipTriangulate(c.outline.data(), int(c.outline.size()), triangles));
        // An outline of n corners gives n-2 triangles even when some corners lie on straight
        // edges, so the collinear case needs 4.
        ASSERT_EQ(triangles.size(), 3 * (c.outline.size() - 2));
        double total = 0;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const double area = Area(triangles, t, 3);
            EXPECT_GT(area, 0) << "triangle " << t / 3;
            total += area;
        }
        // fabs lets the clockwise case, whose own area is negative, match its positive triangles;
        // the concave hexagon must total 300 + 200 = 500.
        EXPECT_DOUBLE_EQ(total, std::fabs(Area(c.outline, 0, c.outline.size())));
    }
}

TEST(EarClipTriangulate, NoSimpleOutlineNoTriangles)
{
    const std::vector<PainterPoint> bowtie = {{10, 10}, {60, 50}, {60, 10}, {10, 50}};
    const std::vector<PainterPoint> line = {{0, 0}, {5, 5}, {10, 10}};
    std::vector<PainterPoint> triangles;
    EXPECT_FALSE(EarClipTriangulate(bowtie.data(), 4, triangles));
    // Collinear points enclose no area; the last check shows that no failing call appends a
    // triangle.
    EXPECT_FALSE(EarClipTriangulate(line.data(), 3, triangles));
    EXPECT_FALSE(EarClipTriangulate(line.data(), 2, triangles));
    EXPECT_FALSE(EarClipTriangulate(nullptr, 4, triangles));
    EXPECT_TRUE(triangles.empty());
}

} // namespace
