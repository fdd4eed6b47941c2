#pragma once

#include <cstdint>

// An inclusive rectangle: an image of w x h pixels is {top 0, bottom h-1, right w-1, left 0}.
// The fields are stored top, bottom, right, left; the constructor takes left, top, right, bottom.
struct CRect {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t left = 0;

    CRect() = default;
    CRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
        : top(top_), bottom(bottom_), right(right_), left(left_) {}

    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
    bool operator==(const CRect&) const = default;
};

// The result of IntersectRects: the common part and whether there is one.
struct CClipRect {
    CRect rect;
    bool nonEmpty = false;
};

// Rectangles sharing only an edge intersect in that edge. Without a common part the result
// carries a unchanged and the flag 0.
CClipRect IntersectRects(const CRect& a, const CRect& b);

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;
};
