#pragma once

// The turns of the entities' facings and shapes, in radians.
inline constexpr float kPi = 3.14159265358979f;
