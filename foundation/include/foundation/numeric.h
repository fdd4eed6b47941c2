#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Converts like the x86 truncating conversion: toward zero, and 0x80000000 for NaN or any value
// outside the 32-bit range. Several routines rely on that out-of-range result.
constexpr int32_t TruncateToInt32(double value) {
#if defined(__SSE2__)
    // The processor's own conversion gives exactly that, without a branch.
    if (!std::is_constant_evaluated()) return _mm_cvttsd_si32(_mm_set_sd(value));
#endif
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounds to nearest, ties to even, like the x86 conversion under the default rounding mode.
inline int32_t RoundToInt32(double value) {
    return TruncateToInt32(std::nearbyint(value));
}
