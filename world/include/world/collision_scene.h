#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/bounds.h"
#include "engine3d/box.h"
#include "engine3d/db_file.h"
#include "engine3d/face_tree.h"
#include "engine3d/frame.h"
#include "engine3d/mesh.h"
#include "entities/world_link.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"

// out = a x b, or 1 when the product is 0.
float& MulOrOne(float& out, float a, float b);
// out = b / a, or 1 when the quotient is 0 or a is 0 (a zero scale never divides).
float& DivOrOne(float& out, float a, float b);

// The meshes of a module's scene file whose names begin with a prefix ("Col" for collision,
// "Lum" for the decor the renderer draws), each with its runtime mesh and face tree, and the
// scene's nodes that carry the prefix, each with its frame and an enabled byte that the
// module's collision objects switch.
class CMeshScene : public CNamedObject {
public:
    static constexpr int kId = 8888;

    struct CMeshEntry {
        CDbMesh record;
        CMesh mesh;
        CFaceTreeSlot tree;
    };
    struct CNodeEntry {
        std::unique_ptr<CFrame> frame;
        CMeshEntry* mesh = nullptr;
        uint8_t enabled = 0;
    };

    // A mesh record that cannot be built raises the builder's error naming it.
    CMeshScene(const char* prefix, const CDbFile& scene, int module);
    ~CMeshScene() override;

    // True when the segment between the frames' world positions crosses no face of any node
    // with a mesh, enabled or not.
    bool IsSegmentClear(CFrame& a, CFrame& b);
    bool HasPolytope(uint32_t number) const;
    // The first node in name order that is polytope number n, or null.
    CNodeEntry* FindPolytope(uint32_t number);
    // Node names from character 10 on carry a polytope number: "%03u" in characters 10 to 12.
    static bool IsPolytopeName(const std::string& name, uint32_t number);

    const std::map<std::string, CMeshEntry>& GetMeshes() const { return m_Meshes; }
    std::map<std::string, CNodeEntry>& GetNodes() { return m_Nodes; }
    int GetNodeCount() const { return m_NodeCount; }
    // The box of the "COL_" mesh's vertices; the empty box without one.
    const CAxisBox& GetBounds() const { return m_Bounds; }
    // A copy of the "COL_" node's frame; the identity under the world without one.
    CFrame& GetReferenceFrame() { return m_Reference; }
    CFrame& GetRootFrame() { return m_Root; }

protected:
    std::map<std::string, CMeshEntry> m_Meshes;
    // Declared before the node entries so that it outlives their frames.
    CFrame m_Root;
    std::map<std::string, CNodeEntry> m_Nodes;
    int m_NodeCount = 0;
    CAxisBox m_Bounds;
    CFrame m_Reference;
};

// The collision scene of a module: the decor's collision meshes and, for the current frame, the
// shapes the entities registered. Answers the game's one movement query.
class CCollisionScene : public CMeshScene, public CCollisionWorld {
public:
    // Moves longer than this many steps take longer steps: a bound on the work, not a rule.
    static constexpr int kMaxSteps = 65536;
    static constexpr float kLift = 0.26f;

    struct CEntityBox {
        int owner;
        std::unique_ptr<CFrame> frame;
        CBox box;
    };
    struct CEntityCylinder {
        int owner;
        float radius;
        CFrame* frame; // the entity's reference frame, read where it stands when a body moves
    };

    CCollisionScene(const CDbFile& scene, int module) : CMeshScene("Col", scene, module) {}

    // A box's frame is copied (linked beside the original); a cylinder's frame must live until
    // the shapes are emptied.
    void AddEntityBox(int owner, const CBox& box, const CFrame& frame) override;
    void AddEntityCylinder(int owner, float radius, CFrame& frame) override;
    // Empties the registered shapes: once at the start of every object manager update.
    void ResetCollisionContacts();
    // Drops the cylinders registered on the frame: an entity deleted mid-frame takes its frames
    // with it.
    void ForgetEntityShapes(const CFrame& frame);

    // Moves a body of radius r from start to where the frame stands, sliding along the decor,
    // lifting it onto the floor and pushing it out of other entities' shapes. The frame ends at
    // the body's final place; floorResult is 0 when it stands on a floor, else 1. True when a
    // floor was found or anything pushed the body.
    bool MoveBody(const CVector3& start, CFrame& frame, float radius, bool floorTest, int ownId,
                  bool entityTest, int& floorResult) override;

    const std::vector<CEntityBox>& GetEntityBoxes() const { return m_Boxes; }
    const std::vector<CEntityCylinder>& GetEntityCylinders() const { return m_Cylinders; }
    // The contacts (CCollisionContact) of the last movement query, one per box owner touched.
    CObjectList& GetContacts() override { return m_Contacts; }
    // The number of steps of the last movement query.
    int GetLastStepCount() const { return m_LastSteps; }

private:
    struct CCandidate {
        CNodeEntry* node;
        uint16_t face;
    };
    void CollectCandidates(const CVector3& p, float r);
    bool FindFloor(CFrame& frame, const CVector3& p, float r);
    bool PushOutOfFaces(CFrame& frame, const CVector3& p, float r1);
    bool PushOutOfBoxes(CFrame& frame, const CVector3& p, float r1, int ownId);
    bool PushOutOfCylinders(CFrame& frame, const CVector3& p, float r, int ownId);

    std::vector<CEntityBox> m_Boxes;
    std::vector<CEntityCylinder> m_Cylinders;
    CObjectList m_Contacts;
    std::vector<CCandidate> m_Candidates;
    int m_LastSteps = 0;
};
