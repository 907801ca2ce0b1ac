/*
 * Splits a simple polygon outline into triangles by ear clipping and appends three corners per
 * triangle to the caller's vector. The vertex order is first set to positive signed area. The loop
 * then walks the ring, clipping each corner that IsEar accepts, until three vertices remain.
 */
#include "renderer/EarClipTriangulate.h"

#include <cstddef>

namespace {

// Below this a triangle is taken as degenerate (collinear corners).
constexpr double kMinEarArea = 1e-10;

// Shoelace formula, including the closing edge from last to first; e.g. (0,0),(1,0),(1,1),(0,1)
// gives 1.
double SignedArea(const PainterPoint* points, int count)
{
    double sum = 0.0;
    for (int p = count - 1, q = 0; q < count; p = q++)
        sum += double(points[p].x) * points[q].y - double(points[q].x) * points[p].y;
    return sum * 0.5;
}

double Cross(const PainterPoint& a, const PainterPoint& b, const PainterPoint& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// On an edge counts as inside: such a point would be cut off by the ear.
bool InsideTriangle(const PainterPoint& a, const PainterPoint& b, const PainterPoint& c, const PainterPoint& p)
{
    return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

// u, v, w index into remaining, not points; v is an ear only if the turn is positive by at least
// kMinEarArea and no other remaining vertex lies in or on the triangle.
bool IsEar(const PainterPoint* points, const std::vector<int>& remaining, int u, int v, int w)
{
    const auto at = [&](int i) -> const PainterPoint& { return points[remaining[static_cast<size_t>(i)]]; };
    const PainterPoint& a = at(u);
    const PainterPoint& b = at(v);
    const PainterPoint& c = at(w);
    if (Cross(a, b, c) < kMinEarArea)
        return false;
    for (int p = 0; p < static_cast<int>(remaining.size()); ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (InsideTriangle(a, b, c, at(p)))
            return false;
    }
    return true;
}

} // namespace

bool EarClipTriangulate(const PainterPoint* points, int count, std::vector<PainterPoint>& triangles)
{
    if (points == nullptr || count < 3)
        return false;
    std::vector<int> remaining(static_cast<size_t>(count));
    // A zero-area outline is reversed too, then yields no ears and fails through the guard.
    const bool counterClockwise = SignedArea(points, count) > 0.0;
    for (int i = 0; i < count; ++i)
        remaining[static_cast<size_t>(i)] = counterClockwise ? i : count - 1 - i;

    std::vector<PainterPoint> found;
    int nv = count;
    // Every vertex gets two chances to be an ear before the outline is taken
    // as not simple.
    int guard = 2 * nv;
    for (int v = nv - 1; nv > 2;) {
        if (guard-- <= 0)
            return false;
        // After an erase, v already names the vertex following the clipped one, so the walk
        // resumes there.
        const int u = v < nv ? v : 0;
        v = u + 1 < nv ? u + 1 : 0;
        const int w = v + 1 < nv ? v + 1 : 0;
        if (!IsEar(points, remaining, u, v, w))
            continue;
        found.push_back(points[remaining[static_cast<size_t>(u)]]);
        found.push_back(points[remaining[static_cast<size_t>(v)]]);
        found.push_back(points[remaining[static_cast<size_t>(w)]]);
        remaining.erase(remaining.begin() + v);
        --nv;
        guard = 2 * nv;
    }
    // Appended only on success, so failure leaves triangles unchanged; n corners give n-2
    // triangles.
    triangles.insert(triangles.end(), found.begin(), found.end());
    return true;
}
