#pragma once

#include <cstdint>

// The colour that a widget's pictures leave transparent.
inline constexpr uint32_t kMagenta = 0xFFFF00FF;
