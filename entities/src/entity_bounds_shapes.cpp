/*
 * Builds the boxes of an entity from its meshes and feeds them to collision, texture detail and
 * the projected shadow. World and collision boxes are computed on demand and kept behind a valid
 * flag, so code that moves a bone or frame has to call InvalidateBounds before the next read.
 * Entities with bones in m_Skeleton2 get a skinned box from a mesh in m_Skeleton1 posed by those
 * bones; others use the mesh bounds of m_Skeleton1 directly. ResolveCollision closes the loop by
 * correcting the entity's position and invalidating the boxes.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/bounds.h"
#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "engine3d/proj_shadow.h"
#include "engine3d/screen_rect.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "entities/world_link.h"
#include "half_turn.h"

namespace {

bool IsReferenceName(const CString& name) {
    const char* text = name.c_str();
    return std::strncmp(text, "_REPERE", 7) == 0 || std::strncmp(text, "_repere", 7) == 0 ||
           std::strncmp(text, "_Repere", 7) == 0;
}

// The entries point at the names and frames inside the skeleton instead of copying them, so the
// list is good only while the skeleton stays alive and unchanged.
std::vector<CMeshBone> MeshBones(CSkeleton& skeleton) {
    std::vector<CMeshBone> bones;
    for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
        CBoneNode& bone = skeleton.GetBone(i);
        bones.push_back({bone.m_Name.c_str(), &bone.m_Frame});
    }
    return bones;
}

// The first bone of the first skeleton that carries a mesh box, or null.
CBoneNode* FirstBoxBone(CSkeleton& skeleton, bool referenceOnly) {
    for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
        CBoneNode& bone = skeleton.GetBone(i);
        if (bone.m_pMesh && (!referenceOnly || IsReferenceName(bone.m_Name))) return &bone;
    }
    return nullptr;
}

// A box from an axis-aligned extent of the frame it is expressed in.
CBox BoxOfExtent(const CAxisBox& extent) {
    // An extent from (0, 0, 0) to (2, 4, 6) gives centre (1, 2, 3) and halves 1, 2 and 3.
    CBox box;
    box.centre = extent.min.Add(extent.max).Scale(0.5f);
    const CVector3 half = extent.max.Sub(extent.min).Scale(0.5f);
    box.axis[0] = CVector3(1.0f, 0.0f, 0.0f);
    box.axis[1] = CVector3(0.0f, 1.0f, 0.0f);
    box.axis[2] = CVector3(0.0f, 0.0f, 1.0f);
    box.half[0] = half.x;
    box.half[1] = half.y;
    box.half[2] = half.z;
    box.UpdateRadius();
    return box;
}

} // namespace

void CEntite::RegisterCollision() {
    CCollisionWorld* collision = m_pDecMan ? m_pDecMan->GetCollisionMesh(m_Module) : nullptr;
    if (!collision || !m_ColEnt) return;
    // A dead entity is registered as a box even with m_ColBox off. The box is expressed in the
    // attach bone's frame, the cylinder in the reference frame.
    if (m_ColBox || m_Dead)
        collision->AddEntityBox(GetId(), GetCollisionBox(*m_pAttachBoneFrame), *m_pAttachBoneFrame);
    else
        collision->AddEntityCylinder(GetId(), GetRadiusInUse(), *m_pReferenceFrame);
}

void CEntite::ResolveCollision() {
    if (!m_ColDec) return;
    // A nocolli state leaves the entity where its animation puts it.
    if (GetAutomaton() && !m_CollisionRefresh) return;
    CCollisionWorld* collision = m_pDecMan ? m_pDecMan->GetCollisionMesh(m_Module) : nullptr;
    if (!collision) return;
    CFrame centre;
    const CVector3 wanted = ComputeCollisionCentre();
    centre.SetPosition(RootFrame(), wanted);
    int floorResult = 0;
    // The move runs from the centre reached last time to the one wanted now, and the centre frame
    // is read back afterwards for the place actually reached.
    m_CollisionResult = collision->MoveBody(m_CollisionCentre, centre, GetRadiusInUse(), true,
                                            GetId(), m_ColEnt != 0, floorResult)
                            ? 1
                            : 0;
    const CVector3 reached = centre.GetPosition(RootFrame());
    // Only the difference is applied, so the offset between position frame and collision centre is
    // kept: wanted x 5.0 and reached x 4.8 shift the entity by -0.2.
    m_pPositionFrame->Translate(RootFrame(), reached.Sub(wanted));
    m_CollisionCentre = reached;
    CObjectList& contacts = collision->GetContacts();
    while (CNamedObject* contact = contacts.GetHead()) {
        // The contact has to leave the world's list before it joins this one, which also lets the
        // loop end. An older contact with the same id is deleted first, so each id keeps its
        // newest contact.
        contacts.Remove(contact);
        delete m_Contacts.FindById(contact->GetId());
        m_Contacts.Insert(contact);
    }
    InvalidateBounds();
    m_Settled = 1;
}

const CBox& CEntite::GetWorldBox() {
    if (m_WorldBoxValid) return m_WorldBox;
    if (m_Skeleton2.GetBoneCount() > 0) {
        if (CBoneNode* bone = FirstBoxBone(m_Skeleton1, false)) {
            const std::vector<CMeshBone> bones = MeshBones(m_Skeleton2);
            m_WorldBox = GetSkinnedBox(RootFrame(), bones, *bone->m_pMesh);
        }
        m_WorldBoxValid = 1;
        return m_WorldBox;
    }
    CAxisBox extent;
    bool any = false;
    for (int i = 0; i < m_Skeleton1.GetBoneCount(); ++i) {
        CBoneNode& bone = m_Skeleton1.GetBone(i);
        if (!bone.m_pMesh) continue;
        any = true;
        const CBox& box = bone.m_pMesh->m_Bounds;
        CFrame& frame = bone.m_Frame;
        frame.UpdateWorld();
        const CVector3 centre = frame.WorldPoint(box.centre);
        const float scale = frame.GetWorldScale();
        // Summing the absolute parts of the three scaled half axes gives the reach along each
        // world axis. A box with halves 1 and 1 turned 45 degrees in its plane reaches 0.707 +
        // 0.707, about 1.414, both ways.
        float reach[3] = {0.0f, 0.0f, 0.0f};
        for (int a = 0; a < 3; ++a) {
            const CVector3 axis =
                frame.GetWorldRotation().Rotate(box.axis[a]).Scale(box.half[a] * scale);
            reach[0] += std::fabs(axis.x);
            reach[1] += std::fabs(axis.y);
            reach[2] += std::fabs(axis.z);
        }
        extent.Grow(centre.Sub(CVector3(reach[0], reach[1], reach[2])));
        extent.Grow(centre.Add(CVector3(reach[0], reach[1], reach[2])));
    }
    // Without a single mesh the extent was never grown, so a default box is used in its place.
    m_WorldBox = any ? BoxOfExtent(extent) : CBox();
    m_WorldBoxValid = 1;
    return m_WorldBox;
}

const CBox& CEntite::GetCollisionBox(CFrame& frame) {
    if (m_CollisionBoxValid) return m_CollisionBox;
    if (m_Skeleton2.GetBoneCount() > 0) {
        if (CBoneNode* bone = FirstBoxBone(m_Skeleton1, false)) {
            const std::vector<CMeshBone> bones = MeshBones(m_Skeleton2);
            m_CollisionBox = GetSkinnedBox(frame, bones, *bone->m_pMesh);
        }
    } else if (CBoneNode* bone = FirstBoxBone(m_Skeleton1, true)) {
        const CBox& box = bone->m_pMesh->m_Bounds;
        CAxisBox local;
        for (int corner = 0; corner < 8; ++corner) {
            CVector3 p = box.centre;
            for (int a = 0; a < 3; ++a)
                p = p.Add(box.axis[a].Scale(corner & (1 << a) ? box.half[a] : -box.half[a]));
            local.Grow(p);
        }
        m_CollisionBox = BoxOfExtent(TransformAxisBox(frame, bone->m_Frame, local));
    }
    // The pose of the frame is copied under the root, so it still tells where the box was built
    // after the frame itself moves on.
    m_CollisionBoxFrame.SetParent(RootFrame(), false);
    m_CollisionBoxFrame.SetPosition(RootFrame(), frame.GetPosition(RootFrame()));
    m_CollisionBoxFrame.SetOrientation(RootFrame(), frame.GetOrientation(RootFrame()));
    m_CollisionBoxFrame.SetScale(RootFrame(), frame.GetScale(RootFrame()));
    m_CollisionBoxValid = 1;
    return m_CollisionBox;
}

CBox CEntite::GetFootprintBox(CFrame& frame) {
    frame.UpdateWorld();
    CVector3 corners[4];
    // The corners come from UpdateFootprint, so m_Footprint must be filled before this is called.
    for (int i = 0; i < 4; ++i) corners[i] = frame.WorldPoint(m_Footprint[i]);
    return FitOrientedBox(corners);
}

void CEntite::SelectDetailLevel(CCamera& camera) {
    m_DetailLevel = 0;
    if (!m_pModel || !m_pModel->m_HasMipMappedTexture) return;
    const CScreenRect screen = ProjectBoxToScreen(camera, RootFrame(), GetWorldBox());
    const int32_t height = screen.rect.bottom - screen.rect.top;
    // An empty height must stop here, as it divides the texture height below.
    if (!screen.visible || height <= 0) return;
    const int32_t level = m_pModel->m_TextureHeight / height;
    // A texture 256 high shown 60 pixels high gives 256 / 60 = 4; with 4 mip levels that is held
    // to 3, the last one. A model with a level count of 0 would give -1, which the next line lifts
    // to 0.
    m_DetailLevel = level < 0 ? 0 : std::min(level, m_pModel->m_MipLevelCount - 1);
    if (m_DetailLevel < 0) m_DetailLevel = 0;
}

void CEntite::OrientSpriteBones(CFrame& cameraFrame) {
    if (!m_pModel || !m_pModel->m_HasSpritePart) return;
    // A half turn and a quarter turn about Y: the bone's face looks back at the camera.
    const CQuat facing = CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), kPi)
                             .Mul(CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), kPi / 2.0f));
    for (int i = 0; i < m_Skeleton1.GetBoneCount(); ++i) {
        CBoneNode& bone = m_Skeleton1.GetBone(i);
        if (std::strncmp(bone.m_Name.c_str(), "x_spr", 5) == 0)
            bone.m_Frame.SetOrientation(cameraFrame, facing);
    }
    // The turned bones can carry meshes that count in the cached boxes.
    InvalidateBounds();
}

void CEntite::PrepareShadow(CCamera& view, CCamera& projector, CPolygonMask& mask, CImage* target,
                            CImage* depth) {
    if (!m_pProjShadow) return;
    CProjShadow& shadow = *m_pProjShadow;
    shadow.m_pView = &view;
    shadow.m_pProjector = &projector;
    shadow.m_pTargetImage = target;
    shadow.m_pDepthImage = depth;
    shadow.m_Box = GetWorldBox();
    // Both frames are set to the identity pose under the root, so the world box and the plane can
    // be given in world coordinates. The plane is horizontal at the height of the reference frame.
    for (CFrame* frame : {&shadow.m_PlaneFrame, &shadow.m_BoxFrame}) {
        frame->SetParent(RootFrame(), false);
        frame->SetPosition(RootFrame(), CVector3());
        frame->SetOrientation(RootFrame(), CQuat());
        frame->SetScale(RootFrame(), 1.0f);
    }
    shadow.m_PlaneNormal = CVector3(0.0f, 1.0f, 0.0f);
    shadow.m_PlaneOffset = m_pReferenceFrame->GetPosition(RootFrame()).y;
    // The cameras, box and plane above are the input of the fit, so they have to be set before it.
    shadow.FitProjector();
    shadow.ComputeFootprint(mask);
}
