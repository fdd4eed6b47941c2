#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/db_file.h"

// Writes scene files (".db") of any version from 0 to 11, for tests, tools and benchmarks.
// Collections are lists, not maps, so that a test can write entries in any order and repeat a
// key. Each record is written at its own record version (its `version` field); the helpers give
// new records the builder's record version, the file version unless changed.
class CDbBuilder {
public:
    explicit CDbBuilder(uint32_t fileVersion = 11);
    // The collections of a loaded file, in key order, each record at its own version.
    static CDbBuilder From(const CDbFile& db, uint32_t fileVersion);

    uint32_t fileVersion;
    uint32_t recordVersion;
    uint32_t header = 0x4F564442;
    std::vector<std::pair<std::string, CString>> strings;
    std::vector<std::pair<std::string, CDbMesh>> meshes;
    std::vector<std::pair<std::string, CDbNode>> nodes;
    std::vector<std::pair<std::string, CDbMaterial>> materials;
    std::vector<std::pair<std::string, CDbAnimation>> animations;
    std::vector<std::pair<std::string, CDbCamera>> cameras;
    std::vector<std::pair<std::string, CDbLight>> lights;
    // Written by versions 3 to 8 only; the reader drops it.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> obsolete;

    // A mesh of triangles (three indices per face) with one material group, flat corner normals,
    // face and edge planes (face normals for old record versions), per-corner texture coordinates
    // and no precomputed vertex split. A null material gives no material names or bytes.
    CDbMesh& AddMesh(const char* name, std::vector<CVector3> positions,
                     std::vector<uint16_t> indices, const char* material = "default");
    // An axis-aligned cube of 8 vertices and 12 outward faces.
    CDbMesh& AddCube(const char* name, const char* material = "default", float size = 1.0f,
                     const CVector3& centre = {});
    // A flat grid of (columns + 1) x (rows + 1) vertices and 2 x columns x rows faces.
    CDbMesh& AddGrid(const char* name, int columns, int rows, const char* material = "default");
    CDbNode& AddNode(const char* name, const char* parent = "", const char* mesh = "",
                     const CVector3& position = {}, const CQuat& orientation = {},
                     float scale = 1.0f);
    CDbMaterial& AddMaterial(const char* name, const char* texture = "",
                             uint32_t colour = 0xFFFFFFFF);
    CDbAnimation& AddAnimation(const char* name, uint32_t frameCount);
    CDbCamera& AddCamera(const char* name, const CVector3& position = {},
                         const CQuat& orientation = {});
    CDbLight& AddLight(const char* name, uint32_t flags = 0x8, uint32_t colour = 0xFFFFFFFF,
                       const CVector3& position = {}, const CQuat& orientation = {});
    void AddString(const char* key, const char* value);

    std::vector<uint8_t> Write() const;
    // Throws std::runtime_error when the file cannot be written.
    void WriteFile(const std::string& path) const;
};

// First-form keys (with the carried values left 0) and second-form keys.
CDbRotKey DbRotKey(uint32_t time, const CQuat& rotation);
CDbPosKey DbPosKey(uint32_t time, const CVector3& position);
CDbScaleKey DbScaleKey(uint32_t time, float scale);
// A vertex key: a named set of vertex positions with its word, the key parameters left 0.
CDbMorphKey DbMorphKey(const char* name, std::vector<CVector3> vertices, uint32_t word = 0);

// The bounding box of points: world axes, centre and half-extents of their extent.
CBox AxisBoundsOf(const std::vector<CVector3>& points);
