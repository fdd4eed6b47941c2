/*
 * Fills a scene with the simple pieces of a module: boxes, waypoints, cameras, lights, ground and
 * walls. Each method adds its records to the shared scene, and shapes are stored as a mesh plus a
 * node that refers to it by name. Z is the height here: the ground lies flat in X and Y, and walls
 * rise along Z.
 */
#include "testing/module_builder.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// X changes fastest, then Y, then Z, so a point's index is 1 for high X plus 2 for high Y plus 4
// for high Z. Point 5 is (half, -half, half). BoxFaces relies on this order.
std::vector<CVector3> BoxPoints(float half) {
    std::vector<CVector3> points;
    for (float z : {-half, half})
        for (float y : {-half, half})
            for (float x : {-half, half}) points.push_back({x, y, z});
    return points;
}

// The twelve triangles of the box of BoxPoints.
std::vector<uint16_t> BoxFaces() {
    // Each six indices make one side, in the order -Z, +Z, -Y, +Y, -X, +X.
    return {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
}

} // namespace

CDbNode& CModuleBuilder::AddPolytope(const std::string& name, const CVector3& position, float half,
                                     const CQuat& orientation, float scale) {
    const std::string mesh = name + "_m";
    scene.AddMesh(mesh.c_str(), BoxPoints(half), BoxFaces());
    return scene.AddNode(name.c_str(), "", mesh.c_str(), position, orientation, scale);
}

// The links travel in the node's type text, and the node has no mesh.
CDbNode& CModuleBuilder::AddWaypoint(const std::string& name, const CVector3& position,
                                     const std::string& links) {
    CDbNode& node = scene.AddNode(name.c_str(), "", "", position);
    node.typeText = links.c_str();
    return node;
}

CDbCamera& CModuleBuilder::AddCamera(const std::string& name, const CVector3& position) {
    return scene.AddCamera(name.c_str(), position);
}

CDbLight& CModuleBuilder::AddLight(const std::string& name, const CVector3& position,
                                   const CQuat& orientation) {
    return scene.AddLight(name.c_str(), 0x8, 0xFFFFFFFF, position, orientation);
}

// The winding makes the front face +Z before the orientation is applied. The names are fixed, so a
// second call uses the same ones again.
void CModuleBuilder::AddGround(const CVector3& centre, float width, float depth,
                               const CQuat& orientation) {
    const float w = width / 2, d = depth / 2;
    scene.AddMesh("COL_sol1", {{-w, -d, 0}, {w, -d, 0}, {w, d, 0}, {-w, d, 0}}, {0, 1, 2, 0, 2, 3});
    scene.AddNode("COL_sol1", "", "COL_sol1", centre, orientation);
}

void CModuleBuilder::AddWalls(const std::string& name, const CVector3& centre, float width,
                              float depth, float height, const CQuat& orientation) {
    const float w = width / 2, d = depth / 2;
    const CVector3 corners[4] = {{-w, -d, 0}, {w, -d, 0}, {w, d, 0}, {-w, d, 0}};
    std::vector<CVector3> points;
    std::vector<uint16_t> faces;
    for (int side = 0; side < 4; ++side) {
        const CVector3 a = corners[side], b = corners[(side + 1) % 4];
        const CVector3 up(0, 0, height);
        CVector3 quad[4] = {a, b, b + up, a + up};
        // The front of a face is the side its winding turns to: toward the ground's middle.
        const CVector3 inward = -(a + b);
        // Swapping corners 1 and 3 reverses the winding but keeps the diagonal from 0 to 2, so the
        // index pattern below still covers the quad. For side 0 with a positive height the first
        // normal points to -Y while inward is +Y, so the swap takes place.
        if (quad[1].Sub(quad[0]).Cross(quad[2].Sub(quad[0])).Dot(inward) < 0.0f)
            std::swap(quad[1], quad[3]);
        // Sides share no points: each adds four of its own, so side 2 starts at index 8.
        const auto first = static_cast<uint16_t>(points.size());
        points.insert(points.end(), quad, quad + 4);
        for (int corner : {0, 1, 2, 0, 2, 3})
            faces.push_back(static_cast<uint16_t>(first + corner));
    }
    scene.AddMesh(name.c_str(), points, faces);
    scene.AddNode(name.c_str(), "", name.c_str(), centre, orientation);
}

void CModuleBuilder::AddCollisionPolytope(unsigned number, const CVector3& position) {
    char name[32];
    // The remainder keeps the number to three digits: 7 gives "Col_mur__007", and so does 1007.
    std::snprintf(name, sizeof name, "Col_mur__%03u", number % 1000);
    const std::string mesh = std::string(name) + "m";
    scene.AddMesh(mesh.c_str(), BoxPoints(0.5f), BoxFaces());
    scene.AddNode(name, "", mesh.c_str(), position);
}

void CModuleBuilder::AddDecorMesh(const std::string& name) {
    // The box reaches 1 unit either way from its centre, and the mesh and node share one name.
    scene.AddMesh(name.c_str(), BoxPoints(1.0f), BoxFaces());
    scene.AddNode(name.c_str(), "", name.c_str());
}
