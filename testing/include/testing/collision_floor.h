#pragma once

#include <cstdint>
#include <vector>

// The scene file of a collision floor for benchmarks: one mesh "Col_floor" of side x side quads
// (2 side^2 faces) a unit wide, facing -y (world y grows downwards) and gently uneven.
std::vector<uint8_t> WriteCollisionFloor(int side);
