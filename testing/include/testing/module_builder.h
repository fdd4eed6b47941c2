#pragma once

#include <string>

#include "testing/db_writer.h"

// The scene file of a module with its named placeholders: polytopes P###, T## and Z##[_n] as
// nodes with a box mesh around their origin, waypoints PP_## with their links in the node's type
// text, cameras C##, lights L## and "ombre", and the "Col" and "Lum" meshes.
class CModuleBuilder {
public:
    CDbBuilder scene;

    // A node whose mesh (named after it with "_m") is a box of that half size around its origin.
    CDbNode& AddPolytope(const std::string& name, const CVector3& position, float half = 1.0f,
                         const CQuat& orientation = CQuat(0, 0, 0, 1), float scale = 1.0f);
    // A waypoint node; links is its type text ("PP_02a PP_03a", ...).
    CDbNode& AddWaypoint(const std::string& name, const CVector3& position,
                         const std::string& links);
    CDbCamera& AddCamera(const std::string& name, const CVector3& position);
    CDbLight& AddLight(const std::string& name, const CVector3& position,
                       const CQuat& orientation = CQuat(0, 0, 0, 1));
    // A flat ground of width x depth (x, y in the node's frame) centred on its node: the mesh and
    // node "COL_sol1" give the collision scene its bounds and frame.
    void AddGround(const CVector3& centre, float width, float depth,
                   const CQuat& orientation = CQuat(0, 0, 0, 1));
    // Collision walls of that height (along the node's +z) on the four edges of such a ground,
    // each facing the ground, so that nothing walks off it; one mesh and node named `name` (not
    // 8 characters long: a "COL_" name of 8 would give the scene its bounds).
    void AddWalls(const std::string& name, const CVector3& centre, float width, float depth,
                  float height, const CQuat& orientation = CQuat(0, 0, 0, 1));
    // A collision polytope: a "Col" node named with the number in characters 10 to 12.
    void AddCollisionPolytope(unsigned number, const CVector3& position);
    // A decor mesh the renderer draws ("Lum...").
    void AddDecorMesh(const std::string& name);

    void WriteFile(const std::string& path) const { scene.WriteFile(path); }
};
