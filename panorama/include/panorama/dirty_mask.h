#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/rect.h"

// Which of up to 64 horizontal cells of each row of a picture are dirty, with the bounds of
// everything marked since the last clear. The depth pass of the panorama restores its depth only
// in dirty cells. Bit 63 - c of a row word is cell c.
class CDirtyMask {
public:
    static constexpr int32_t kNoMin = 0x7FFFFFFF;
    static constexpr int32_t kNoMax = INT32_MIN;

    CDirtyMask() = default;

    // The cell width is the smallest power of two, at least width / 64, for which every column
    // has one of the 64 cells.
    void Resize(uint32_t width, uint32_t height);
    // Marks the cells of an inclusive rectangle. The part outside the mask is cut off, so a
    // careless caller can never write past the rows or shift a word by 64.
    void AddRect(const CRect& rect);
    // Marks every cell the rows of a polygon touch, clipped to the mask; a polygon that is not
    // monotone in y is marked as a fan of triangles.
    int AddPolygon(const CPoint* points, int count);
    bool Clear();

    int32_t Width() const { return int32_t(m_MaxX) + 1; }
    int32_t Height() const { return int32_t(m_Rows.size()); }

    std::vector<uint64_t> m_Rows;
    int32_t m_MinRow = kNoMin;
    int32_t m_MaxRow = kNoMax;
    int32_t m_MaxColumn = kNoMax;
    int32_t m_MinColumn = kNoMin;
    uint32_t m_CellWidth = 1;
    uint32_t m_MaxX = 0;
    uint32_t m_CellsPerRow = 64;
    bool m_Dirty = false;

private:
    void ResetBounds();
    void MarkCells(int32_t row, uint32_t firstCell, uint32_t lastCell);
    void MarkSpan(int32_t row, float a, float b);
};

// The row word with cells first to last set (both at most 63).
constexpr uint64_t DirtyCellBits(uint32_t first, uint32_t last) {
    return uint64_t(int64_t(INT64_MIN) >> (last - first)) >> first;
}
