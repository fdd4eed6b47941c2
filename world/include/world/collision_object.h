#pragma once

#include <cstdint>

#include "entities/world_object.h"
#include "world/collision_scene.h"

// A numbered collision object of a module (decor script keyword COLLI): switches one polytope
// of the collision scene on or off. Key = the polytope number.
class CColliObj : public CWorldObject {
public:
    // Raises "CColliObj::CColliObj (%u, %s) failed...\n" when the scene has no such polytope.
    CColliObj(int id, uint32_t number, CMeshScene& scene, int module, bool active);
    // Also switches the polytope's node.
    void SetActive(bool active) override;

    CMeshScene::CNodeEntry* m_pNode = nullptr;
};
