#pragma once

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "pipeline_fixture.h"

// Each channel of two 0xAARRGGBB words within one step (the fast square roots' error).
inline void ExpectColour(uint32_t actual, uint32_t expected) {
    for (int shift : {24, 16, 8, 0}) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, 1) << std::hex << "0x" << actual << " against 0x" << expected;
    }
}

// The facing square 10 units in front of the camera, drawn through the pipeline so that its
// vertices carry their codes; render vertex 0 is the centre vertex.
struct CLitScene {
    CGeomPipeline pipeline{64, 64, 2};
    CCamera camera;
    CFrame frame{RootFrame(), {0, 0, 10}, {}, 1.0f};
    CMesh mesh;
    CPipelineMaterial material;
    uint32_t flags = GeomPass::Transform;

    CLitScene() {
        ScreenView(camera);
        BuildFacingSquare(mesh);
        material.diffuse = {1, 1, 1, 1};
        pipeline.m_Materials = {&material};
        pipeline.ProcessMesh(camera, frame, mesh, flags);
    }
    uint32_t Centre(const CLight* light) {
        return light != nullptr ? Centre({light}) : Centre(std::initializer_list<const CLight*>{});
    }
    // The centre vertex lit by every light of the list at once.
    uint32_t Centre(std::initializer_list<const CLight*> lights) {
        pipeline.ClearLights();
        for (const CLight* light : lights) pipeline.AddLight(light);
        pipeline.PrepareLights(camera, frame, mesh, flags);
        return pipeline.LightDiffuse(camera, frame, mesh, flags)[0];
    }
};

// A light of the given kind with colour B white, placed at world (0, 0, 10 - distance): straight
// in front of the square's centre, shining along +z.
inline void Place(CLight& light, int32_t kind, float distance) {
    light.m_Kind = kind;
    light.m_ColourB = {1, 1, 1, 1};
    light.m_Frame.SetPosition(RootFrame(), {0, 0, 10 - distance});
}
