#include "panorama/dirty_mask.h"

#include <algorithm>
#include <bit>

#include "foundation/numeric.h"

void CDirtyMask::ResetBounds() {
    m_MinRow = m_MinColumn = kNoMin;
    m_MaxRow = m_MaxColumn = kNoMax;
    m_Dirty = false;
}

void CDirtyMask::Resize(uint32_t width, uint32_t height) {
    m_Rows.assign(height, 0);
    ResetBounds();
    m_MaxX = width - 1;
    const uint32_t q = width / 64;
    m_CellWidth = q == 0 ? 1 : std::bit_ceil(q);
    // Widths just above a multiple of 64 would leave their last columns without a cell.
    while (width != 0 && (width - 1) / m_CellWidth >= m_CellsPerRow) m_CellWidth *= 2;
}

void CDirtyMask::MarkCells(int32_t row, uint32_t firstCell, uint32_t lastCell) {
    lastCell = std::min(lastCell, m_CellsPerRow - 1);
    if (firstCell > lastCell) return;
    m_Rows[size_t(row)] |= DirtyCellBits(firstCell, lastCell);
}

void CDirtyMask::AddRect(const CRect& rect) {
    const int32_t top = std::max(rect.top, 0);
    const int32_t bottom = std::min(rect.bottom, Height() - 1);
    const int32_t left = std::max(rect.left, 0);
    const int32_t right = int32_t(std::min<int64_t>(rect.right, int64_t(m_MaxX)));
    if (top > bottom || left > right) return;
    m_MinRow = std::min(m_MinRow, top);
    m_MaxRow = std::max(m_MaxRow, bottom);
    m_MinColumn = std::min(m_MinColumn, left);
    m_MaxColumn = std::max(m_MaxColumn, right);
    m_Dirty = true;
    const uint32_t cl = uint32_t(left) / m_CellWidth;
    const uint32_t cr = uint32_t(right) / m_CellWidth;
    for (int32_t y = top; y <= bottom; ++y) MarkCells(y, cl, cr);
}

void CDirtyMask::MarkSpan(int32_t row, float a, float b) {
    if (a > b) std::swap(a, b);
    const float maxX = float(m_MaxX);
    // NaN positions fail both tests and draw nothing.
    if (!(a <= maxX) || !(b >= 0.0f)) return;
    a = std::max(a, 0.0f);
    b = std::min(b, maxX);
    const float inverse = 1.0f / float(m_CellWidth);
    const int32_t cl = TruncateToInt32(a * inverse);
    const int32_t cr = TruncateToInt32(b * inverse);
    MarkCells(row, uint32_t(cl), uint32_t(cr));
}

int CDirtyMask::AddPolygon(const CPoint* points, int count) {
    if (points == nullptr || count < 3) return 0;
    const int32_t rows = Height();
    int top = 0;
    int32_t bottomY = points[0].y, minX = points[0].x, maxX = points[0].x;
    for (int i = 1; i < count; ++i) {
        if (points[i].y < points[top].y) top = i;
        bottomY = std::max(bottomY, points[i].y);
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
    }
    const int32_t topY = points[top].y;
    if (topY >= rows || int64_t(minX) >= int64_t(m_MaxX) || bottomY <= 0 || maxX <= 0) return 0;

    auto at = [&](int i) -> const CPoint& { return points[((i % count) + count) % count]; };
    if (count > 3) {
        // Count the changes of vertical direction walking once around from the top vertex.
        int direction = 0, changes = 0;
        for (int i = 0; i < count; ++i) {
            const int64_t dy = int64_t(at(top + i + 1).y) - at(top + i).y;
            if (dy == 0) continue;
            const int sign = dy > 0 ? 1 : -1;
            if (direction != 0 && sign != direction) ++changes;
            direction = sign;
        }
        if (changes > 1) {
            for (int k = 1; k <= count - 2; ++k) {
                const CPoint triangle[3] = {points[0], points[k], points[k + 1]};
                AddPolygon(triangle, 3);
            }
            return 0;
        }
    }

    // Two walkers leave the top vertex, one backward and one forward through the points.
    struct Walker {
        int index; // upper end of the current edge
        int step;  // -1 backward, +1 forward
        float x, slope;
        int32_t endY; // lower end's row
    };
    int visited = 0;
    auto startEdge = [&](Walker& w) {
        // Moves on over horizontal edges to the next edge that goes down.
        for (;;) {
            const CPoint& p = at(w.index);
            const CPoint& q = at(w.index + w.step);
            if (q.y > p.y) {
                w.x = float(p.x);
                // In 64 bits: a corner near INT32_MIN is a valid if careless point.
                w.slope = float(int64_t(q.x) - p.x) / float(int64_t(q.y) - p.y);
                w.endY = q.y;
                return true;
            }
            if (q.y < p.y || ++visited > count) {
                w.slope = 0.0f;
                return false;
            }
            w.index += w.step;
            w.x = float(q.x);
            w.slope = 0.0f;
            w.endY = q.y;
        }
    };
    Walker left{top, -1, float(points[top].x), 0.0f, topY};
    Walker right{top, 1, float(points[top].x), 0.0f, topY};
    const bool leftFlat = at(top - 1).y == topY;
    const bool rightFlat = at(top + 1).y == topY;
    if (leftFlat && rightFlat) {
        const int32_t a = std::min({at(top - 1).x, at(top).x, at(top + 1).x});
        const int32_t b = std::max({at(top - 1).x, at(top).x, at(top + 1).x});
        if (topY >= 0) MarkSpan(topY, float(a), float(b));
    }
    bool leftLive = startEdge(left);
    bool rightLive = startEdge(right);
    const int32_t lastRow = std::min(bottomY, rows - 1);
    int32_t y = topY;
    // Rows above the mask mark nothing: the walkers jump to row 0 one edge end at a time, each x
    // moved by its slope times the rows skipped, where walking them took seconds for a corner
    // near INT32_MIN.
    while (y < 0) {
        int32_t next = 0;
        if (leftLive) next = std::min(next, left.endY);
        if (rightLive) next = std::min(next, right.endY);
        const double skipped = double(int64_t(next) - y);
        left.x += float(double(left.slope) * skipped);
        right.x += float(double(right.slope) * skipped);
        y = next;
        if (y >= left.endY && leftLive) {
            left.index += left.step;
            leftLive = startEdge(left);
        }
        if (y >= right.endY && rightLive) {
            right.index += right.step;
            rightLive = startEdge(right);
        }
    }
    // The bottom row is marked too: the walkers stay on their last points.
    for (; y <= lastRow; ++y) {
        MarkSpan(y, left.x, right.x);
        left.x += left.slope;
        right.x += right.slope;
        if (y + 1 >= left.endY && leftLive) {
            left.index += left.step;
            leftLive = startEdge(left);
        }
        if (y + 1 >= right.endY && rightLive) {
            right.index += right.step;
            rightLive = startEdge(right);
        }
    }

    m_MinRow = std::min(m_MinRow, std::max(topY, 0));
    m_MaxRow = std::max(m_MaxRow, std::min(bottomY, rows - 1));
    m_MinColumn = std::min(m_MinColumn, std::max(minX, 0));
    m_MaxColumn = std::max(m_MaxColumn, int32_t(std::min<int64_t>(maxX, int64_t(m_MaxX))));
    m_Dirty = true;
    return 0;
}

bool CDirtyMask::Clear() {
    if (!m_Dirty) return false;
    if (!m_Rows.empty()) {
        const int32_t first = std::max(m_MinRow, 0);
        const int32_t last = std::min(m_MaxRow, Height() - 1);
        for (int32_t y = first; y <= last; ++y) m_Rows[size_t(y)] = 0;
    }
    ResetBounds();
    return false;
}
