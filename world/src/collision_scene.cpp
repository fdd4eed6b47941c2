/*
 * Holds the collision meshes of a scene and keeps a moving sphere out of them and out of shapes
 * registered for entities. The CMeshScene constructor picks meshes and nodes by name prefix and
 * builds their frames. MoveBody drives the collision work: it splits a motion into steps, and in
 * each one CollectCandidates fills m_Candidates for FindFloor and PushOutOfFaces before boxes and
 * cylinders are tested. Mesh and box tests run in local space through CSpace, while corrections
 * move the body's frame in world space. Larger y lies toward the floor.
 */
#include "world/collision_scene.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "engine3d/intersect.h"
#include "foundation/numeric.h"

namespace {

bool StartsWith(const std::string& name, const std::string& prefix) {
    return name.compare(0, prefix.size(), prefix) == 0;
}

std::string Cased(std::string text, int (*convert)(int)) {
    // The cast through unsigned char matters because toupper and tolower are undefined for
    // negative char values.
    for (char& c : text) c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "COL_" followed by four characters names the mesh of the scene's bounds and the node of its
// reference frame.
bool IsBoundsName(const std::string& name) {
    return name.size() == 8 &&
           (StartsWith(name, "COL_") || StartsWith(name, "Col_") || StartsWith(name, "col_"));
}

float ScaleOrOne(float scale) {
    return scale == 0.0f ? 1.0f : scale;
}

// A frame's own space, read from its current world transform.
struct CSpace {
    CVector3 position;
    CQuat rotation;
    float scale;

    // The values are copied out once, so a later move of the frame is not seen. A world scale of 0
    // is stored as 1, which keeps the division in ToLocal defined.
    explicit CSpace(CFrame& frame) {
        frame.UpdateWorld();
        position = frame.GetWorldPosition();
        rotation = frame.GetWorldRotation();
        scale = ScaleOrOne(frame.GetWorldScale());
    }
    // Undoes position, rotation and scale in that order. With position (10, 0, 0), no rotation and
    // scale 2, world (14, 0, 0) becomes (2, 0, 0), and ToWorld takes it back.
    CVector3 ToLocal(const CVector3& world) const {
        return rotation.InvRotate(world.Sub(position)).Scale(1.0f / scale);
    }
    CVector3 ToWorld(const CVector3& local) const {
        return position.Add(rotation.Rotate(local.Scale(scale)));
    }
    // Meant for displacements: the position is left out, so a zero vector stays zero.
    CVector3 DirectionToWorld(const CVector3& local) const {
        return rotation.Rotate(local.Scale(scale));
    }
};

float Length(const CVector3& v) {
    return std::sqrt(v.LengthSq());
}

} // namespace

float& MulOrOne(float& out, float a, float b) {
    out = a * b;
    if (out == 0.0f) out = 1.0f;
    return out;
}

// The divisor comes first: a = 2 and b = 3 give 1.5. A zero divisor or a zero quotient gives 1.
float& DivOrOne(float& out, float a, float b) {
    out = a == 0.0f ? 1.0f : b / a;
    if (out == 0.0f) out = 1.0f;
    return out;
}

CMeshScene::CMeshScene(const char* prefix, const CDbFile& scene, int module)
    : CNamedObject(prefix, kId, module) {
    const std::string given(prefix);
    const std::string upper = Cased(given, std::toupper);
    const std::string lower = Cased(given, std::tolower);
    for (const auto& [name, record] : scene.meshes) {
        // Meshes match the prefix as given, in upper case or in lower case, while the nodes below
        // match in any mix: with "Col_", a mesh "cOL_x" is left out but a node of that name is
        // kept.
        if (!StartsWith(name, given) && !StartsWith(name, upper) && !StartsWith(name, lower))
            continue;
        auto [it, added] = m_Meshes.try_emplace(name);
        if (!added) continue;
        CMeshEntry& entry = it->second;
        entry.record = record;
        try {
            BuildMesh(entry.mesh, entry.record, CMesh::kBuildFaceData);
            BuildFaceTree(entry.record, entry.tree, 1);
        } catch (...) {
            // The entry went into the map before it was built, so a failed build takes it out
            // again before the error is passed on.
            m_Meshes.erase(it);
            throw;
        }
        if (IsBoundsName(name)) m_Bounds = ComputeAxisBox(entry.record.vertexPositions);
    }

    // Depth first from the nodes without a parent. A node without an entry still leads to its
    // children, which then hang from the scene's root; each record is walked once, so a file
    // whose names loop cannot hold the walk.
    std::multimap<std::string, const CDbNode*> children;
    for (const auto& [key, node] : scene.nodes) children.emplace(node.parentName.c_str(), &node);
    std::set<const CDbNode*> walked;
    std::vector<std::pair<const CDbNode*, CFrame*>> pending;
    auto pushChildren = [&](const std::string& parent, CFrame* parentFrame) {
        auto [first, last] = children.equal_range(parent);
        // Reversed so that the walk takes the children in key order.
        for (auto it = last; it != first;) {
            --it;
            if (walked.insert(it->second).second) pending.emplace_back(it->second, parentFrame);
        }
    };
    // The walk starts from an empty parent name. A node whose chain of parents does not lead back
    // to such a start is not reached and gets no entry.
    pushChildren("", &m_Root);
    while (!pending.empty()) {
        auto [node, parentFrame] = pending.back();
        pending.pop_back();
        const std::string name = node->name.c_str();
        CFrame* frame = &m_Root;
        if (StartsWithNoCase(name, given)) {
            auto [it, added] = m_Nodes.try_emplace(name);
            if (added) {
                CNodeEntry& entry = it->second;
                // The new frame is attached to *parentFrame, so the parent has to be built first;
                // the unique_ptr keeps its address fixed while m_Nodes grows.
                entry.frame = std::make_unique<CFrame>(*parentFrame, node->position,
                                                       node->orientation, node->scale);
                auto mesh = m_Meshes.find(node->meshName.c_str());
                if (mesh != m_Meshes.end()) entry.mesh = &mesh->second;
                frame = entry.frame.get();
            }
        }
        pushChildren(name, frame);
    }

    // Nodes without a mesh stay in m_Nodes for their frames but are neither counted nor enabled
    // here. If several meshed nodes have a bounds name, the last one visited supplies m_Reference.
    for (auto& [name, entry] : m_Nodes) {
        if (entry.mesh == nullptr) continue;
        entry.enabled = 1;
        ++m_NodeCount;
        if (IsBoundsName(name)) m_Reference = *entry.frame;
    }
}

CMeshScene::~CMeshScene() = default;

// The number sits as three digits at positions 9 to 11, so 7 matches "COL_abcd_007". Numbers above
// 999 are refused because the buffer holds three digits: 1000 would be cut to "100" and match the
// wrong node.
bool CMeshScene::IsPolytopeName(const std::string& name, uint32_t number) {
    if (name.size() <= 11) return false;
    if (number > 999) return false;
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", number);
    return name.compare(9, 3, digits) == 0;
}

// Returns the first match that has a mesh, or null. CColliObj keeps the pointer and writes through
// it, so the entry must stay in place while such an object lives.
CMeshScene::CNodeEntry* CMeshScene::FindPolytope(uint32_t number) {
    for (auto& [name, entry] : m_Nodes)
        if (entry.mesh != nullptr && IsPolytopeName(name, number)) return &entry;
    return nullptr;
}

bool CMeshScene::HasPolytope(uint32_t number) const {
    return const_cast<CMeshScene*>(this)->FindPolytope(number) != nullptr;
}

// True when no mesh face is hit between the two frames' origins. The end points are carried into
// each node's space, so the mesh itself needs no transform. The enabled flag is not consulted
// here.
bool CMeshScene::IsSegmentClear(CFrame& a, CFrame& b) {
    a.UpdateWorld();
    b.UpdateWorld();
    const CVector3 wa = a.GetWorldPosition();
    const CVector3 wb = b.GetWorldPosition();
    for (auto& [name, entry] : m_Nodes) {
        if (entry.mesh == nullptr) continue;
        const CSpace space(*entry.frame);
        const CVector3 pa = space.ToLocal(wa);
        const CVector3 pb = space.ToLocal(wb);
        bool hit = false;
        struct Context {
            const CMesh* mesh;
            CVector3 pa, pb;
            bool* hit;
        } context{&entry.mesh->mesh, pa, pb, &hit};
        CFaceTreeSegmentQuery query(&entry.mesh->tree);
        query.Run(pa, pb,
                  {[](void* c, uint16_t face) {
                       // The callback captures nothing, so its state travels through the void
                       // pointer. After the first hit the exact test is skipped for this node's
                       // remaining faces.
                       auto& ctx = *static_cast<Context*>(c);
                       if (!*ctx.hit &&
                           IntersectSegmentFace(ctx.pa, ctx.pb, *ctx.mesh, face, 3).flags)
                           *ctx.hit = true;
                   },
                   &context});
        if (hit) return false;
    }
    return true;
}

// Stores a copy of the frame, so the box does not follow later changes to the caller's frame
// object.
void CCollisionScene::AddEntityBox(int owner, const CBox& box, const CFrame& frame) {
    m_Boxes.push_back({owner, std::make_unique<CFrame>(frame), box});
}

// Stores only the frame's address, so the cylinder follows the entity, and ForgetEntityShapes has
// to be called before that frame is destroyed.
void CCollisionScene::AddEntityCylinder(int owner, float radius, CFrame& frame) {
    m_Cylinders.push_back({owner, radius, &frame});
}

void CCollisionScene::ForgetEntityShapes(const CFrame& frame) {
    std::erase_if(m_Cylinders, [&](const CEntityCylinder& entry) { return entry.frame == &frame; });
}

// Drops the registered shapes; the records in m_Contacts stay until MoveBody clears them.
void CCollisionScene::ResetCollisionContacts() {
    m_Boxes.clear();
    m_Cylinders.clear();
}

// The box reaches r sideways, 3r toward smaller y and 6 toward larger y, which is the length of
// FindFloor's probe. With r = 0.5 and p.y = 10 it spans y from 8.5 to 16. The pointers in
// m_Candidates refer to entries of m_Nodes.
void CCollisionScene::CollectCandidates(const CVector3& p, float r) {
    m_Candidates.clear();
    CAxisBox box;
    box.min = p.Sub({r, 3.0f * r, r});
    box.max = p.Add({r, 6.0f, r});
    for (auto& [name, entry] : m_Nodes) {
        if (entry.mesh == nullptr || !entry.enabled) continue;
        struct Context {
            std::vector<CCandidate>* candidates;
            CNodeEntry* node;
        } context{&m_Candidates, &entry};
        CFaceTreeBoxQuery query(&entry.mesh->tree);
        query.Run(TransformAxisBox(*entry.frame, RootFrame(), box),
                  {[](void* c, uint16_t face) {
                       auto& ctx = *static_cast<Context*>(c);
                       ctx.candidates->push_back({ctx.node, face});
                   },
                   &context});
    }
}

// Probes from p toward larger y and keeps the nearest hit. Distances are compared in world space
// because the nodes can differ in scale, while the hit itself is kept in its node's space for the
// move below.
bool CCollisionScene::FindFloor(CFrame& frame, const CVector3& p, float r) {
    const CVector3 top = p.Add({0.0f, 6.0f, 0.0f});
    bool found = false;
    float best = 0.0f;
    CVector3 hitLocal;
    CNodeEntry* hitNode = nullptr;
    for (const CCandidate& candidate : m_Candidates) {
        const CSpace space(*candidate.node->frame);
        const CContact hit = IntersectSegmentFace(space.ToLocal(p), space.ToLocal(top),
                                                  candidate.node->mesh->mesh, candidate.face, 9);
        if (!hit.flags) continue;
        const CVector3 world = space.ToWorld(hit.point);
        if (!(world.y > p.y)) continue;
        const float distance = world.Sub(p).LengthSq();
        if (!found || distance < best) {
            found = true;
            best = distance;
            hitLocal = hit.point;
            hitNode = candidate.node;
        }
    }
    if (!found) return false;
    // The body comes to rest r + 0.26 from the floor, along the line from the hit through P.
    const CSpace space(*hitNode->frame);
    const CVector3 local = space.ToLocal(p);
    const CVector3 away = local.Sub(hitLocal);
    const float length = Length(away);
    if (length > 0.0f) {
        // r + kLift is a world length, so it is divided by the scale. With the floor at y = 10,
        // p.y = 8, r = 1 and scale 1, the body goes to 8.74; if nothing else pushes it, the
        // closing shift in MoveBody brings it to 9, one radius from the floor.
        const CVector3 target = hitLocal.Add(away.Scale((r + kLift) / space.scale / length));
        frame.Translate(RootFrame(), space.DirectionToWorld(target.Sub(local)));
    }
    return true;
}

// Contacts are measured from p, which is not refreshed as the frame moves, so the pushes from
// several faces, or from both requests, add up.
bool CCollisionScene::PushOutOfFaces(CFrame& frame, const CVector3& p, float r1) {
    m_Root.UpdateWorld();
    float scaled = 0.0f;
    MulOrOne(scaled, m_Root.GetWorldScale(), r1);
    bool pushed = false;
    for (const int request : {9, 5}) {
        for (const CCandidate& candidate : m_Candidates) {
            CFrame& nodeFrame = *candidate.node->frame;
            const CSpace space(nodeFrame);
            float radius = 0.0f;
            // Converts the radius to the node's units: root scale 1, r1 = 2 and node scale 4 give
            // 0.5.
            DivOrOne(radius, nodeFrame.GetWorldScale(), scaled);
            const CVector3 centre = space.ToLocal(p);
            const CContact contact = CollideSphereFace(centre, radius, candidate.node->mesh->mesh,
                                                       candidate.face, request, 0.001f);
            if (!contact.flags) continue;
            const CVector3 away = centre.Sub(contact.point);
            const float distance = Length(away);
            if (!(distance > 0.0f)) continue;
            // Pushes 1 percent further than the overlap so that the sphere ends just clear: radius
            // 1 and distance 0.6 give a push of 0.404, leaving 1.004. A zero distance was skipped
            // above because it is the divisor.
            const CVector3 push = away.Scale((radius - distance) * 1.01f / distance);
            frame.Translate(RootFrame(), space.DirectionToWorld(push));
            pushed = true;
        }
    }
    return pushed;
}

bool CCollisionScene::PushOutOfBoxes(CFrame& frame, const CVector3& p, float r1, int ownId) {
    bool pushed = false;
    for (CEntityBox& entry : m_Boxes) {
        if (entry.owner == ownId) continue;
        // Lowered for this test only: the registered frame is shared by every query of the frame.
        CSpace space(*entry.frame);
        // MoveBody has already shifted the body by -kLift, so the box gets the same shift to keep
        // their relative height.
        space.position.y -= kLift;
        const CVector3 centre = space.ToLocal(p);
        for (const int request : {9, 5}) {
            const CContact contact = CollideSphereBox(centre, r1, entry.box, request);
            if (!contact.flags) continue;
            const CVector3 away = centre.Sub(contact.point);
            const float distance = Length(away);
            // A centre inside the box (flags 32) gives no direction to push along.
            if (distance > 0.0f) {
                const CVector3 push = away.Scale((r1 - distance) * 1.01f / distance);
                frame.Translate(RootFrame(), space.DirectionToWorld(push));
                pushed = true;
            }
            // The contact is recorded even when no push was possible. The gap runs from the
            // shifted box origin to the body after the push, in truncated thousandths, so 1.25 is
            // stored as 1250. A later contact with the same owner overwrites the value.
            frame.UpdateWorld();
            const float gap = Length(space.position.Sub(frame.GetWorldPosition()));
            const int thousandths = TruncateToInt32(static_cast<double>(gap * 1000.0f));
            auto* record = static_cast<CCollisionContact*>(m_Contacts.FindById(entry.owner));
            if (record == nullptr)
                m_Contacts.Insert(new CCollisionContact(entry.owner, thousandths));
            else
                record->m_Distance = thousandths;
        }
    }
    return pushed;
}

bool CCollisionScene::PushOutOfCylinders(CFrame& frame, const CVector3& p, float r, int ownId) {
    bool pushed = false;
    for (CEntityCylinder& entry : m_Cylinders) {
        if (entry.owner == ownId) continue;
        entry.frame->UpdateWorld();
        const CVector3 axis = entry.frame->GetWorldPosition();
        const CVector3 apart(p.x - axis.x, 0.0f, p.z - axis.z);
        const float h = Length(apart);
        const float reach = r + entry.radius;
        if (!(h < reach)) continue;
        // Bodies on one vertical axis part along +x rather than along a direction of 0 / 0.
        const CVector3 direction = h > 0.0f ? apart.Scale(1.0f / h) : CVector3(1.0f, 0.0f, 0.0f);
        frame.Translate(RootFrame(), direction.Scale(reach - h));
        pushed = true;
    }
    return pushed;
}

// The frame arrives already at its target, and start is where the motion began. The return value
// is true if any step found a floor or pushed the body, whereas floorResult is 0 only if the last
// step found a floor and stays 1 without floorTest.
bool CCollisionScene::MoveBody(const CVector3& start, CFrame& frame, float radius, bool floorTest,
                               int ownId, bool entityTest, int& floorResult) {
    const float r = radius;
    // For a radius of 0 the face and box tests use 1, while the floor and cylinder tests keep the
    // 0.
    const float r1 = r == 0.0f ? 1.0f : r;
    m_Contacts.DeleteAll();
    frame.Translate(frame, {0.0f, -kLift, 0.0f});
    const CVector3 from = start.Sub({0.0f, kLift, 0.0f});

    frame.UpdateWorld();
    const CVector3 d = frame.GetWorldPosition().Sub(from);
    const float length = Length(d);
    // A radius that is not positive steps as radius 1 (a step of 0 would never end).
    const float stepLength = 0.75f * (r > 0.0f ? r : 1.0f);
    int steps = 1;
    CVector3 step;
    // A position that is not a number has nowhere to step to.
    if (length >= stepLength && std::isfinite(length)) {
        // Goes back to the start because the loop below replays the motion. A short motion skips
        // this and is tested once at its target.
        frame.Translate(RootFrame(), -d);
        // Length 3 with r = 1 gives a step length of 0.75 and 5 steps of 0.6, so successive
        // spheres overlap. The cap bounds the loop and the cast to int, but capped steps can be
        // longer than stepLength.
        double count = std::trunc(static_cast<double>(length) / stepLength + 1.0);
        if (!(count < kMaxSteps)) count = kMaxSteps;
        steps = static_cast<int>(count);
        step = d.Scale(1.0f / static_cast<float>(steps));
    }
    m_LastSteps = steps;

    bool floorFound = false;
    bool pushed = false;
    floorResult = 1;
    for (int k = 0; k < steps; ++k) {
        frame.Translate(RootFrame(), step);
        frame.UpdateWorld();
        const CVector3 p = frame.GetWorldPosition();
        // The faces within reach of the radius the face tests use.
        CollectCandidates(p, r1);
        if (floorTest) {
            const bool onFloor = FindFloor(frame, p, r);
            floorResult = onFloor ? 0 : 1;
            floorFound = floorFound || onFloor;
        }
        // The call stands to the left of || so that it runs even when an earlier step has already
        // pushed the body.
        pushed = PushOutOfFaces(frame, p, r1) || pushed;
        if (entityTest) {
            pushed = PushOutOfBoxes(frame, p, r1, ownId) || pushed;
            pushed = PushOutOfCylinders(frame, p, r, ownId) || pushed;
        }
    }
    // Takes back the shift made at the top, so the caller sees the frame without the lift.
    frame.Translate(frame, {0.0f, kLift, 0.0f});
    return floorFound || pushed;
}
