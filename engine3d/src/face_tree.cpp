/*
 * Builds a binary tree of axis-aligned boxes over a mesh's faces and finds the faces near a box or
 * segment. BuildFaceTree checks the mesh and hands all face numbers to BuildFaceTreeNode, which
 * splits them until the lists are small enough for leaves. The queries walk the tree with Visit,
 * skip subtrees whose box fails the test, and report whole leaves. Results are therefore
 * candidates: the triangles themselves are not tested.
 */
#include "engine3d/face_tree.h"

#include <cstdlib>

#include "engine3d/db_file.h"
#include "engine3d/intersect.h"
#include "foundation/errors.h"

namespace {

// Face numbers are stored as uint16_t, so the highest one used is 65534.
constexpr size_t kFaceLimit = 65535;

// Only the sign of a dot product with these is used, so the diagonals need not be unit length.
const CVector3 kDirections[9] = {{1, 0, 0}, {0, 1, 0},  {0, 0, 1}, {1, 1, 0}, {1, -1, 0},
                                 {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}};

const CVector3& Corner(const CDbMesh& record, uint16_t face, int k) {
    return record.vertexPositions[record.faceIndices[3 * size_t(face) + size_t(k)]];
}

CAxisBox BoxOfFaces(const CDbMesh& record, const std::vector<uint16_t>& faces) {
    CAxisBox box;
    for (uint16_t face : faces)
        for (int k = 0; k < 3; ++k) box.Grow(Corner(record, face, k));
    return box;
}

// Boxes that merely touch count as overlapping.
bool Overlaps(const CAxisBox& n, const CAxisBox& q) {
    if (n.max.x < q.min.x || n.min.x > q.max.x) return false;
    if (n.max.y < q.min.y || n.min.y > q.max.y) return false;
    return n.max.z >= q.min.z && n.min.z <= q.max.z;
}

void Collect(const CFaceTreeLeaf& leaf, CFaceCallback callback, std::vector<uint16_t>& result) {
    // Faces go either to the callback or into the result, never both.
    if (callback.call != nullptr)
        for (uint16_t face : leaf.m_Faces) callback.call(callback.context, face);
    else
        result.insert(result.end(), leaf.m_Faces.begin(), leaf.m_Faces.end());
}

// Recurses into first children only; second children continue the loop.
template <typename Test>
void Visit(const CFaceTreeNode* node, const Test& test, CFaceCallback callback,
           std::vector<uint16_t>& result) {
    while (node != nullptr && test(node->m_Box)) {
        if (node->IsLeaf()) {
            Collect(static_cast<const CFaceTreeLeaf&>(*node), callback, result);
            return;
        }
        Visit(node->m_pFirst.get(), test, callback, result);
        node = node->m_pSecond.get();
    }
}

} // namespace

std::unique_ptr<CFaceTreeNode> BuildFaceTreeNode(const CDbMesh& record, const CAxisBox& box,
                                                 const std::vector<uint16_t>& faces,
                                                 uint32_t leafSize) {
    const size_t n = faces.size();
    // Raising leafSize to at least 1 ends the recursion at single faces; with 0, a one-face list
    // would be split for ever.
    if (n == 0 || n <= std::max<uint32_t>(leafSize, 1)) {
        auto leaf = std::make_unique<CFaceTreeLeaf>();
        leaf->m_Box = box;
        leaf->m_Faces = faces;
        return leaf;
    }
    std::vector<CVector3> centroids(n);
    CVector3 sum;
    for (size_t i = 0; i < n; ++i) {
        centroids[i] = Corner(record, faces[i], 0)
                           .Add(Corner(record, faces[i], 1))
                           .Add(Corner(record, faces[i], 2))
                           .Scale(0.33333334f);
        sum = sum.Add(centroids[i]);
    }
    const CVector3 mean = sum.Scale(1.0f / static_cast<float>(n));
    size_t best = 0, bestImbalance = SIZE_MAX, bestBelow = 0;
    for (size_t d = 0; d < 9; ++d) {
        size_t below = 0;
        // Counts the centroids on the negative side of a plane through the mean. With 10 faces and
        // 4 below, 6 are above and the imbalance is 2; the direction with the smallest imbalance
        // wins, and the earlier one on a tie.
        for (const CVector3& c : centroids) below += c.Sub(mean).Dot(kDirections[d]) < 0.0f;
        const size_t above = n - below;
        const size_t imbalance = below > above ? below - above : above - below;
        if (imbalance < bestImbalance) {
            best = d;
            bestImbalance = imbalance;
            bestBelow = below;
        }
    }
    std::vector<uint16_t> first, second;
    // Both lists must end up non-empty, or a child would receive the same faces again and the
    // recursion would not end.
    if (bestBelow > 0 && bestBelow < n) {
        for (size_t i = 0; i < n; ++i)
            (centroids[i].Sub(mean).Dot(kDirections[best]) < 0.0f ? first : second)
                .push_back(faces[i]);
    } else {
        // Every centroid on one side: deal the faces alternately.
        for (size_t i = 0; i < n; ++i) (i % 2 == 0 ? first : second).push_back(faces[i]);
    }
    auto node = std::make_unique<CFaceTreeNode>();
    node->m_Box = box;
    // Each face goes to exactly one child, so a query reports it at most once. The child boxes may
    // overlap, as they enclose whole triangles rather than centroids.
    node->m_pFirst = BuildFaceTreeNode(record, BoxOfFaces(record, first), first, leafSize);
    node->m_pSecond = BuildFaceTreeNode(record, BoxOfFaces(record, second), second, leafSize);
    return node;
}

void BuildFaceTree(const CDbMesh& record, CFaceTreeSlot& slot, uint32_t leafSize) {
    const size_t faces = record.faceCount;
    if (faces > kFaceLimit)
        ThrowError("BuildFaceTree():\nmesh \"%s\": %zu faces, more than 65535", record.name.c_str(),
                   faces);
    if (record.faceIndices.size() < 3 * faces)
        ThrowError("BuildFaceTree():\nmesh \"%s\": fewer face indices than 3 x faces",
                   record.name.c_str());
    // Checking each index here lets Corner read positions without checks of its own.
    for (size_t i = 0; i < 3 * faces; ++i)
        if (record.faceIndices[i] >= record.vertexPositions.size())
            ThrowError("BuildFaceTree():\nmesh \"%s\": face index out of range",
                       record.name.c_str());
    // The old tree is dropped only after the checks, so a refused mesh leaves the slot as it was.
    slot.reset();
    std::vector<uint16_t> list(faces);
    for (size_t f = 0; f < faces; ++f) list[f] = static_cast<uint16_t>(f);
    // The root box covers all vertices, including those no face uses; the boxes below it cover
    // only their faces. A mesh without faces becomes a single empty leaf.
    slot = BuildFaceTreeNode(record, ComputeAxisBox(record.vertexPositions), list, leafSize);
}

void CFaceTreeBoxQuery::Run(const CAxisBox& box, CFaceCallback callback) {
    m_Result.clear();
    // The query holds the slot rather than the tree, so it sees a rebuilt tree on the next run. A
    // callback must not rebuild it, because Visit holds pointers into the nodes.
    if (m_pSlot == nullptr) return;
    Visit(
        m_pSlot->get(), [&box](const CAxisBox& node) { return Overlaps(node, box); }, callback,
        m_Result);
}

// Works like the box query with a segment test on each node's box. The previous result is
// discarded first, and stays empty when a callback is given.
void CFaceTreeSegmentQuery::Run(const CVector3& p0, const CVector3& p1, CFaceCallback callback) {
    m_Result.clear();
    if (m_pSlot == nullptr) return;
    Visit(
        m_pSlot->get(),
        [&p0, &p1](const CAxisBox& node) { return SegmentHitsAxisBox(p0, p1, node); }, callback,
        m_Result);
}
