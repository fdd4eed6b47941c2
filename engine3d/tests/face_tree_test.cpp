#include <algorithm>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/face_tree.h"
#include "testing/db_writer.h"

namespace {

void Count(const CFaceTreeNode& node, int& leaves, int& inner, std::vector<int>& seen) {
    if (node.IsLeaf()) {
        ++leaves;
        EXPECT_EQ(node.m_pSecond, nullptr);
        for (uint16_t f : static_cast<const CFaceTreeLeaf&>(node).m_Faces) ++seen[f];
        return;
    }
    ++inner;
    ASSERT_NE(node.m_pSecond, nullptr);
    Count(*node.m_pFirst, leaves, inner, seen);
    Count(*node.m_pSecond, leaves, inner, seen);
}

TEST(FaceTree, LeafSizeOneGivesOneFacePerLeaf) {
    CDbBuilder b;
    const CDbMesh& grid = b.AddGrid("g", 5, 4);
    for (uint32_t leafSize : {1u, 0u}) {
        CFaceTreeSlot slot;
        BuildFaceTree(grid, slot, leafSize);
        ASSERT_NE(slot, nullptr);
        int leaves = 0, inner = 0;
        std::vector<int> seen(grid.faceCount, 0);
        Count(*slot, leaves, inner, seen);
        EXPECT_EQ(leaves, 40);
        EXPECT_EQ(inner, 39);
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
        // The root box is that of every vertex.
        EXPECT_EQ(slot->m_Box.min.x, 0.0f);
        EXPECT_EQ(slot->m_Box.max.x, 5.0f);
        EXPECT_EQ(slot->m_Box.max.y, 4.0f);
    }
}

TEST(FaceTree, FacesWithOneCentroidAreDealtApart) {
    CDbBuilder b;
    // The same triangle twice, and a third copy: every centroid equal.
    const CDbMesh& mesh =
        b.AddMesh("same", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 2, 0, 2, 1});
    CFaceTreeSlot slot;
    BuildFaceTree(mesh, slot, 1);
    ASSERT_FALSE(slot->IsLeaf());
    // Alternate dealing: faces 0 and 2 go first, 1 second.
    ASSERT_FALSE(slot->m_pFirst->IsLeaf());
    EXPECT_EQ(static_cast<const CFaceTreeLeaf&>(*slot->m_pSecond).m_Faces,
              std::vector<uint16_t>{1});
}

TEST(FaceTree, BoxQueries) {
    CDbBuilder b;
    const CDbMesh& grid = b.AddGrid("g", 4, 1);
    CFaceTreeSlot slot;
    BuildFaceTree(grid, slot, 1);
    CFaceTreeBoxQuery query(&slot);
    CAxisBox box;
    box.Grow({3.2f, 0.2f, -1});
    box.Grow({3.8f, 0.8f, 1});
    query.Run(box);
    std::vector<uint16_t> found = query.m_Result;
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<uint16_t>{6, 7}));
    // Touching only on a face (the leaf's max x equals the query's min x) still reaches it.
    CAxisBox touch;
    touch.Grow({4, 0.5f, -1});
    touch.Grow({5, 0.6f, 1});
    query.Run(touch);
    EXPECT_FALSE(query.m_Result.empty());
    for (uint16_t f : query.m_Result) EXPECT_GE(f, 6);
    // A second run returns only its own faces.
    CAxisBox far;
    far.Grow({50, 50, 50});
    query.Run(far);
    EXPECT_TRUE(query.m_Result.empty());
    // With a callback the result stays empty and each face is seen once.
    std::vector<uint16_t> called;
    CFaceCallback callback{[](void* context, uint16_t face) {
                               static_cast<std::vector<uint16_t>*>(context)->push_back(face);
                           },
                           &called};
    query.Run(box, callback);
    EXPECT_TRUE(query.m_Result.empty());
    std::sort(called.begin(), called.end());
    EXPECT_EQ(called, (std::vector<uint16_t>{6, 7}));
    // An empty slot finds nothing.
    CFaceTreeSlot empty;
    CFaceTreeBoxQuery none(&empty);
    none.Run(box, callback);
    EXPECT_TRUE(none.m_Result.empty());
}

TEST(FaceTree, SegmentQueries) {
    CDbBuilder b;
    const CDbMesh& grid = b.AddGrid("g", 4, 1);
    CFaceTreeSlot slot;
    BuildFaceTree(grid, slot, 1);
    CFaceTreeSegmentQuery query(&slot);
    query.Run({0.5f, 0.3f, 5}, {0.5f, 0.3f, -5});
    ASSERT_FALSE(query.m_Result.empty());
    for (uint16_t f : query.m_Result) EXPECT_LE(f, 1);
    query.Run({10, 10, 5}, {11, 10, -5});
    EXPECT_TRUE(query.m_Result.empty());
}

TEST(FaceTree, RebuildAndRefusals) {
    CDbBuilder b;
    const CDbMesh grid = b.AddGrid("g", 2, 2);
    CFaceTreeSlot slot;
    BuildFaceTree(grid, slot, 1);
    BuildFaceTree(grid, slot, 8);
    EXPECT_TRUE(slot->IsLeaf());
    // No face: one empty leaf with the box of the vertices.
    const CDbMesh empty = b.AddMesh("e", {{1, 2, 3}}, {});
    BuildFaceTree(empty, slot, 1);
    ASSERT_TRUE(slot->IsLeaf());
    EXPECT_TRUE(static_cast<const CFaceTreeLeaf&>(*slot).m_Faces.empty());
    EXPECT_EQ(slot->m_Box.min.y, 2.0f);
    // Bad records are refused and the slot keeps its tree.
    CDbMesh bad = grid;
    bad.faceIndices[4] = 99;
    EXPECT_THROW(BuildFaceTree(bad, slot, 1), std::domain_error);
    EXPECT_NE(slot, nullptr);
    CDbMesh huge = grid;
    huge.faceCount = 65536;
    EXPECT_THROW(BuildFaceTree(huge, slot, 1), std::domain_error);
}

} // namespace
