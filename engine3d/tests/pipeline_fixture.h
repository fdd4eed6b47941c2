#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/mesh.h"
#include "testing/db_writer.h"

// The processor feature bits that choose the pipeline's kernel sets.
inline constexpr uint32_t kX87 = 0x8000;
inline constexpr uint32_t kSse = 0x2000000;
inline constexpr uint32_t k3DNow = 0x80000000;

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

// A wavy grid of 13 x 9 vertices facing -z, centred at the origin.
inline void BuildWavyGrid(CMesh& mesh, float spacing) {
    std::vector<CVector3> positions;
    std::vector<uint16_t> indices;
    const int columns = 12, rows = 8;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            positions.push_back({(float(x) - 6.0f) * spacing, (float(y) - 4.0f) * spacing,
                                 0.05f * spacing * float((x * 7 + y * 3) % 5)});
    const auto at = [](int x, int y) { return uint16_t(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            indices.insert(indices.end(), {at(x, y), at(x, y + 1), at(x + 1, y)});
            indices.insert(indices.end(), {at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
        }
    BuildTestMesh(mesh, positions, indices);
}
