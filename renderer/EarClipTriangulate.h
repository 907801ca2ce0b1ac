#pragma once
// Triangulation of a simple polygon by ear clipping, for the painter's filled
// polygons: the device draws triangles, and a concave outline drawn as a fan
// from its first point would cover what lies outside it.
#include <vector>

#include "renderer/IGraphicsPainter.h"

// Appends nothing and answers false for fewer than 3 points or an outline that
// is not a simple polygon (it crosses itself, so no ear is left to clip).
// Otherwise `triangles` receives the triangles, three points each, and the
// answer is true. Either winding order is taken: a clockwise outline is
// walked backwards. Collinear points are kept and never form an ear.
bool EarClipTriangulate(const PainterPoint* points, int count, std::vector<PainterPoint>& triangles);
