#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "engine3d/db_file.h"
#include "engine3d/mesh.h"

// Reads the bytes as a scene file, then builds every mesh it holds with all the optional arrays.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDbFile db;
    try {
        db.Load(std::span(data, size), "fuzz.db");
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (const auto& entry : db.meshes) {
        CMesh mesh;
        try {
            BuildMesh(mesh, entry.second,
                      CMesh::kBuildFaceData | CMesh::kBuildTextureData | CMesh::kBuildVertexMarks);
        } catch (const std::domain_error&) {
        }
    }
    return 0;
}
