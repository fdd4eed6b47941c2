/*
 * Runs light records through ConvertDbLight and checks the resulting CLight. One test maps flag
 * words to kinds; the other follows colours, distances, cone angle and placement, converting into
 * the same light twice to see which fields a record may leave untouched.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine3d/db_file.h"
#include "engine3d/light.h"
#include "test_helpers.h"

namespace {

TEST(Light, KindFromRecordFlags) {
    // Translated bits combine by OR: 0x200 gives 0x3000 and 0x400 gives 0x5000, so 0x600 gives
    // 0x7000.
    struct Case {
        uint32_t flags;
        int32_t kind;
    } const cases[] = {
        {0x52, 0x112},
        {0x200, 0x3000},
        {0x400, 0x5000},
        {0x600, 0x7000},
        {0x100, 0x1000},
        {0x10000000, 0x20000000},
        {0xE0000F80u, 0x7000}, // every other bit is
                               // dropped
        {0x1F, 0x1F},
    };
    for (const Case& c : cases) {
        CDbLight record;
        record.flags = c.flags;
        CLight light;
        ConvertDbLight(record, light);
        EXPECT_EQ(light.m_Kind, c.kind) << std::hex << c.flags;
    }
}

TEST(Light, ColoursAndValues) {
    CDbLight record;
    record.name = "L01";
    record.colour1 = 0xFF804020; // alpha 255, red 128, green 64, blue 32
    record.colour2 = 0x80FF0000;
    record.colour3 = 0x000000FF;
    record.intensity = 0.5f;
    record.value1 = 0.0f;
    record.value2 = -1.0f;
    record.value3 = 0.0f;
    record.coneAngle = 0.5f;
    record.position = {1, 2, 3};
    record.orientation = CQuat::FromAxisAngle({0, 1, 0}, 0.25f);
    CLight light;
    // These presets show what a conversion keeps: value1 of 0 leaves the range at 9 and value2 of
    // -1 leaves the first attenuation at 8, while value3 of 0 is written.
    light.m_Range = 9.0f;
    light.m_Attenuation1 = 8.0f;
    light.m_Attenuation2 = 7.0f;
    ConvertDbLight(record, light);
    EXPECT_EQ(light.m_Name, "L01");
    ExpectNear(light.m_ColourA, {0.50196f, 0.25098f, 0.12549f, 1.0f});
    // Colour B is scaled by the intensity 0.5, alpha included: 128 / 255 = 0.50196 becomes
    // 0.25098. Colours A and C are not scaled.
    ExpectNear(light.m_ColourB, {0.5f, 0.0f, 0.0f, 0.25098f});
    ExpectNear(light.m_ColourC, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(light.m_Range, 9.0f);
    EXPECT_EQ(light.m_Attenuation1, 8.0f);
    EXPECT_EQ(light.m_Attenuation2, 0.0f);
    EXPECT_EQ(light.m_SpotAngle, 0.5f);
    EXPECT_FLOAT_EQ(light.m_SpotCosine, std::cos(0.5f));
    EXPECT_EQ(light.m_SpotExponent, 4.0f);
    ExpectNear(light.m_Frame.GetPosition(RootFrame()), {1, 2, 3});
    ExpectNear(light.m_Frame.GetOrientation(RootFrame()), record.orientation);

    record.value1 = 2.5f;
    record.value2 = 0.0f;
    ConvertDbLight(record, light);
    EXPECT_EQ(light.m_Range, 2.5f);
    EXPECT_EQ(light.m_Attenuation1, 0.0f);
}

} // namespace
