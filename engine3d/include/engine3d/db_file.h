#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "foundation/string.h"

// The in-memory image of one scene file (".db"): the file version and seven collections of
// records keyed by name. Record fields that the engine does not interpret are kept so that a file
// reads back whole.

struct CDbUv {
    float u = 0.0f, v = 0.0f;
};

// n . p = d on the plane.
struct CDbPlane {
    float x = 0.0f, y = 0.0f, z = 1.0f, d = 0.0f;
};

struct CDbMesh {
    uint32_t version = 0;
    CString name;
    CString secondName;
    CBox bounds;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t cornerCount = 0;
    std::vector<CString> materialNames;
    std::vector<CVector3> vertexPositions;
    std::vector<uint32_t> firstWords;
    std::vector<uint8_t> faceMaterials;
    std::vector<CVector3> faceNormals; // versions below 6 only
    std::vector<uint32_t> secondWords;
    std::vector<uint16_t> faceIndices;
    std::vector<uint32_t> cornerWords;
    std::vector<CVector3> cornerNormals;
    std::vector<CDbUv> texCoords;
    std::vector<CDbUv> secondTexCoords;
    std::vector<CDbUv> thirdTexCoords;
    std::vector<uint32_t> thirdWords;
    std::vector<uint16_t> keptShorts;
    std::vector<uint16_t> groupFaceCounts;
    std::vector<CString> boneNames;
    std::vector<uint8_t> vertexBones;
    std::vector<uint16_t> cornerRenderVertices;
    std::vector<uint16_t> groupRenderVertices;
    std::vector<uint16_t> renderVertexPositions;
    std::vector<uint16_t> renderVertexNormals;
    std::vector<CVector3> splitNormals;
    std::vector<CDbPlane> facePlanes;
    std::vector<CDbPlane> edgePlanes;
};

struct CDbNode {
    uint32_t version = 0;
    CString name;
    CString typeText;
    CString meshName;
    CString parentName;
    CQuat orientation{0.0f, 0.0f, 0.0f, 0.0f};
    CVector3 position;
    float scale = 0.0f;
    uint32_t skeletonFlag = 0;
    std::vector<uint32_t> words;
    std::vector<uint64_t> pairs;
    std::vector<CString> texts;
    std::vector<uint16_t> shorts;

    bool IsSkeleton() const { return skeletonFlag == 1 || typeText == "skeleton"; }
};

struct CDbMaterial {
    uint32_t version = 0;
    CString name;
    CString secondText;
    CString textureName;
    CString moreTexts[4];
    uint32_t colourA = 0, colourB = 0, colourC = 0, colourD = 0;
    uint32_t specularPower = 0; // the bit pattern of a float
    float transparency = 0.0f;
    uint32_t flags = 0;
    float factor = 1.0f;
};

struct CDbKeyParams {
    float value[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct CDbRotKey {
    uint32_t time = 0;
    CQuat rotation{0.0f, 0.0f, 0.0f, 0.0f};
    CQuat further[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    uint32_t word = 0;
    CDbKeyParams params;
};

struct CDbScaleKey {
    uint32_t time = 0;
    CVector3 scale;
    CDbKeyParams params;
};

struct CDbPosKey {
    uint32_t time = 0;
    CVector3 position;
    CVector3 further[2];
    CDbKeyParams params;
};

struct CDbMorphKey {
    CString name;
    uint32_t word = 0;
    std::vector<CVector3> vertices;
    CDbKeyParams params;
};

struct CDbEventKey {
    uint32_t time = 0;
    CString name;
};

struct CDbLinearRotKey {
    uint32_t time = 0;
    CQuat rotation{0.0f, 0.0f, 0.0f, 0.0f};
};

struct CDbLinearVecKey {
    uint32_t time = 0;
    CVector3 value;
};

struct CDbAnimation {
    uint32_t version = 0;
    CString name;
    CString secondText;
    uint32_t frameCount = 0;
    std::vector<CDbRotKey> rotKeys;
    std::vector<CDbScaleKey> scaleKeys;
    std::vector<CDbPosKey> posKeys;
    std::vector<CDbMorphKey> morphKeys;
    std::vector<CDbEventKey> eventKeys;
    std::vector<CDbLinearRotKey> linearRotKeys;
    std::vector<CDbLinearVecKey> linearScaleKeys;
    std::vector<CDbLinearVecKey> linearPosKeys;
};

struct CDbCamera {
    CString name;
    CString secondText;
    CQuat orientation{0.0f, 0.0f, 0.0f, 0.0f};
    CVector3 position;
    uint32_t words[4] = {0, 0, 0, 0};
};

struct CDbLight {
    CString name;
    CString secondText;
    CQuat orientation{0.0f, 0.0f, 0.0f, 0.0f};
    CVector3 position;
    uint32_t colour1 = 0, colour2 = 0, colour3 = 0;
    float value1 = 0.0f, value2 = 0.0f, value3 = 0.0f;
    float coneAngle = 0.0f;
    float intensity = 0.0f;
    uint32_t flags = 0;
};

class CDbFile {
public:
    static constexpr uint32_t kLastVersion = 11;

    // Byte-wise, case-sensitive key order.
    template <typename T> using Map = std::map<std::string, T>;

    CDbFile() = default;
    CDbFile(const CDbFile&) = delete;
    CDbFile& operator=(const CDbFile&) = delete;

    // Reads a whole file. A version above 11 raises "Load, invalid .db file"; a file that ends
    // early or carries counts its bytes cannot hold raises an error naming the file and the
    // offset. After an error the collections are empty.
    void Load(std::span<const uint8_t> bytes, const char* fileName);
    void Load(std::istream& stream, const char* fileName);
    void Clear();

    uint32_t version = 0;
    Map<CString> strings;
    Map<CDbMesh> meshes;
    Map<CDbNode> nodes;
    Map<CDbMaterial> materials;
    Map<CDbAnimation> animations;
    Map<CDbCamera> cameras;
    Map<CDbLight> lights;
};

// Reads a scene file from the first data root that holds the name (on disk or in the root's
// archive). False when no root holds it, the db then untouched; a file that a root holds but
// that cannot be opened or read raises an error naming it.
bool LoadDbFile(const char* name, CDbFile& db);
