#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "engine3d/box.h"
#include "engine3d/db_file.h"
#include "engine3d/vector3.h"
#include "foundation/string.h"

class CFrame;
class CMaterial;

// Storage aligned for the block arrays that the processor-specific stages read.
template <typename T, size_t Alignment> struct CAlignedAllocator {
    using value_type = T;
    template <typename U> struct rebind { using other = CAlignedAllocator<U, Alignment>; };
    CAlignedAllocator() = default;
    template <typename U> CAlignedAllocator(const CAlignedAllocator<U, Alignment>&) {}
    T* allocate(size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(Alignment)));
    }
    void deallocate(T* pointer, size_t) { ::operator delete(pointer, std::align_val_t(Alignment)); }
    template <typename U> bool operator==(const CAlignedAllocator<U, Alignment>&) const {
        return true;
    }
};

// Four vertices, one row per coordinate.
struct CVertexBlock {
    float x[4], y[4], z[4];
};
// Four planes, one row per component.
struct CPlaneBlock {
    float x[4], y[4], z[4], d[4];
};
// x, y, z and a fourth float that nothing reads.
struct CMeshNormal {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// A bone of the skeleton a mesh is bound to: its name and its frame.
struct CMeshBone {
    const char* name;
    CFrame* frame;
};

// The runtime form of one scene-file mesh, read every frame by the geometry pipeline, the
// collision structures and the renderers. Built once, bound once to a skeleton when skinned,
// read-only afterwards.
class CMesh {
public:
    enum : int32_t {
        kFaceData = 0x1,    // face materials and edge planes
        kTextureData = 0x2, // texture coordinates and bones
        kSplit = 0x20,      // split render vertices present
        kTexCoords = 0x100,
    };
    enum : uint32_t { kBuildFaceData = 0x1, kBuildTextureData = 0x2, kBuildVertexMarks = 0x10 };
    static constexpr uint32_t kEndMarker = 0xFFFFFFFF;
    static constexpr uint16_t kIndexEnd = 0xFFFF;
    // The normal of a render vertex whose normal number lies past the record's normals (the
    // build writes "Error" to the debug output and goes on): the degenerate face's normal.
    static constexpr CMeshNormal kMissingNormal = {0.0f, 0.0f, 1.0f, 0.0f};

    CMesh() = default;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    // Vertices into the bones' spaces, reordered bone by bone. A bone name that the skeleton
    // lacks binds its vertices to the first bone and is reported in a warning. False when
    // nothing was done (no bones, no vertex bones or no bone names).
    bool BindToSkeleton(std::span<const CMeshBone> skeleton, CFrame& meshFrame);
    void PrepareBox();

    CString m_Name;
    CBox m_Bounds;
    int32_t m_Flags = 0;
    float m_BoxRows[3][4] = {};
    float m_BoxAxes[4][4] = {};
    int32_t m_Reserved = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_FaceCount = 0;
    uint32_t m_CornerCount = 0;
    uint32_t m_RenderVertexCount = 0;
    uint32_t m_NormalCount = 0;
    uint32_t m_GroupCount = 0;
    std::vector<CVector3> m_Vertices; // then an end marker whose x is 0xFFFFFFFF
    std::vector<uint8_t> m_VertexMarks;
    std::vector<uint8_t> m_VertexBones;
    std::vector<uint16_t> m_GroupFaceCounts;
    std::vector<uint32_t> m_Words;
    std::vector<CDbPlane> m_FacePlanes; // then an end marker whose x is 0xFFFFFFFF
    std::vector<uint16_t> m_FaceMaterials;
    std::vector<uint16_t> m_FaceIndices; // then 0xFFFF
    std::vector<uint16_t> m_CornerRenderVertices;
    std::vector<uint16_t> m_CornerNormals; // then 0xFFFF
    std::vector<CDbUv> m_TexCoords;
    std::vector<CDbPlane> m_EdgePlanes;
    std::vector<uint16_t> m_GroupRenderVertices;
    std::vector<uint16_t> m_RenderVertexPositions;
    std::vector<uint16_t> m_RenderVertexNormals;
    std::vector<CMeshNormal> m_Normals;
    std::vector<CString> m_BoneNames;
    std::vector<uint16_t> m_BoneVertexCounts;
    // Data blocks (an even number), then a block whose first word is 0xFFFFFFFF.
    std::vector<CVertexBlock, CAlignedAllocator<CVertexBlock, 64>> m_VertexBlocks;
    // Data blocks, then a block whose first word is 0xFFFFFFFF.
    std::vector<CPlaneBlock, CAlignedAllocator<CPlaneBlock, 64>> m_PlaneBlocks;
    std::vector<CMaterial*> m_Materials;
};

// Fills the mesh from a record with the optional arrays the build flags ask for. A record whose
// indices, counts, material bytes, bone numbers or split would lead outside its arrays is refused
// with an error naming the mesh; the mesh is then left as it was. A split normal number past the
// normals is no reason to refuse: it writes "Error" to the debug output, is kept as read, and its
// render vertex gets CMesh::kMissingNormal.
void BuildMesh(CMesh& mesh, const CDbMesh& record, uint32_t flags);
