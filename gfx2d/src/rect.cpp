/*
 * Cuts one rectangle to another with inclusive edges, so two that share a single row still meet.
 */
#include "gfx2d/rect.h"

#include <algorithm>

CClipRect IntersectRects(const CRect& a, const CRect& b) {
    CClipRect result;
    if (a.bottom >= b.top && b.bottom >= a.top && b.right >= a.left && a.right >= b.left) {
        result.rect.top = std::max(a.top, b.top);
        result.rect.bottom = std::min(a.bottom, b.bottom);
        result.rect.right = std::min(a.right, b.right);
        result.rect.left = std::max(a.left, b.left);
        result.nonEmpty = true;
    } else {
        // Without an overlap, a comes back uncut.
        result.rect = a;
    }
    return result;
}
