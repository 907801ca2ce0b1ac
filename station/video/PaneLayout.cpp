#include "station/video/PaneLayout.h"

namespace {

// Grid lines of an n-part division of one side. The step is kept in single
// precision and each line rounded on its own, as the screens have always
// been divided, so that saved pane positions of the management client match.
class GridLines {
public:
    GridLines(int width, int height) : m_width(static_cast<float>(width)), m_height(static_cast<float>(height)) {}

    int X(int n, int k) const { return Line(Step(m_width, n), k); }
    int Y(int n, int k) const { return Line(Step(m_height, n), k); }

    // Pane c of row r of an n x n grid.
    PaneRect Cell(int n, int c, int r) const { return {X(n, c), Y(n, r), X(n, c + 1), Y(n, r + 1)}; }

private:
    static float Step(float side, int n)
    {
        switch (n) {
        case 2: return side * 0.5f;
        case 4: return side * 0.25f;
        case 8: return side * 0.125f;
        default: return side / static_cast<float>(n);
        }
    }
    static int Line(float step, int k)
    {
        const float line = step * static_cast<float>(k);
        return static_cast<int>(static_cast<double>(line) + 0.5);
    }

    float m_width;
    float m_height;
};

// Fills panes first.. with row r of the n x n grid; returns the next pane.
int FillRow(const GridLines& g, int n, int r, PaneRect* rects, int first)
{
    for (int c = 0; c < n; ++c)
        rects[first + c] = g.Cell(n, c, r);
    return first + n;
}

void SquareGrid(const GridLines& g, int n, PaneRect* rects)
{
    for (int r = 0; r < n; ++r)
        FillRow(g, n, r, rects, r * n);
}

// One 2 x 2 block top left, five small panes of the 3 x 3 grid.
void BlockOfThree(const GridLines& g, PaneRect* rects)
{
    rects[0] = {0, 0, g.X(3, 2), g.Y(3, 2)};
    rects[1] = g.Cell(3, 2, 0);
    rects[2] = g.Cell(3, 2, 1);
    FillRow(g, 3, 2, rects, 3);
}

// Two 2 x 2 blocks on top, two rows of the 4 x 4 grid below.
void TwoBlocksOfFour(const GridLines& g, PaneRect* rects)
{
    rects[0] = {0, 0, g.X(4, 2), g.Y(4, 2)};
    rects[1] = {g.X(4, 2), 0, g.X(4, 4), g.Y(4, 2)};
    FillRow(g, 4, 3, rects, FillRow(g, 4, 2, rects, 2));
}

// One 2 x 2 block top left, twelve small panes of the 4 x 4 grid.
void BlockOfFour(const GridLines& g, PaneRect* rects)
{
    rects[0] = {0, 0, g.X(4, 2), g.Y(4, 2)};
    rects[1] = g.Cell(4, 2, 0);
    rects[2] = g.Cell(4, 3, 0);
    rects[3] = g.Cell(4, 2, 1);
    rects[4] = g.Cell(4, 3, 1);
    FillRow(g, 4, 3, rects, FillRow(g, 4, 2, rects, 5));
}

// Small panes of the n x n grid around a centre block, which comes last:
// the top row, the left column, the right column, the bottom row.
void Ring(const GridLines& g, int n, PaneRect* rects)
{
    int pane = FillRow(g, n, 0, rects, 0);
    for (int r = 1; r < n - 1; ++r)
        rects[pane++] = g.Cell(n, 0, r);
    for (int r = 1; r < n - 1; ++r)
        rects[pane++] = g.Cell(n, n - 1, r);
    pane = FillRow(g, n, n - 1, rects, pane);
    rects[pane] = {g.X(n, 1), g.Y(n, 1), g.X(n, n - 1), g.Y(n, n - 1)};
}

// One large pane three quarters wide, three stacked on the right.
void LargeLeft(const GridLines& g, PaneRect* rects)
{
    rects[0] = {0, 0, g.X(4, 3), g.Y(3, 3)};
    for (int r = 0; r < 3; ++r)
        rects[1 + r] = {g.X(4, 3), g.Y(3, r), g.X(4, 4), g.Y(3, r + 1)};
}

// Four panes of a quarter width in the bottom third.
void BottomRowOfFour(const GridLines& g, PaneRect* rects, int first)
{
    for (int c = 0; c < 4; ++c)
        rects[first + c] = {g.X(4, c), g.Y(3, 2), g.X(4, c + 1), g.Y(3, 3)};
}

// Two large panes (half width, two thirds high), four below.
void TwoLargeOnTop(const GridLines& g, PaneRect* rects)
{
    rects[0] = {0, 0, g.X(4, 2), g.Y(3, 2)};
    rects[1] = {g.X(4, 2), 0, g.X(4, 4), g.Y(3, 2)};
    BottomRowOfFour(g, rects, 2);
}

// One large pane top centre, two small on each side, four below.
void LargeTopCentre(const GridLines& g, PaneRect* rects)
{
    rects[0] = {g.X(4, 1), 0, g.X(4, 3), g.Y(3, 2)};
    rects[1] = {0, 0, g.X(4, 1), g.Y(3, 1)};
    rects[2] = {0, g.Y(3, 1), g.X(4, 1), g.Y(3, 2)};
    rects[3] = {g.X(4, 3), 0, g.X(4, 4), g.Y(3, 1)};
    rects[4] = {g.X(4, 3), g.Y(3, 1), g.X(4, 4), g.Y(3, 2)};
    BottomRowOfFour(g, rects, 5);
}

// columns x rows equal panes, row by row.
void ColumnsByRows(const GridLines& g, int columns, int rows, PaneRect* rects)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            rects[r * columns + c] = {g.X(columns, c), g.Y(rows, r), g.X(columns, c + 1), g.Y(rows, r + 1)};
}

} // namespace

void ComputeLayoutRects(int layoutType, int width, int height, PaneRect* rects)
{
    const GridLines g(width, height);
    switch (layoutType) {
    case 0: rects[0] = {0, 0, width, height}; break;
    case 1: SquareGrid(g, 2, rects); break;
    case 2: BlockOfThree(g, rects); break;
    case 3: SquareGrid(g, 3, rects); break;
    case 4: TwoBlocksOfFour(g, rects); break;
    case 5: BlockOfFour(g, rects); break;
    case 6: SquareGrid(g, 4, rects); break;
    case 7: SquareGrid(g, 5, rects); break;
    case 8: SquareGrid(g, 6, rects); break;
    case 9: SquareGrid(g, 7, rects); break;
    case 10: SquareGrid(g, 8, rects); break;
    case 11: Ring(g, 4, rects); break;
    case 12: Ring(g, 5, rects); break;
    case 13: LargeLeft(g, rects); break;
    case 14: TwoLargeOnTop(g, rects); break;
    case 15: LargeTopCentre(g, rects); break;
    case 16: ColumnsByRows(g, 4, 3, rects); break;
    case 17: ColumnsByRows(g, 8, 6, rects); break;
    default: break;
    }
}

PaneRect PaneCornerBox(const PaneRect& pane)
{
    const float w = static_cast<float>(pane.right - pane.left);
    const float h = static_cast<float>(pane.bottom - pane.top);
    const auto part = [](float side, float fraction) {
        return static_cast<int>(static_cast<double>(side * fraction) + 0.5);
    };
    return {pane.left + part(w, 0.9f), pane.top + part(h, 0.9f), pane.left + part(w, 0.99f),
            pane.top + part(h, 0.99f)};
}
