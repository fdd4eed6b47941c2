/*
 * Checks the two ways a lamp comes to be: the default ambient light, and a lamp made from a scene
 * light record with a name and pose of its own. The record is filled with values that differ from
 * the defaults, so a value that is dropped or replaced on the way shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/db_file.h"
#include "world/lamp_light.h"

namespace {

void ExpectColour(const CQuat& colour, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(colour.x, r);
    EXPECT_FLOAT_EQ(colour.y, g);
    EXPECT_FLOAT_EQ(colour.z, b);
    EXPECT_FLOAT_EQ(colour.w, a);
}

TEST(GLight, DefaultAmbientLight) {
    GLight ambient;
    EXPECT_STREQ(ambient.GetName(), "Ambient");
    EXPECT_EQ(ambient.GetId(), 8888);
    EXPECT_EQ(ambient.m_Active, 1);
    CLight& light = ambient.m_Light;
    EXPECT_EQ(light.m_Kind, 1);
    ExpectColour(light.m_ColourA, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    ExpectColour(light.m_ColourB, 1.0f, 1.0f, 1.0f, 1.0f);
    ExpectColour(light.m_ColourC, 1.0f, 1.0f, 1.0f, 1.0f);
    // Compared exactly, as the range is a tiny constant rather than zero and a tolerance would
    // hide the difference.
    EXPECT_EQ(light.m_Range, 1e-10f);
    EXPECT_EQ(light.m_Attenuation1, 0.0f);
    EXPECT_EQ(light.m_Attenuation2, 0.0f);
    EXPECT_EQ(light.m_SpotAngle, 0.785f);
    EXPECT_EQ(light.m_SpotCosine, std::cos(0.785f));
    EXPECT_EQ(light.m_SpotExponent, 0.0f);
    EXPECT_TRUE(light.m_Name.IsEmpty());
    EXPECT_EQ(light.m_Frame.GetPosition(RootFrame()), CVector3(0, 0, 0));
}

TEST(GLight, LampFromASceneLight) {
    CDbLight record;
    record.name = "L12";
    record.position = {50, 60, 70};
    record.orientation = CQuat(0, 0, 0, 1);
    record.colour1 = 0xFF102030;
    record.colour2 = 0x80FF0000;
    record.colour3 = 0xFFFFFFFF;
    record.intensity = 0.5f;
    record.value1 = 25.0f;
    record.value2 = 0.3f;
    record.value3 = 0.2f;
    record.coneAngle = 0.5f;
    struct Case {
        const char* name;
        uint32_t flags;
        // The id is the number after the name's first letter: "l07" gives 7, "L3x" stops at the x
        // and gives 3, and "L" with no digits gives 0.
        int id;
        int32_t kind;
    } cases[] = {
        // Point light with specular and smooth range: only the attenuation bits go.
        {"L12", 0x8 | 0x40 | 0x100 | 0x200 | 0x400 | 0x10000000, 12,
         CLight::kPoint | CLight::kSpecular | CLight::kSmoothRange},
        {"l07", 0x10 | 0x200, 7, CLight::kSpot},
        {"L3x", 0x2, 3, CLight::kDirectional},
        {"L", 0x1, 0, CLight::kAmbient},
    };
    const CQuat turn = CQuat::FromAxisAngle({0, 1, 0}, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.flags = c.flags;
        std::unique_ptr<GLight> lamp = GLight::FromData(c.name, {1, 2, 3}, turn, record);
        EXPECT_STREQ(lamp->GetName(), c.name);
        EXPECT_EQ(lamp->GetId(), c.id);
        EXPECT_EQ(lamp->m_Active, 1);
        CLight& light = lamp->m_Light;
        EXPECT_EQ(light.m_Kind, c.kind);
        // A record with a range and attenuation still yields no range and no attenuation.
        EXPECT_EQ(light.m_Range, 1e-10f);
        EXPECT_EQ(light.m_Attenuation1, 0.0f);
        EXPECT_EQ(light.m_Attenuation2, 0.0f);
        // The inner light keeps the record's name, while the lamp carries the one passed in.
        EXPECT_STREQ(light.m_Name.c_str(), "L12");
        // The first colour is taken as it is, but the second is scaled by the intensity of 0.5,
        // alpha included: red 0xFF becomes 0.5 and alpha 0x80 becomes about 0.251.
        ExpectColour(light.m_ColourA, 0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
        EXPECT_NEAR(light.m_ColourB.x, 0.5f, 1e-6f);
        EXPECT_NEAR(light.m_ColourB.w, 0x80 / 255.0f * 0.5f, 1e-6f);
        EXPECT_EQ(light.m_SpotAngle, 0.5f);
        // The pose given, not the record's.
        const CVector3 p = light.m_Frame.GetPosition(RootFrame());
        EXPECT_NEAR(p.x, 1.0f, 1e-6f);
        EXPECT_NEAR(p.y, 2.0f, 1e-6f);
        EXPECT_NEAR(p.z, 3.0f, 1e-6f);
        const CQuat q = light.m_Frame.GetOrientation(RootFrame());
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored.
        EXPECT_NEAR(std::fabs(q.Dot(turn)), 1.0f, 1e-6f);
    }
}

} // namespace
