#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/mesh.h"
#include "testing/db_writer.h"

// A 640 x 480 view from the origin along +z.
inline void ScreenView(CCamera& camera) {
    camera.SetCentre(320, 240);
    camera.SetViewport(CRect(0, 0, 639, 479));
}

// Builds a mesh with face data and its split from positions and faces.
inline void BuildTestMesh(CMesh& mesh, std::vector<CVector3> positions,
                          std::vector<uint16_t> indices, uint32_t flags = 0x13) {
    CDbBuilder b;
    BuildMesh(mesh, b.AddMesh("test", std::move(positions), std::move(indices)), flags);
}

// A 2 x 2 square in the plane z = 0 facing -z, around a centre vertex 0: four faces.
inline void BuildFacingSquare(CMesh& mesh, float half = 1.0f) {
    BuildTestMesh(
        mesh, {{0, 0, 0}, {-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}},
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
}
