#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/camera.h"
#include "raster/rasterizer.h"
#include "renderer/mesh_drawer.h"
#include "testing/pinned_cpu_word.h"

// A vertex that the clipper gives, between corners from and to.
struct CExpectedClipVertex {
    char kind; // 'n' near crossing, 'f' far crossing, 'c' corner
    int from, to;
};

// Polygons handed to the published set-up routine, captured before any set-up rewrites them.
inline std::vector<std::vector<CRasterVertex>>& CapturedPolygons() {
    static std::vector<std::vector<CRasterVertex>> polygons;
    return polygons;
}

inline void CapturePolygon() {
    CapturedPolygons().emplace_back(RasterState.Vertices, RasterState.VertexEnd);
}

// Publishes the capturing set-up as the current routine.
inline void InstallCapture() {
    CapturedPolygons().clear();
    RasterState.SetupRoutine = &CapturePolygon;
    RasterState.CurrentMode = 0;
}

// A drawer whose pipeline results a test writes by hand: camera-space vertices (projected and
// flagged against the near and far planes as the pipeline does), faces, colours and coordinates.
struct CDrawerFixture : ::testing::Test {
    CCamera Camera;
    // The rasteriser and the pipelines take their routines from it: the same on every machine.
    CPinnedCpuWord CpuWord;
    CMeshDrawer Drawer{64, 64, 4};
    CRasterizer Rasterizer;
    CBatchSettings Settings;
    CMesh Mesh;
    std::vector<uint8_t> Clip;
    std::vector<uint32_t> Diffuse, Second;
    std::vector<CDbUv> Uv0, Uv1;

    void SetUp() override {
        Camera.SetNear(2.0f);
        Camera.SetFar(50.0f);
        Drawer.m_pRasterizer = &Rasterizer;
        Drawer.m_pBatchSettings = &Settings;
        Drawer.m_CameraVertices.resize(64);
        Drawer.m_ScreenVertices.resize(64);
        Drawer.m_VertexCodes.resize(64);
    }

    void SetVertex(uint16_t i, float x, float y, float z) {
        Drawer.m_CameraVertices[i] = {x, y, z, 0.0f};
        const float w = 1.0f / z;
        Drawer.m_ScreenVertices[i] = {Camera.m_CentreX + w * Camera.m_FocalX * x,
                                      Camera.m_CentreY + w * Camera.m_FocalY * y,
                                      Camera.m_DepthA - w * Camera.m_DepthB, w};
        Drawer.m_VertexCodes[i] = z < Camera.m_Near ? 0x10 : (z > Camera.m_Far ? 0x20 : 0);
    }

    // Faces of three position indices, the colour indices equal to them; one group per count.
    void SetFaces(const std::vector<uint16_t>& indices, const std::vector<uint16_t>& groups) {
        Mesh.m_FaceIndices = indices;
        Mesh.m_CornerRenderVertices = indices;
        Mesh.m_FaceCount = uint32_t(indices.size() / 3);
        Mesh.m_GroupFaceCounts = groups;
        Mesh.m_GroupCount = uint32_t(groups.size());
        Clip.assign(Mesh.m_FaceCount, 0);
        for (uint32_t f = 0; f < Mesh.m_FaceCount; ++f)
            for (int k = 0; k < 3; ++k) Clip[f] |= Drawer.m_VertexCodes[indices[3 * f + k]];
        Drawer.m_pResult = Clip.data();
        Drawer.m_pDiffuseColours = Diffuse.empty() ? nullptr : Diffuse.data();
        Drawer.m_pSecondColours = Second.empty() ? nullptr : Second.data();
        Drawer.m_pStageUv[0] = Uv0.empty() ? nullptr : Uv0.data();
        Drawer.m_pStageUv[1] = Uv1.empty() ? nullptr : Uv1.data();
    }

    // Points the face cursors at face f, as the face loop leaves them.
    void AimAt(uint32_t f) {
        Drawer.m_pPositionCursor = Mesh.m_FaceIndices.data() + 3 * f;
        Drawer.m_pColourCursor = Mesh.m_CornerRenderVertices.data() + 3 * f;
        Drawer.m_pClipCursor = Clip.data() + f;
        Drawer.m_pStageUv[0] = Uv0.empty() ? nullptr : Uv0.data() + 3 * f;
        Drawer.m_pStageUv[1] = Uv1.empty() ? nullptr : Uv1.data() + 3 * f;
    }
};
