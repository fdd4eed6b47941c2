#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The run-time conversion and the one the compiler folds must agree with the x86 rule.
static_assert(TruncateToInt32(-2.5) == -2);
static_assert(TruncateToInt32(2147483648.0) == INT32_MIN);

TEST(Numeric, TruncationFollowsTheProcessorsConversion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {-0.0, 0},
        {2147483647.9, 2147483647},
        {2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN}, // truncates to -2^31, in range
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {nan, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const Case& c : cases) {
        volatile double value = c.value; // keep the conversion at run time
        EXPECT_EQ(TruncateToInt32(value), c.expected) << c.value;
    }
    EXPECT_EQ(RoundToInt32(2.5), 2);
    EXPECT_EQ(RoundToInt32(3.5), 4);
    EXPECT_EQ(RoundToInt32(-2.5), -2);
}

} // namespace
