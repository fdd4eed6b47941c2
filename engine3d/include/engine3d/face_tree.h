#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/bounds.h"
#include "engine3d/vector3.h"

struct CDbMesh;

// A node of the bounding-box tree over the faces of one mesh: an inner node has both children,
// a leaf neither and carries its face numbers. Boxes are in the mesh's own coordinates.
class CFaceTreeNode {
public:
    virtual ~CFaceTreeNode() = default;
    bool IsLeaf() const { return m_pFirst == nullptr; }

    CAxisBox m_Box;
    std::unique_ptr<CFaceTreeNode> m_pFirst;
    std::unique_ptr<CFaceTreeNode> m_pSecond;
};

class CFaceTreeLeaf : public CFaceTreeNode {
public:
    std::vector<uint16_t> m_Faces;
};

// Kept beside the mesh by its owner; empty when the mesh has no tree.
using CFaceTreeSlot = std::unique_ptr<CFaceTreeNode>;

// Replaces the tree in the slot with one over all the record's faces. A leaf size below 1
// counts as 1. A record with more than 65535 faces (face numbers are 16-bit) or with face
// indices outside its positions is refused with an error naming it; the slot is then untouched.
void BuildFaceTree(const CDbMesh& record, CFaceTreeSlot& slot, uint32_t leafSize);
std::unique_ptr<CFaceTreeNode> BuildFaceTreeNode(const CDbMesh& record, const CAxisBox& box,
                                                 const std::vector<uint16_t>& faces,
                                                 uint32_t leafSize);

// Called once per face of each leaf a query reaches; the result list then stays empty.
struct CFaceCallback {
    void (*call)(void* context, uint16_t face) = nullptr;
    void* context = nullptr;
};

// The faces of every leaf whose box overlaps a query box (touching counts), depth first.
class CFaceTreeBoxQuery {
public:
    explicit CFaceTreeBoxQuery(const CFaceTreeSlot* slot) : m_pSlot(slot) {}
    void Run(const CAxisBox& box, CFaceCallback callback = {});

    const CFaceTreeSlot* m_pSlot;
    std::vector<uint16_t> m_Result;
};

// The faces of every leaf reached through boxes that a segment may cross.
class CFaceTreeSegmentQuery {
public:
    explicit CFaceTreeSegmentQuery(const CFaceTreeSlot* slot) : m_pSlot(slot) {}
    void Run(const CVector3& p0, const CVector3& p1, CFaceCallback callback = {});

    const CFaceTreeSlot* m_pSlot;
    std::vector<uint16_t> m_Result;
};
