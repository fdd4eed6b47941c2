/*
 * Lights the centre vertex of a square that faces the camera and compares the packed 0xAARRGGBB
 * result with values worked out by hand. Lights are added to the pipeline, prepared against the
 * camera, frame and mesh, and then evaluated, in that order. The scene's constructor has already
 * processed the mesh once, so a test that changes the flags or the mesh afterwards runs
 * ProcessMesh again before it lights anything. The last test looks at the light list alone.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "lit_scene.h"

namespace {

TEST(Lighting, WorkedValues) {
    {
        CLitScene s;
        s.material.emissive = {1.2f, 0.5f, 0.0f, 1.0f};
        EXPECT_EQ(s.Centre(nullptr), 0xFFFF7F00u); // 1.2 packs as 255
    }
    {
        CLitScene s;
        s.material.ambient = {1, 1, 1, 1};
        CLight ambient;
        ambient.m_Kind = CLight::kAmbient;
        ambient.m_ColourA = {0.5f, 0.5f, 0.5f, 1};
        // Packing truncates: 0.5 * 255 = 127.5 becomes 127, which is 0x7F.
        EXPECT_EQ(s.Centre(&ambient), 0xFF7F7F7Fu);
    }
    {
        CLitScene s;
        CLight sun;
        Place(sun, CLight::kDirectional, 5);
        ExpectColour(s.Centre(&sun), 0xFFFFFFFFu);
        sun.m_Frame.SetOrientation(RootFrame(),
                                   CQuat::FromAxisAngle({1, 0, 0}, std::numbers::pi_v<float> / 3));
        // The factor cos(60 degrees) = 0.5 applies to all four channels, alpha included.
        ExpectColour(s.Centre(&sun), 0x7F7F7F7Fu); // at 60 degrees, half
        sun.m_Frame.SetOrientation(RootFrame(),
                                   CQuat::FromAxisAngle({1, 0, 0}, std::numbers::pi_v<float> / 2));
        EXPECT_EQ(s.Centre(&sun), 0u); // perpendicular: nothing
    }
    {
        CLitScene s;
        CLight lamp;
        Place(lamp, CLight::kPoint | CLight::kAttenuationConstant, 4);
        lamp.m_Range = 2;
        ExpectColour(s.Centre(&lamp), 0x7F7F7F7Fu); // half its colour B
        // The attenuation bits given to Place do not appear in the prepared light's kind.
        EXPECT_EQ(s.pipeline.m_PreparedLights[0].kind, CLight::kPoint);
    }
    {
        CLitScene s;
        CLight smooth;
        // The fade lies between m_Range 1 and m_Attenuation1 3: distance 2 is midway and gives
        // half, and at distance 3 nothing is left.
        Place(smooth, CLight::kPoint | CLight::kSmoothRange, 2);
        smooth.m_Range = 1;
        smooth.m_Attenuation1 = 3;
        ExpectColour(s.Centre(&smooth), 0x7F7F7F7Fu);
        Place(smooth, CLight::kPoint | CLight::kSmoothRange, 3);
        EXPECT_EQ(s.Centre(&smooth), 0u);
    }
}

TEST(Lighting, DeformableOnlyLights) {
    CLitScene rigid;
    CLight lamp;
    Place(lamp, CLight::kPoint | CLight::kDeformableOnly, 4);
    EXPECT_EQ(rigid.Centre(&lamp), rigid.pipeline.m_DiffuseArray[0]);
    // The light is dropped while the list is prepared, rather than being evaluated and found
    // black.
    EXPECT_EQ(rigid.pipeline.m_PreparedCount, 0u);
    CLitScene deformable;
    // The flags differ from those the constructor used, so the mesh is processed again before
    // lighting; Centre passes the same flags on.
    deformable.flags = 0x1000000 | GeomPass::Transform;
    deformable.pipeline.ProcessMesh(deformable.camera, deformable.frame, deformable.mesh,
                                    deformable.flags);
    ExpectColour(deformable.Centre(&lamp), 0xFFFFFFFFu);
}

// A scene file's split may name a normal past the mesh's own (the mesh keeps it, with an "Error"
// line): a deformed mesh lights that vertex with the missing normal (0, 0, 1), which faces away
// from a lamp in front, instead of reading past the rebuilt normals.
TEST(Lighting, DeformedVertexNamingNoNormalIsLitWithTheMissingNormal) {
    CLight lamp;
    Place(lamp, CLight::kPoint, 4);
    // The control case: with the mesh's own normals the same lamp and flags give full white, so
    // the black results below come from the normal number alone.
    CLitScene own;
    own.flags = GeomPass::Deformable | GeomPass::Transform;
    own.pipeline.ProcessMesh(own.camera, own.frame, own.mesh, own.flags);
    ExpectColour(own.Centre(&lamp), 0xFFFFFFFFu);
    for (const uint16_t normal : {uint16_t(500), uint16_t(0xFFFF)}) {
        CLitScene s;
        s.flags = GeomPass::Deformable | GeomPass::Transform;
        s.mesh.m_RenderVertexNormals[0] = normal;
        s.pipeline.ProcessMesh(s.camera, s.frame, s.mesh, s.flags);
        EXPECT_EQ(s.Centre(&lamp) & 0x00FFFFFFu, 0u) << normal;
    }
}

TEST(Lighting, VertexAtTheLightSkipsIt) {
    CLitScene s;
    CLight lamp;
    // At distance 0 the vector from the vertex to the light has no length and so no direction.
    // Such a light adds nothing, and the spot light below follows the same rule.
    Place(lamp, CLight::kPoint, 0);
    EXPECT_EQ(s.Centre(&lamp), 0u);
    Place(lamp, CLight::kSpot | 0x7000, 0);
    EXPECT_EQ(s.Centre(&lamp), 0u);
}

TEST(Lighting, SpecularFacingTheViewer) {
    CLitScene s;
    s.material.specular = {1, 1, 1, 1};
    s.material.specularPower = 10;
    CLight lamp;
    Place(lamp, CLight::kPoint | CLight::kSpecular, 5);
    lamp.m_ColourC = {1, 1, 1, 1};
    s.pipeline.AddLight(&lamp);
    s.pipeline.PrepareLights(s.camera, s.frame, s.mesh, s.flags);
    // Lamp, viewer and normal are all in line here, so the highlight's cosine is 1, and 1 to the
    // power 10 is still 1.
    ExpectColour(s.pipeline.LightSpecular(s.camera, s.frame, s.mesh, s.flags)[0], 0xFFFFFFFFu);
    // Without 0x100 no highlight is computed.
    CLitScene plain;
    plain.material.specular = {1, 1, 1, 1};
    CLight dull;
    Place(dull, CLight::kPoint, 5);
    dull.m_ColourC = {1, 1, 1, 1};
    plain.pipeline.AddLight(&dull);
    plain.pipeline.PrepareLights(plain.camera, plain.frame, plain.mesh, plain.flags);
    EXPECT_EQ(plain.pipeline.LightSpecular(plain.camera, plain.frame, plain.mesh, plain.flags)[0],
              0u);
}

TEST(Lighting, LightListGrowsByEight) {
    // The capacity starts at 2, the third argument. The third light does not fit and adds 8,
    // giving 10; clearing removes the lights but keeps that capacity.
    CGeomPipeline pipeline(16, 16, 2);
    CLight lights[3];
    for (CLight& l : lights) pipeline.AddLight(&l);
    EXPECT_EQ(pipeline.m_LightCapacity, 10u);
    EXPECT_EQ(pipeline.m_Lights.size(), 3u);
    pipeline.ClearLights();
    EXPECT_TRUE(pipeline.m_Lights.empty());
    EXPECT_EQ(pipeline.m_LightCapacity, 10u);
}

} // namespace
