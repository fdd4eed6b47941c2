/*
 * Ties a world object to the scene node that carries its polytope number and mirrors its active
 * state in the node's enabled flag, which decides whether CCollisionScene::CollectCandidates
 * considers that mesh.
 */
#include "world/collision_object.h"

#include "foundation/errors.h"

CColliObj::CColliObj(int id, uint32_t number, CMeshScene& scene, int module, bool active)
    : CWorldObject(nullptr, id, static_cast<int>(number)) {
    m_Active = active ? 1 : 0;
    m_Module = module;
    m_pNode = scene.FindPolytope(number);
    // The line after this check dereferences m_pNode, so ThrowError must not return here.
    if (m_pNode == nullptr)
        ThrowError("CColliObj::CColliObj (%u, %s) failed...\n", static_cast<unsigned>(id),
                   active ? "true" : "false");
    m_pNode->enabled = active ? 1 : 0;
}

void CColliObj::SetActive(bool active) {
    CWorldObject::SetActive(active);
    if (m_pNode) m_pNode->enabled = active ? 1 : 0;
}
