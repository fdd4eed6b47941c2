#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/db_writer.h"

// Builds the scene file of a model for tests, tools and benchmarks: bones of the animated
// skeleton, mesh parts on nodes, materials with their textures, and animations of the nodes.
class CModelFileBuilder {
public:
    // A skeleton node (a bone that animations move).
    CDbNode& AddBone(const char* name, const char* parent = "", const CVector3& position = {});
    // A mesh node carrying a cube "<name>Mesh" of one material; with a bone name the cube's
    // vertices all belong to that bone, so that it binds to the skeleton.
    CDbNode& AddPart(const char* name, const char* parent, const char* material, float size = 1.0f,
                     const CVector3& position = {}, const char* bone = nullptr);
    // A mesh node carrying one mesh "<name>Mesh" of one material made of boxes, each box's
    // vertices belonging to its own bone: a body skinned as one mesh, whose skinned box holds the
    // whole body whatever the pose. A box is centred on its bone as the skeleton stands at rest
    // (the bones must be added first) and its sizes run along the model's axes; its vertices are
    // written in the mesh node's space, where binding to the skeleton looks for them. A box may
    // name a material of its own and one for its front (its -Z side, where a character looks);
    // without them it takes the mesh's.
    struct CBoneBox {
        const char* bone;
        CVector3 size;
        const char* material = nullptr;
        const char* front = nullptr;
    };
    CDbNode& AddSkinnedBoxes(const char* name, const char* parent, const char* material,
                             const std::vector<CBoneBox>& boxes);
    // A plain node without mesh that is no skeleton node.
    CDbNode& AddNode(const char* name, const char* parent = "", const CVector3& position = {});
    CDbMaterial& AddMaterial(const char* name, const char* texture = "",
                             uint32_t colour = 0xFFFFFFFF, float transparency = 0.0f,
                             uint32_t flags = 0);
    // An animation record of a node: a rotation key and a position key at frame 0 and at the
    // last frame, moving from one position to the other.
    CDbAnimation& AddAnimation(const char* node, uint32_t frames, const CVector3& from = {},
                               const CVector3& to = {});
    // A chain of `count` bones "bone0", "bone1", ... each 1 unit above the one before, each with
    // a part "part<n>" skinned to it; the character of the benchmarks and the demo.
    void AddCharacter(int count, const char* material = "skin");

    std::vector<uint8_t> Write() const { return db.Write(); }
    void WriteFile(const std::string& path) const { db.WriteFile(path); }

    CDbBuilder db{11};
};

// A true-colour TGA picture of one colour.
std::string SolidTgaTexture(uint16_t width, uint16_t height, uint32_t colour);
