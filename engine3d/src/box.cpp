/*
 * Derives a box's bounding radius, the length of its half diagonal.
 */
#include "engine3d/box.h"

#include <cmath>

void CBox::UpdateRadius() {
    radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
}
