/*
 * Compares vectors and quaternions for the tests one component at a time, so a failure names the
 * component that is off and the test still runs on.
 */
#pragma once

#include <gtest/gtest.h>

#include <numbers>

#include "engine3d/quat.h"
#include "engine3d/vector3.h"

inline constexpr float kPi = std::numbers::pi_v<float>;

inline void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const CQuat& actual, const CQuat& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// The same rotation: q or -q.
inline void ExpectSameRotation(const CQuat& actual, const CQuat& expected,
                               float tolerance = 1e-5f) {
    // A negative dot product means the two have opposite signs, so actual is negated before the
    // check by components; a product of 0 leaves it alone.
    const float sign = actual.Dot(expected) < 0.0f ? -1.0f : 1.0f;
    ExpectNear(actual.Scale(sign), expected, tolerance);
}
