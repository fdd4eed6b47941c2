#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine3d/light.h"
#include "lit_scene.h"

namespace {

// A spot light 5 units in front of the square's centre, turned by the angle about x: it lights
// the centre by the cosine of the turn raised to its exponent, and not at all past its cone.
TEST(Lighting, ASpotLightsItsConeByTheCosinePower) {
    struct Case {
        float degrees;
        float exponent;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 4, 0xFFFFFFFFu},  // straight on: all of W
        {30, 4, 0x8F8F8F8Fu}, // 0.866^4 = 0.5625
        {30, 1, 0xDCDCDCDCu}, // 0.866
        {60, 1, 0u},          // past the 45 degree cone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        CLitScene s;
        CLight spot;
        Place(spot, CLight::kSpot, 5);
        spot.m_SpotAngle = std::numbers::pi_v<float> / 4;
        spot.m_SpotCosine = std::cos(spot.m_SpotAngle);
        spot.m_SpotExponent = c.exponent;
        spot.m_Frame.SetOrientation(
            RootFrame(),
            CQuat::FromAxisAngle({1, 0, 0}, c.degrees * std::numbers::pi_v<float> / 180));
        ExpectColour(s.Centre(&spot), c.colour);
    }
}

// The lamps of a module light a vertex together: their terms add up.
TEST(Lighting, APointAndASpotLightTogether) {
    CLitScene s;
    CLight point, spot;
    Place(point, CLight::kPoint, 4);
    point.m_ColourB = {0.25f, 0.25f, 0.25f, 0.25f};
    Place(spot, CLight::kSpot, 5);
    spot.m_ColourB = {0.5f, 0.5f, 0.5f, 0.5f};
    spot.m_SpotCosine = std::cos(0.5f);
    spot.m_SpotExponent = 4;
    ExpectColour(s.Centre(&point), 0x3F3F3F3Fu);
    ExpectColour(s.Centre(&spot), 0x7F7F7F7Fu);
    ExpectColour(s.Centre({&point, &spot}), 0xBFBFBFBFu);
    EXPECT_EQ(s.pipeline.m_PreparedCount, 2u);
}

} // namespace
