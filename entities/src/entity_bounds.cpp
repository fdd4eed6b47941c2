/*
 * Supplies an entity's collision radius and centre, its footprint corners and its shadow state,
 * and drops its cached boxes along with those of the entities in its slots and on its bones. The
 * centre is worked out afresh from the reference frame, whereas boxes stay cached until
 * InvalidateBounds runs.
 */
#include "entities/entity.h"
#include "entities/model.h"
#include "entities/world_link.h"
#include "half_turn.h"

float CEntite::GetRadiusInUse() const {
    if (m_Radius > 0.0f) return m_Radius;
    if (m_pModel && m_pModel->m_Radius > 0.0f) return m_pModel->m_Radius;
    return 20.0f;
}

CVector3 CEntite::ComputeCollisionCentre() const {
    CFrame& reference = *m_pReferenceFrame;
    const CVector3 position = reference.GetPosition(RootFrame());
    CQuat orientation = reference.GetOrientation(RootFrame());
    // Flags of -1 count as unset; tested on bit 0 alone they would read as set, since -1 has every
    // bit on.
    const bool upright = !m_pModel || m_pModel->m_Flags == -1 || (m_pModel->m_Flags & 1) == 0;
    if (upright)
        orientation =
            orientation.Mul(CQuat::FromAxisAngle(CVector3(1.0f, 0.0f, 0.0f), -kPi / 2.0f));
    return position.Add(orientation.Rotate(CVector3(0.0f, -GetRadiusInUse(), 0.0f)));
}

void CEntite::InvalidateBounds() {
    m_WorldBoxValid = 0;
    m_CollisionBoxValid = 0;
    for (CEntite* carried : m_pSlots)
        if (carried) carried->InvalidateBounds();
    for (CNamedObject* node : m_BoneAttachments)
        static_cast<CBoneAttachment*>(node)->m_pEntity->InvalidateBounds();
}

void CEntite::UpdateFootprint() {
    // A width of 0.5 gives w = 0.35, a square 0.7 on a side, its corners in ring order.
    const float w = 0.7f * m_Width;
    m_Footprint[0] = CVector3(-w, 0.0f, w);
    m_Footprint[1] = CVector3(w, 0.0f, w);
    m_Footprint[2] = CVector3(w, 0.0f, -w);
    m_Footprint[3] = CVector3(-w, 0.0f, -w);
}

void CEntite::TestShadowMap() {
    const bool inShadow = m_pDecMan && m_pDecMan->TestShadowMap(
                                           m_Module, m_pReferenceFrame->GetPosition(RootFrame()));
    m_LightFactor = inShadow ? 0.0f : 1.0f;
    m_Shaded = inShadow ? 1 : 0;
    m_Tint = inShadow ? 0xff000000u : 0xffffffffu;
    m_InShadow = inShadow ? 1 : 0;
}
