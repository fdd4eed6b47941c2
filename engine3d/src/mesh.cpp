/*
 * Turns a database mesh record into a runtime mesh, and can later tie that mesh to a skeleton.
 * BuildMesh checks the record, computes the split that may still refuse it, and only then
 * overwrites the mesh. Face planes, edge planes and render vertices which the record lacks are
 * derived from its positions, indices and corner normals, and the flags decide which optional
 * arrays are filled. The box rows and four-lane blocks come last, from the finished data.
 * BindToSkeleton works on a built mesh: it moves the vertices into bone space, orders them by bone
 * and renumbers the indices that refer to them.
 */
#include "engine3d/mesh.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <numeric>

#include "engine3d/frame.h"
#include "foundation/errors.h"
#include "space_helpers.h"

namespace {

// Compared with a squared length, so the distance itself is about 0.0316. Normals 0.03 apart
// (0.0009 squared) share a group, normals 0.04 apart (0.0016) do not.
constexpr float kNormalGrouping = 0.001f;

// Throws, so a check that calls this needs no return after it. The mesh name in the message tells
// which record was refused.
[[noreturn]] void Refuse(const CDbMesh& record, const char* what) {
    ThrowError("BuildMesh():\nmesh \"%s\": %s", record.name.c_str(), what);
}

size_t Sum(const std::vector<uint16_t>& counts) {
    // The size_t start value makes the sum run in size_t. With a 16-bit start, 40000 + 40000 would
    // come out as 14464 and a wrong count could pass.
    return std::accumulate(counts.begin(), counts.end(), size_t(0));
}

// The plane is stored as n.p = d, not n.p + d = 0: a normal (0, 1, 0) through (5, 2, 7) gives d =
// 2. Code that tests points against these planes has to compare the dot product with d.
CDbPlane PlaneThrough(const CVector3& n, const CVector3& point) {
    return {n.x, n.y, n.z, n.Dot(point)};
}

// A zero vector stays zero instead of becoming NaN.
CVector3 SafeNormalize(const CVector3& v) {
    const float lengthSq = v.LengthSq();
    return lengthSq == 0.0f ? v : v.Normalize();
}

// The material group of each face: the record's bytes, else its faces per group expanded, else
// group 0 (so that every face has one).
std::vector<uint16_t> FaceGroups(const CDbMesh& record) {
    const size_t faces = record.faceCount;
    std::vector<uint16_t> groups;
    if (!record.faceMaterials.empty()) {
        groups.assign(record.faceMaterials.begin(), record.faceMaterials.end());
    } else {
        // Counts {2, 3} become 0, 0, 1, 1, 1: group numbers follow the order of the counts, and
        // the faces are taken to lie in that order too.
        for (size_t j = 0; j < record.groupFaceCounts.size(); ++j)
            groups.insert(groups.end(), record.groupFaceCounts[j], static_cast<uint16_t>(j));
    }
    // For a validated record this matters only when neither source exists: the list is then empty
    // and every face gets group 0. Otherwise the size is already the face count.
    groups.resize(faces, 0);
    return groups;
}

// Everything the build reads is checked first, so that a refused record changes nothing.
void Validate(const CDbMesh& record, uint32_t flags) {
    // Empty optional arrays pass, since BuildMesh derives them or leaves them out. Arrays read
    // only under a flag are checked only under that flag, so a record can be accepted for one set
    // of flags and refused for another. A new read in BuildMesh needs its check here.
    const size_t v = record.vertexCount, f = record.faceCount, c = record.cornerCount;
    if (record.vertexPositions.size() != v) Refuse(record, "vertex count differs from positions");
    if (c != 3 * f || record.faceIndices.size() != c)
        Refuse(record, "corner count differs from 3 x faces or from the face indices");
    // Later code uses these indices on the vertex arrays without looking again, in BuildMesh as
    // well as in ComputeSplit.
    for (uint16_t index : record.faceIndices)
        if (index >= v) Refuse(record, "face index out of range");
    if (!record.facePlanes.empty() && record.facePlanes.size() != f)
        Refuse(record, "face plane count differs from the face count");
    if ((flags & CMesh::kBuildVertexMarks) && !record.cornerWords.empty() &&
        record.cornerWords.size() != c)
        Refuse(record, "corner word count differs from the corner count");
    if (!record.faceMaterials.empty()) {
        if (record.faceMaterials.size() != f)
            Refuse(record, "face material count differs from the face count");
        // A record without material names may still use material 0, hence at least one.
        const size_t names = std::max<size_t>(record.materialNames.size(), 1);
        for (uint8_t material : record.faceMaterials)
            if (material >= names) Refuse(record, "face material out of range");
    }
    if (!record.groupFaceCounts.empty() && Sum(record.groupFaceCounts) != f)
        Refuse(record, "faces per material group do not add up to the face count");
    if ((flags & CMesh::kBuildFaceData) && !record.edgePlanes.empty() &&
        record.edgePlanes.size() != c)
        Refuse(record, "edge plane count differs from 3 x faces");
    // The bones, the split and the texture coordinates below are read only for texture data.
    if (!(flags & CMesh::kBuildTextureData)) return;
    if (!record.vertexBones.empty()) {
        if (record.vertexBones.size() != v) Refuse(record, "vertex bone count differs");
        for (uint8_t bone : record.vertexBones)
            if (bone >= record.boneNames.size()) Refuse(record, "vertex bone out of range");
    }
    // The same choice as precomputed in BuildMesh: a ready split needs both arrays, otherwise the
    // corner normals are used. The two conditions have to change together.
    if (!record.cornerRenderVertices.empty() && !record.splitNormals.empty()) {
        const size_t r = record.renderVertexPositions.size();
        if (record.cornerRenderVertices.size() != c)
            Refuse(record, "corner render vertex count differs from the corner count");
        // These checks keep the chain corner, render vertex, vertex in range. The normal numbers
        // are not checked for range here; BuildMesh stores kMissingNormal for one beyond the list.
        for (uint16_t vertex : record.cornerRenderVertices)
            if (vertex >= r) Refuse(record, "corner render vertex out of range");
        if (record.renderVertexNormals.size() != r)
            Refuse(record, "render vertex normal count differs");
        for (uint16_t position : record.renderVertexPositions)
            if (position >= v) Refuse(record, "render vertex position out of range");
        if (!record.groupRenderVertices.empty() && Sum(record.groupRenderVertices) != r)
            Refuse(record, "render vertices per material group do not add up");
    } else if (!record.cornerNormals.empty()) {
        if (record.cornerNormals.size() != c)
            Refuse(record, "corner normal count differs from the corner count");
        // The group count that BuildMesh will hand to ComputeSplit. A face group at or beyond it
        // would index past the end of the bucket table there.
        const size_t groups = record.groupFaceCounts.empty() ? record.materialNames.size()
                                                             : record.groupFaceCounts.size();
        // Without any group there is no split; with groups, every face must fall in one.
        if (groups != 0)
            for (uint16_t group : FaceGroups(record))
                if (group >= groups) Refuse(record, "face material beyond the material groups");
    }
    // More coordinates than corners are accepted; the whole array is copied as it is.
    if (!record.texCoords.empty() && record.texCoords.size() < c)
        Refuse(record, "fewer texture coordinates than corners");
}

// The outcome of ComputeSplit. renderVertexPositions and renderVertexNormals run in parallel, one
// entry per render vertex: the first holds a vertex index, the second an index into normals.
// cornerRenderVertices has one entry per corner, groupRenderVertices one count per material group.
struct CSplitResult {
    std::vector<uint16_t> cornerRenderVertices;
    std::vector<uint16_t> groupRenderVertices;
    std::vector<uint16_t> renderVertexPositions;
    std::vector<uint16_t> renderVertexNormals;
    std::vector<CVector3> normals;
};

// Render vertices from the corner normals: the corners of a vertex whose normals lie within the
// grouping distance share a normal; each (vertex, normal, material group) is one render vertex,
// numbered group by group, then by vertex, then by normal in the order the normals appeared.
CSplitResult ComputeSplit(const CDbMesh& record, const std::vector<uint16_t>& faceGroups,
                          size_t groupCount) {
    // Works in three passes: sort each corner into a normal group of its vertex, bucket the
    // corners by material group, then number the normal groups met in each bucket. It expects a
    // record that Validate has accepted and every face group below groupCount.
    const size_t v = record.vertexCount, c = record.cornerCount;
    // Normal groups, in creation order, chained per vertex.
    std::vector<CVector3> groupNormal;
    // groupNext links the normal groups of one vertex, and UINT32_MAX ends the chain. This spares
    // a separate list for each vertex.
    std::vector<uint32_t> groupVertex, groupNext;
    // Stays -1 until the group's normal is written to split.normals, which happens once even if
    // several material groups use it.
    std::vector<int> groupNormalNumber;
    std::vector<uint32_t> firstGroup(v, UINT32_MAX), lastGroup(v, UINT32_MAX);
    std::vector<uint32_t> cornerGroup(c);
    // Corners in face order are corners in index order.
    for (uint32_t corner = 0; corner < c; ++corner) {
        const CVector3& n = record.cornerNormals[corner];
        const uint32_t vertex = record.faceIndices[corner];
        uint32_t group = firstGroup[vertex];
        // The corner is compared with the normal that opened the group, which is never averaged or
        // moved. The first group near enough wins, so the result depends on the order of the
        // corners.
        while (group != UINT32_MAX && groupNormal[group].Sub(n).LengthSq() > kNormalGrouping)
            group = groupNext[group];
        if (group == UINT32_MAX) {
            group = static_cast<uint32_t>(groupNormal.size());
            groupNormal.push_back(n);
            groupVertex.push_back(vertex);
            groupNext.push_back(UINT32_MAX);
            groupNormalNumber.push_back(-1);
            // Appending at the tail keeps the chain in creation order, and with it the search
            // above.
            if (lastGroup[vertex] == UINT32_MAX)
                firstGroup[vertex] = group;
            else
                groupNext[lastGroup[vertex]] = group;
            lastGroup[vertex] = group;
        }
        cornerGroup[corner] = group;
    }
    // Corners bucketed by material group, in corner order.
    std::vector<uint32_t> bucketStart(groupCount + 1, 0);
    // Counts go in one slot late, so that the running sum turns them into start offsets. If face 0
    // is in group 1 and face 1 in group 0, the starts become {0, 3, 6} and the bucket holds
    // corners 3, 4, 5, 0, 1, 2.
    for (uint32_t corner = 0; corner < c; ++corner) ++bucketStart[faceGroups[corner / 3] + 1];
    for (size_t m = 0; m < groupCount; ++m) bucketStart[m + 1] += bucketStart[m];
    // fill is a copy whose entries advance as corners are placed; bucketStart must stay intact, as
    // the loops below take their ranges from it.
    std::vector<uint32_t> bucket(c), fill(bucketStart.begin(), bucketStart.end() - 1);
    for (uint32_t corner = 0; corner < c; ++corner) bucket[fill[faceGroups[corner / 3]]++] = corner;

    CSplitResult split;
    split.cornerRenderVertices.assign(c, 0);
    // Valid for one material group at a time: -1 means not met in this group, 0 means met but not
    // yet numbered, and after the numbering loop it holds the final number.
    std::vector<int> renderVertexOf(groupNormal.size(), -1);
    std::vector<uint32_t> used;
    size_t made = 0;
    for (size_t m = 0; m < groupCount; ++m) {
        const size_t before = made;
        used.clear();
        for (uint32_t i = bucketStart[m]; i < bucketStart[m + 1]; ++i) {
            const uint32_t group = cornerGroup[bucket[i]];
            if (renderVertexOf[group] == -1) {
                renderVertexOf[group] = 0;
                used.push_back(group);
            }
        }
        // Vertex order, then creation order within a vertex (group numbers grow with creation).
        std::sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) {
            return groupVertex[a] != groupVertex[b] ? groupVertex[a] < groupVertex[b] : a < b;
        });
        for (uint32_t group : used) {
            // Render vertices are numbered in 16 bits, so 65535 is the last number that fits. The
            // test comes before the number is given out, so 65536 of them still pass.
            if (made > 0xFFFF) Refuse(record, "more than 65536 render vertices");
            if (groupNormalNumber[group] < 0) {
                groupNormalNumber[group] = static_cast<int>(split.normals.size());
                split.normals.push_back(groupNormal[group]);
            }
            renderVertexOf[group] = static_cast<int>(made++);
            split.renderVertexPositions.push_back(static_cast<uint16_t>(groupVertex[group]));
            split.renderVertexNormals.push_back(static_cast<uint16_t>(groupNormalNumber[group]));
        }
        // Runs after the whole group is numbered, because the sort gives numbers in an order other
        // than that in which the corners were met.
        for (uint32_t i = bucketStart[m]; i < bucketStart[m + 1]; ++i)
            split.cornerRenderVertices[bucket[i]] =
                static_cast<uint16_t>(renderVertexOf[cornerGroup[bucket[i]]]);
        // Makes the next material group create render vertices of its own for the same vertex and
        // normal. Only the entries touched are reset, not the whole array.
        for (uint32_t group : used) renderVertexOf[group] = -1;
        split.groupRenderVertices.push_back(static_cast<uint16_t>(made - before));
    }
    return split;
}

// Stores the positions by component, four vertices to a block. Nine vertices give three blocks,
// the last holding vertex 8 four times, then a filler block and the end block. With no vertices
// only the end block is written.
void BuildVertexBlocks(CMesh& mesh, const std::vector<CVector3>& vertices) {
    mesh.m_VertexBlocks.clear();
    const size_t count = vertices.size();
    for (size_t first = 0; first < count; first += 4) {
        CVertexBlock block;
        for (size_t lane = 0; lane < 4; ++lane) {
            // Past the end the last vertex is repeated, so the spare lanes hold a real point of
            // the mesh and cannot widen its extent.
            const CVector3& p = vertices[std::min(first + lane, count - 1)];
            block.x[lane] = p.x;
            block.y[lane] = p.y;
            block.z[lane] = p.z;
        }
        mesh.m_VertexBlocks.push_back(block);
    }
    // Keeps the number of data blocks even by adding one that holds vertex 0 four times, again a
    // point the mesh already has. An empty mesh has zero blocks, which is even, so vertices[0] is
    // not touched.
    if (mesh.m_VertexBlocks.size() % 2 == 1) {
        CVertexBlock block;
        for (size_t lane = 0; lane < 4; ++lane) {
            block.x[lane] = vertices[0].x;
            block.y[lane] = vertices[0].y;
            block.z[lane] = vertices[0].z;
        }
        mesh.m_VertexBlocks.push_back(block);
    }
    CVertexBlock end{};
    // The marker is copied bit for bit into the float, not converted to a float of that value.
    end.x[0] = std::bit_cast<float>(CMesh::kEndMarker);
    mesh.m_VertexBlocks.push_back(end);
}

// Needs m_FacePlanes filled. The count is passed separately because that array already carries its
// end entry, which must not land in a lane. Five planes give two blocks; the second repeats plane
// 4, with its real d in lane 0 only.
void BuildPlaneBlocks(CMesh& mesh, size_t count) {
    mesh.m_PlaneBlocks.clear();
    for (size_t first = 0; first < count; first += 4) {
        CPlaneBlock block;
        for (size_t lane = 0; lane < 4; ++lane) {
            const bool present = first + lane < count;
            const CDbPlane& p = mesh.m_FacePlanes[std::min(first + lane, count - 1)];
            block.x[lane] = p.x;
            block.y[lane] = p.y;
            block.z[lane] = p.z;
            // Empty lanes can never be behind their plane.
            block.d[lane] = present ? p.d : FLT_MAX;
        }
        mesh.m_PlaneBlocks.push_back(block);
    }
    CPlaneBlock end{};
    end.x[0] = std::bit_cast<float>(CMesh::kEndMarker);
    mesh.m_PlaneBlocks.push_back(end);
}

} // namespace

void CMesh::PrepareBox() {
    const CBox& b = m_Bounds;
    const CVector3 e[3] = {b.axis[0].Scale(b.half[0]), b.axis[1].Scale(b.half[1]),
                           b.axis[2].Scale(b.half[2])};
    const float centre[3] = {b.centre.x, b.centre.y, b.centre.z};
    // Each row holds one coordinate of the centre followed by the same coordinate of the three
    // scaled half axes. A corner's x is therefore row 0 summed with a sign chosen for each axis:
    // centre.x ± e0.x ± e1.x ± e2.x.
    for (int row = 0; row < 3; ++row) {
        m_BoxRows[row][0] = centre[row];
        for (int i = 0; i < 3; ++i)
            m_BoxRows[row][1 + i] = row == 0 ? e[i].x : row == 1 ? e[i].y : e[i].z;
    }
    // The same numbers turned round: one half axis to a row and the centre in the fourth, each
    // padded with a zero. Both tables are derived from m_Bounds and go stale if it changes without
    // another call.
    for (int i = 0; i < 3; ++i) {
        m_BoxAxes[i][0] = e[i].x;
        m_BoxAxes[i][1] = e[i].y;
        m_BoxAxes[i][2] = e[i].z;
        m_BoxAxes[i][3] = 0.0f;
    }
    m_BoxAxes[3][0] = b.centre.x;
    m_BoxAxes[3][1] = b.centre.y;
    m_BoxAxes[3][2] = b.centre.z;
    m_BoxAxes[3][3] = 0.0f;
}

void BuildMesh(CMesh& mesh, const CDbMesh& record, uint32_t flags) {
    Validate(record, flags);
    const std::vector<uint16_t> faceGroups = FaceGroups(record);
    const size_t f = record.faceCount, c = record.cornerCount;
    // What can still refuse the record is done before the mesh changes.
    const bool precomputed = !record.cornerRenderVertices.empty() && !record.splitNormals.empty();
    std::vector<uint16_t> groupFaceCounts;
    CSplitResult split;
    if (flags & CMesh::kBuildTextureData) {
        if (!record.groupFaceCounts.empty()) {
            groupFaceCounts = record.groupFaceCounts;
        } else {
            // Without stored counts each material name is one group, and its faces are counted. A
            // material with no faces keeps a count of 0, so group numbers still match the names.
            for (size_t i = 0; i < record.materialNames.size(); ++i) {
                size_t count = 0;
                for (uint16_t group : faceGroups) count += group == i;
                groupFaceCounts.push_back(static_cast<uint16_t>(count));
            }
        }
        // A split stored in the record takes precedence over the corner normals. Without any
        // group, split stays empty and the mesh gets no render vertices.
        if (!precomputed && !record.cornerNormals.empty() && !groupFaceCounts.empty())
            split = ComputeSplit(record, faceGroups, groupFaceCounts.size());
    }

    mesh.m_Name = record.name;
    mesh.m_Bounds = record.bounds;
    // Everything optional is reset first, so that a mesh built again with fewer flags keeps
    // nothing from the earlier build.
    mesh.m_Flags = 0;
    mesh.m_Reserved = 0;
    mesh.m_VertexCount = record.vertexCount;
    mesh.m_FaceCount = record.faceCount;
    mesh.m_CornerCount = record.cornerCount;
    mesh.m_RenderVertexCount = 0;
    mesh.m_NormalCount = 0;
    mesh.m_GroupCount = 0;
    mesh.m_VertexMarks.clear();
    mesh.m_VertexBones.clear();
    mesh.m_GroupFaceCounts.clear();
    mesh.m_FaceMaterials.clear();
    mesh.m_CornerRenderVertices.clear();
    mesh.m_CornerNormals.clear();
    mesh.m_TexCoords.clear();
    mesh.m_EdgePlanes.clear();
    mesh.m_GroupRenderVertices.clear();
    mesh.m_RenderVertexPositions.clear();
    mesh.m_RenderVertexNormals.clear();
    mesh.m_Normals.clear();
    mesh.m_BoneNames.clear();
    mesh.m_BoneVertexCounts.clear();

    mesh.m_Vertices = record.vertexPositions;
    // The array is one entry longer than m_VertexCount. Loops over the real vertices should go by
    // the count, not by the array's size. The same holds for the face indices and face planes.
    mesh.m_Vertices.push_back({std::bit_cast<float>(CMesh::kEndMarker), 0.0f, 0.0f});
    mesh.m_FaceIndices = record.faceIndices;
    mesh.m_FaceIndices.push_back(CMesh::kIndexEnd);
    mesh.m_Words = record.secondWords;

    const auto position = [&](size_t corner) -> const CVector3& {
        return record.vertexPositions[record.faceIndices[corner]];
    };
    if (!record.facePlanes.empty()) {
        mesh.m_FacePlanes = record.facePlanes;
    } else {
        mesh.m_FacePlanes.clear();
        for (size_t face = 0; face < f; ++face) {
            const CVector3& a = position(3 * face);
            // The normal follows the corner order: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (0, 0,
            // 1). A face with almost no area has no usable direction and takes the z axis, which
            // avoids dividing by a length near zero.
            CVector3 n = position(3 * face + 1).Sub(a).Cross(position(3 * face + 2).Sub(a));
            n = n.LengthSq() <= kEpsilon ? CVector3(0, 0, 1) : n.Normalize();
            mesh.m_FacePlanes.push_back(PlaneThrough(n, a));
        }
    }
    mesh.m_FacePlanes.push_back({std::bit_cast<float>(CMesh::kEndMarker), 0.0f, 1.0f, 0.0f});

    // One corner with this word is enough to mark its vertex, whatever the vertex's other corners
    // say. Without corner words the array stays empty rather than all zero.
    if ((flags & CMesh::kBuildVertexMarks) && !record.cornerWords.empty()) {
        mesh.m_VertexMarks.assign(record.vertexCount, 0);
        for (size_t corner = 0; corner < c; ++corner)
            if (record.cornerWords[corner] == 0xFF0000)
                mesh.m_VertexMarks[record.faceIndices[corner]] = 1;
    }

    if (flags & CMesh::kBuildFaceData) {
        mesh.m_Flags |= CMesh::kFaceData;
        mesh.m_FaceMaterials = faceGroups;
        if (!record.edgePlanes.empty()) {
            mesh.m_EdgePlanes = record.edgePlanes;
        } else {
            for (size_t face = 0; face < f; ++face) {
                // Reads the plane stored above, so the face planes must be ready before the edge
                // planes, whether they were copied or computed.
                const CVector3 n = NormalOf(mesh.m_FacePlanes[face]);
                for (size_t k = 0; k < 3; ++k) {
                    const CVector3& a = position(3 * face + k);
                    const CVector3 e = position(3 * face + (k + 1) % 3).Sub(a);
                    // n x e lies in the face, at right angles to the edge. With n (0, 0, 1) and
                    // edge (1, 0, 0) it is (0, 1, 0), towards the third corner, so inner points
                    // have a dot product above d. An edge of zero length gives a zero normal and d
                    // = 0.
                    mesh.m_EdgePlanes.push_back(PlaneThrough(SafeNormalize(n.Cross(e)), a));
                }
            }
        }
    }

    if (flags & CMesh::kBuildTextureData) {
        mesh.m_Flags |= CMesh::kTextureData;
        mesh.m_TexCoords = record.texCoords;
        if (!mesh.m_TexCoords.empty()) mesh.m_Flags |= CMesh::kTexCoords;
        mesh.m_BoneNames = record.boneNames;
        mesh.m_VertexBones = record.vertexBones;
        mesh.m_GroupFaceCounts = std::move(groupFaceCounts);
        std::vector<CVector3> normals;
        if (precomputed) {
            mesh.m_CornerRenderVertices = record.cornerRenderVertices;
            mesh.m_GroupRenderVertices = record.groupRenderVertices;
            mesh.m_RenderVertexPositions = record.renderVertexPositions;
            mesh.m_RenderVertexNormals = record.renderVertexNormals;
            normals = record.splitNormals;
            // A normal number beyond the list is only reported; the build goes on.
            for (uint16_t normal : mesh.m_RenderVertexNormals)
                if (normal >= normals.size()) DebugStream() << "Error\n";
        } else {
            mesh.m_CornerRenderVertices = std::move(split.cornerRenderVertices);
            mesh.m_GroupRenderVertices = std::move(split.groupRenderVertices);
            mesh.m_RenderVertexPositions = std::move(split.renderVertexPositions);
            mesh.m_RenderVertexNormals = std::move(split.renderVertexNormals);
            normals = std::move(split.normals);
        }
        const size_t r = mesh.m_RenderVertexPositions.size();
        mesh.m_RenderVertexCount = static_cast<uint32_t>(r);
        if (r != 0) {
            mesh.m_Flags |= CMesh::kSplit;
            // Goes from corner to render vertex to normal number, so each corner can find its
            // normal number in one step.
            for (uint16_t vertex : mesh.m_CornerRenderVertices)
                mesh.m_CornerNormals.push_back(mesh.m_RenderVertexNormals[vertex]);
            mesh.m_CornerNormals.push_back(CMesh::kIndexEnd);
            // The normals are spread out to one entry per render vertex, so that entry i belongs
            // to render vertex i. One normal used by three render vertices is stored three times,
            // which is why m_NormalCount equals the render vertex count.
            for (uint16_t normal : mesh.m_RenderVertexNormals) {
                if (normal >= normals.size()) {
                    mesh.m_Normals.push_back(CMesh::kMissingNormal);
                    continue;
                }
                const CVector3& n = normals[normal];
                mesh.m_Normals.push_back({n.x, n.y, n.z, 0.0f});
            }
            mesh.m_NormalCount = static_cast<uint32_t>(r);
        }
    }
    mesh.m_GroupCount = static_cast<uint32_t>(mesh.m_GroupFaceCounts.size());

    mesh.PrepareBox();
    // Takes the record's positions, not m_Vertices, whose end entry would otherwise be packed as a
    // vertex.
    BuildVertexBlocks(mesh, record.vertexPositions);
    BuildPlaneBlocks(mesh, f);
}

bool CMesh::BindToSkeleton(std::span<const CMeshBone> skeleton, CFrame& meshFrame) {
    // Returns before anything is changed. As a successful call clears m_BoneNames, a second call
    // also ends here and cannot transform the vertices twice.
    if (skeleton.empty() || m_VertexBones.empty() || m_BoneNames.empty()) return false;
    // Maps the mesh's bone numbers to skeleton positions; with equal names the first bone wins. A
    // name that is not found is reported and stays at 0, so its vertices follow the first bone and
    // the call still returns true.
    std::vector<size_t> map(m_BoneNames.size(), 0);
    for (size_t i = 0; i < m_BoneNames.size(); ++i) {
        bool found = false;
        for (size_t k = 0; k < skeleton.size() && !found; ++k)
            if (m_BoneNames[i] == skeleton[k].name) {
                map[i] = k;
                found = true;
            }
        if (!found)
            DebugStream() << "CMesh::BindToSkeleton(): mesh \"" << m_Name.c_str() << "\": bone \""
                          << m_BoneNames[i].c_str() << "\" not in the skeleton\n";
    }
    // Brings the world values up to date before the loop below reads them.
    meshFrame.UpdateWorld();
    for (const CMeshBone& bone : skeleton) bone.frame->UpdateWorld();

    const size_t v = m_VertexBones.size();
    std::vector<CVector3> local(v);
    std::vector<size_t> bones(v);
    for (size_t j = 0; j < v; ++j) {
        bones[j] = map[m_VertexBones[j]];
        const CFrame& bone = *skeleton[bones[j]].frame;
        // From mesh space to world, then back through the bone: subtract its position, undo its
        // rotation, divide by its scale. With an unrotated bone at (10, 0, 0) of scale 2, world
        // point (14, 0, 0) becomes (2, 0, 0). A zero scale counts as 1 to avoid the division.
        const CVector3 world = meshFrame.WorldPoint(m_Vertices[j]);
        const float scale = bone.GetWorldScale() == 0.0f ? 1.0f : bone.GetWorldScale();
        local[j] = bone.GetWorldRotation()
                       .InvRotate(world.Sub(bone.GetWorldPosition()))
                       .Scale(1.0f / scale);
    }
    std::vector<CVector3> vertices;
    std::vector<uint8_t> vertexBones;
    std::vector<uint16_t> renumber(v);
    m_BoneVertexCounts.clear();
    // Orders the vertices by bone and keeps their old order within a bone. Bones {1, 0, 1} give
    // the order 1, 0, 2, renumber {1, 0, 2} and counts {1, 2}. A bone without vertices still gets
    // a count of 0, so the counts line up with the skeleton.
    for (size_t k = 0; k < skeleton.size(); ++k) {
        const size_t before = vertices.size();
        for (size_t j = 0; j < v; ++j) {
            if (bones[j] != k) continue;
            renumber[j] = static_cast<uint16_t>(vertices.size());
            vertices.push_back(local[j]);
            vertexBones.push_back(static_cast<uint8_t>(k));
        }
        m_BoneVertexCounts.push_back(static_cast<uint16_t>(vertices.size() - before));
    }
    m_Vertices = std::move(vertices);
    m_VertexBones = std::move(vertexBones);
    // Stops at m_CornerCount because the entry after it is the end marker, not a vertex index. The
    // render vertices refer to the same vertices and need the same renumbering.
    for (size_t i = 0; i < m_CornerCount; ++i) m_FaceIndices[i] = renumber[m_FaceIndices[i]];
    for (uint16_t& position : m_RenderVertexPositions) position = renumber[position];
    m_BoneNames.clear();
    return true;
}
