/*
 * Checks a dirty mask that keeps one 64-bit word per pixel row, its top bit standing for the
 * leftmost cell, plus the least and greatest marked row and column in pixels. The tests size a
 * mask with Resize, mark it with rectangles or polygons, and compare its words and bounds with
 * values worked out by hand or with a second mask marked by a simpler route. At the usual 640 x
 * 480 a cell is 16 pixels wide and a row uses cells 0 to 39.
 */
#include <gtest/gtest.h>

#include "panorama/dirty_mask.h"

namespace {

// Reads every row rather than m_MinRow to m_MaxRow, so a stray mark outside the bounds is counted
// too.
int CountMarkedRows(const CDirtyMask& mask) {
    int rows = 0;
    for (uint64_t word : mask.m_Rows) rows += word != 0;
    return rows;
}

TEST(DirtyMaskTest, CellWidths) {
    struct Case {
        uint32_t width, cell;
    };
    // 100 gets 2, not 1: 64 one-pixel cells would leave columns 64 to 99 without a cell.
    const Case cases[] = {{50, 1},   {64, 1},   {65, 2},    {100, 2},   {127, 2},
                          {128, 2},  {129, 4},  {200, 4},   {257, 8},   {512, 8},
                          {640, 16}, {800, 16}, {1024, 16}, {1025, 32}, {1087, 32}};
    for (const Case& c : cases) {
        CDirtyMask mask;
        mask.Resize(c.width, 10);
        EXPECT_EQ(mask.m_CellWidth, c.cell) << c.width;
        // The last column must fall in cell 63 or lower. 1024 keeps 16 because 1023 / 16 is 63; at
        // 1025 the last column gives 1024 / 16 = 64, one cell too many, so the cell doubles to 32.
        EXPECT_LT((c.width - 1) / mask.m_CellWidth, 64u) << c.width;
        EXPECT_EQ(mask.m_MaxX, c.width - 1);
        EXPECT_EQ(mask.m_Rows.size(), 10u);
    }
}

TEST(DirtyMaskTest, AddRectMarksCellsAndBounds) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    mask.AddRect(CRect(0, 10, 31, 12));
    // Both ends of a rectangle are included: columns 0 to 31 are cells 0 and 1, the two top bits,
    // and rows 10 to 12 are three rows.
    for (int y = 0; y < 480; ++y)
        EXPECT_EQ(mask.m_Rows[size_t(y)], y >= 10 && y <= 12 ? 0xC000000000000000ull : 0u) << y;
    EXPECT_EQ(mask.m_MinRow, 10);
    EXPECT_EQ(mask.m_MaxRow, 12);
    EXPECT_EQ(mask.m_MinColumn, 0);
    EXPECT_EQ(mask.m_MaxColumn, 31);
    EXPECT_TRUE(mask.m_Dirty);

    mask.AddRect(CRect(639, 0, 639, 0));
    // 639 / 16 is 39, and cell 39 is bit 24 counted from the bottom.
    EXPECT_EQ(mask.m_Rows[0], 1ull << (63 - 39));

    CDirtyMask wide;
    wide.Resize(1024, 4);
    wide.AddRect(CRect(0, 1, 1023, 1));
    // All 64 cells at once: a run of bits made with a shift by 64 would be undefined in C++.
    EXPECT_EQ(wide.m_Rows[1], ~0ull);
}

TEST(DirtyMaskTest, AddRectOutsideTheMaskIsCut) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    mask.AddRect(CRect(-50, -20, 5000, 2));
    for (int y = 0; y <= 2; ++y) EXPECT_EQ(mask.m_Rows[size_t(y)], DirtyCellBits(0, 39));
    EXPECT_EQ(mask.m_MinColumn, 0);
    EXPECT_EQ(mask.m_MaxColumn, 639);
    EXPECT_EQ(mask.m_MinRow, 0);
    // Widens the bounds of the first rectangle. Rows 470 to 479 are marked and the rest is cut,
    // since row 480 would lie past the end of m_Rows.
    mask.AddRect(CRect(0, 470, 10, 900));
    EXPECT_EQ(mask.m_MaxRow, 479);
    EXPECT_EQ(mask.m_Rows.size(), 480u);

    CDirtyMask clean;
    clean.Resize(640, 480);
    clean.AddRect(CRect(700, 10, 800, 20));
    clean.AddRect(CRect(0, 500, 10, 600));
    EXPECT_FALSE(clean.m_Dirty);
    EXPECT_EQ(CountMarkedRows(clean), 0);
}

TEST(DirtyMaskTest, ClearZeroesMarkedRowsAndBounds) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    // Clear returns false on a mask with nothing marked and leaves the bounds empty.
    EXPECT_FALSE(mask.Clear());
    EXPECT_EQ(mask.m_MinRow, CDirtyMask::kNoMin);
    mask.AddRect(CRect(16, 100, 47, 200));
    mask.Clear();
    EXPECT_EQ(CountMarkedRows(mask), 0);
    EXPECT_FALSE(mask.m_Dirty);
    // With the minimum at the largest int and the maximum at the smallest, a min and max with the
    // first marked coordinate give that coordinate itself.
    EXPECT_EQ(mask.m_MinRow, 0x7FFFFFFF);
    EXPECT_EQ(mask.m_MaxRow, INT32_MIN);
    EXPECT_EQ(mask.m_MinColumn, 0x7FFFFFFF);
    EXPECT_EQ(mask.m_MaxColumn, INT32_MIN);
}

TEST(DirtyMaskTest, ConvexPolygonMarksTheCellsOfItsRows) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    const CPoint square[4] = {{20, 10}, {60, 10}, {60, 30}, {20, 30}};
    mask.AddPolygon(square, 4);
    EXPECT_EQ(mask.m_Rows[9], 0u);
    // 20 / 16 is 1 and 60 / 16 is 3. The column bounds below stay in pixels, 20 and 60, and are
    // not widened to the cell edges 16 and 63.
    for (int y = 10; y <= 30; ++y) EXPECT_EQ(mask.m_Rows[size_t(y)], DirtyCellBits(1, 3)) << y;
    EXPECT_EQ(mask.m_Rows[31], 0u);
    EXPECT_EQ(mask.m_MinRow, 10);
    EXPECT_EQ(mask.m_MaxRow, 30);
    EXPECT_EQ(mask.m_MinColumn, 20);
    EXPECT_EQ(mask.m_MaxColumn, 60);

    CDirtyMask tri;
    tri.Resize(640, 480);
    const CPoint triangle[3] = {{100, 0}, {200, 100}, {0, 100}};
    tri.AddPolygon(triangle, 3);
    // The apex at column 100 lies in cell 6 alone; the base, columns 0 to 200, ends in cell 12.
    EXPECT_EQ(tri.m_Rows[0], DirtyCellBits(6, 6));
    EXPECT_EQ(tri.m_Rows[100], DirtyCellBits(0, 12));
}

TEST(DirtyMaskTest, PolygonRejectsAndClips) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    // Its lowest point only touches row 0, and the next triangle only touches column 0. A polygon
    // whose greatest y or x is 0 is rejected, and the bounds must stay empty too.
    const CPoint above[3] = {{10, -30}, {50, -30}, {30, 0}};
    mask.AddPolygon(above, 3);
    const CPoint left[3] = {{-30, 10}, {0, 10}, {-10, 50}};
    mask.AddPolygon(left, 3);
    EXPECT_FALSE(mask.m_Dirty);
    EXPECT_EQ(mask.m_MinRow, CDirtyMask::kNoMin);
    EXPECT_EQ(CountMarkedRows(mask), 0);

    // Far beyond every edge: rows and cells stay inside the mask.
    const CPoint huge[3] = {{-100000, -100000}, {100000, -100000}, {0, 100000}};
    mask.AddPolygon(huge, 3);
    EXPECT_EQ(mask.m_Rows.size(), 480u);
    EXPECT_EQ(mask.m_Rows[0], DirtyCellBits(0, 39));
    EXPECT_EQ(mask.m_MinRow, 0);
    EXPECT_EQ(mask.m_MaxRow, 479);
    EXPECT_EQ(mask.m_MaxColumn, 639);
}

// A polygon reaching far above the mask (a shadow's corner from a point out of range truncated
// to about INT32_MIN) marks the cells of its part on screen, without walking the rows above.
TEST(DirtyMaskTest, PolygonFarAboveMarksItsPartOnScreen) {
    struct Case {
        std::vector<CPoint> polygon;
        std::vector<CPoint> onScreen;
    };
    // onScreen is the polygon cut by hand at row 0. In the first case both sides move one column
    // per row, so 50 rows below the apex they are at 100 - 50 = 50 and 100 + 50 = 150. In the
    // second, the height from INT32_MIN + 2 down to 200 does not fit in 32 signed bits.
    const Case cases[] = {
        {{{100, -50}, {250, 100}, {-50, 100}}, {{50, 0}, {150, 0}, {250, 100}, {-50, 100}}},
        {{{0, INT32_MIN + 2}, {300, 200}, {0, 200}}, {{0, 0}, {300, 0}, {300, 200}, {0, 200}}},
        // Two edges above the mask on the right.
        {{{0, -1000000000}, {600, -100}, {300, 200}, {0, 200}},
         {{0, 0}, {500, 0}, {300, 200}, {0, 200}}},
    };
    for (const Case& c : cases) {
        CDirtyMask mask;
        mask.Resize(640, 480);
        mask.AddPolygon(c.polygon.data(), int(c.polygon.size()));
        CDirtyMask part;
        part.Resize(640, 480);
        part.AddPolygon(c.onScreen.data(), int(c.onScreen.size()));
        EXPECT_EQ(mask.m_Rows, part.m_Rows) << c.polygon[0].y;
        EXPECT_EQ(mask.m_MinRow, 0);
        EXPECT_EQ(mask.m_MaxRow, part.m_MaxRow);
    }
}

TEST(DirtyMaskTest, UShapeIsMarkedAsAFanOfTriangles) {
    CDirtyMask mask;
    mask.Resize(640, 480);
    // Down, up and down again from the top vertex: not monotone, so the fan is marked.
    const CPoint shape[8] = {{0, 0},  {32, 0}, {32, 64}, {64, 64},
                             {64, 0}, {96, 0}, {96, 96}, {0, 96}};
    mask.AddPolygon(shape, 8);
    CDirtyMask fan;
    fan.Resize(640, 480);
    // Eight vertices give six triangles, all from shape[0]. Triangle 3, (0, 0), (64, 64), (64, 0),
    // covers part of the notch between columns 32 and 64, so the fan can mark more than the shape
    // but not less.
    for (int k = 1; k <= 6; ++k) {
        const CPoint triangle[3] = {shape[0], shape[k], shape[k + 1]};
        fan.AddPolygon(triangle, 3);
    }
    EXPECT_EQ(mask.m_Rows, fan.m_Rows);
    EXPECT_TRUE(mask.m_Dirty);
    // Row 80 crosses the bar under the notch, columns 0 to 96, so cell 5 (columns 80 to 95)
    // belongs to the shape itself.
    EXPECT_NE(mask.m_Rows[80] & DirtyCellBits(5, 5), 0u);
    // The monotone L of the same outline is walked as one polygon.
    CDirtyMask single;
    single.Resize(640, 480);
    const CPoint ell[6] = {{0, 0}, {32, 0}, {32, 64}, {96, 64}, {96, 96}, {0, 96}};
    single.AddPolygon(ell, 6);
    // Row 10 ends at column 32, the first of cell 2, and row 90 at column 96, the first of cell 6;
    // the right edge is included.
    EXPECT_EQ(single.m_Rows[10], DirtyCellBits(0, 2));
    EXPECT_EQ(single.m_Rows[90], DirtyCellBits(0, 6));
}

} // namespace
