/*
 * Fills a model database with nodes, meshes, materials and animations, and makes one-colour TGA
 * textures. The builder's methods share db: each adds its records there, and those that return a
 * reference let the caller adjust the record afterwards. Skinned boxes are placed by walking the
 * parent chains already in db, so their bones and those bones' ancestors have to be added first.
 * AddCharacter combines the simpler methods into a ready chain of bones with a cube on each.
 */
#include "testing/model_builder.h"

#include "testing/tga_writer.h"

#include <stdexcept>
#include <string>

CDbNode& CModelFileBuilder::AddBone(const char* name, const char* parent,
                                    const CVector3& position) {
    CDbNode& node = db.AddNode(name, parent, "", position);
    node.typeText = "skeleton";
    node.skeletonFlag = 1;
    return node;
}

// The cube mesh takes the node's name plus "Mesh", so a node "arm" uses "armMesh". With a null
// bone the mesh gets no bone data here and simply belongs to its node.
CDbNode& CModelFileBuilder::AddPart(const char* name, const char* parent, const char* material,
                                    float size, const CVector3& position, const char* bone) {
    const std::string mesh = std::string(name) + "Mesh";
    CDbMesh& record = db.AddCube(mesh.c_str(), material, size);
    if (bone) {
        // The bone list has one entry, so index 0 on every vertex ties the whole cube to that
        // bone.
        record.boneNames = {CString(bone)};
        record.vertexBones.assign(record.vertexCount, 0);
    }
    return db.AddNode(name, parent, mesh.c_str(), position);
}

namespace {

// Where a node stands in its skeleton's root space: the model builds a skeleton of skeleton nodes
// and one of the other nodes, and a node's parent of the other kind is that skeleton's root.
struct CRestPlacement {
    CVector3 position;
    CQuat rotation;
    float scale = 1.0f;
};

// Works from the node up through its parents by recursion, matching names exactly. A name that is
// not in the database throws std::invalid_argument.
CRestPlacement RestPlacement(const CDbBuilder& db, const std::string& name) {
    const CDbNode* node = nullptr;
    for (const auto& [key, record] : db.nodes)
        if (key == name) {
            node = &record;
            break;
        }
    if (node == nullptr) throw std::invalid_argument("no node " + name);
    // This stays at the root placement when the parent name is empty, matches no node or belongs
    // to a node of the other kind.
    CRestPlacement parent;
    for (const auto& [key, record] : db.nodes)
        if (!node->parentName.IsEmpty() && key == node->parentName.c_str()) {
            if (record.IsSkeleton() == node->IsSkeleton()) parent = RestPlacement(db, key);
            break;
        }
    // The parent's scale applies to the offset before its rotation does. With an unrotated parent
    // at (0, 1, 0) and scale 2, a child offset of (0, 1, 0) ends up at (0, 3, 0).
    return {parent.position.Add(parent.rotation.Rotate(node->position.Scale(parent.scale))),
            parent.rotation.Mul(node->orientation), parent.scale * node->scale};
}

} // namespace

// Makes one mesh out of a box per entry, each box centred on its bone and bound to it alone. Only
// the bone's position is used: its rotation and scale do not turn or resize the box.
CDbNode& CModelFileBuilder::AddSkinnedBoxes(const char* name, const char* parent,
                                            const char* material,
                                            const std::vector<CBoneBox>& boxes) {
    const std::string mesh = std::string(name) + "Mesh";
    CDbNode& node = db.AddNode(name, parent, mesh.c_str());
    // The node has to be in db by now, because the lookup goes by name.
    const CRestPlacement at = RestPlacement(db, name);
    // A separate builder supplies the cube's corners and faces, so no spare "cube" mesh ends up in
    // db. It must outlive the reference to its mesh.
    CDbBuilder unit;
    const CDbMesh& cube = unit.AddCube("cube", material, 1.0f);
    // The unit cube's first two triangles are its -Z side.
    constexpr size_t kFrontCorners = 6;
    std::vector<CVector3> positions;
    // The triangles' corners by material, in the order the materials first come.
    std::vector<std::string> materials = {material};
    std::vector<std::vector<uint16_t>> corners(1);
    // Returns the index of a material's group, adding the group on first use. Both lists grow
    // together so that one index serves both; group 0 is the default material and exists even if
    // no box uses it.
    const auto group = [&](const char* name) {
        for (size_t m = 0; m < materials.size(); ++m)
            if (materials[m] == name) return m;
        materials.emplace_back(name);
        corners.emplace_back();
        return materials.size() - 1;
    };
    for (const CBoneBox& box : boxes) {
        const CVector3 centre = RestPlacement(db, box.bone).position;
        // Indices are 16-bit, so the corners of all boxes together must stay within that range.
        const auto first = static_cast<uint16_t>(positions.size());
        for (const CVector3& corner : cube.vertexPositions) {
            const CVector3 model =
                centre.Add({corner.x * box.size.x, corner.y * box.size.y, corner.z * box.size.z});
            // Undoes the node's own placement, so that applying it later brings the corner back to
            // its model position. For a node at (0, 1, 0) with scale 2, the model point (0, 3, 0)
            // is stored as (0, 1, 0).
            positions.push_back(
                at.rotation.InvRotate(model.Sub(at.position)).Scale(1.0f / at.scale));
        }
        const size_t sides = group(box.material ? box.material : material);
        // The front falls back to the box's material, then to the default one.
        const size_t front = group(box.front ? box.front : box.material ? box.material : material);
        for (size_t k = 0; k < cube.faceIndices.size(); ++k)
            corners[k < kFrontCorners ? front : sides].push_back(
                static_cast<uint16_t>(first + cube.faceIndices[k]));
    }
    std::vector<uint16_t> indices;
    std::vector<uint8_t> faceMaterials;
    std::vector<uint16_t> groupFaceCounts;
    // Joining the groups one after another keeps each material's triangles in one run, in the
    // order of the material list. A group of 6 indices adds 2 entries to faceMaterials and a count
    // of 2. Material indices are stored in 8 bits.
    for (size_t m = 0; m < materials.size(); ++m) {
        indices.insert(indices.end(), corners[m].begin(), corners[m].end());
        faceMaterials.insert(faceMaterials.end(), corners[m].size() / 3, static_cast<uint8_t>(m));
        groupFaceCounts.push_back(static_cast<uint16_t>(corners[m].size() / 3));
    }
    CDbMesh& record = db.AddMesh(mesh.c_str(), std::move(positions), std::move(indices), material);
    if (materials.size() > 1) {
        record.materialNames.clear();
        for (const std::string& name : materials)
            record.materialNames.push_back(CString(name.c_str()));
        record.faceMaterials = std::move(faceMaterials);
        record.groupFaceCounts = std::move(groupFaceCounts);
    }
    // Vertices were added box by box, so the same order here matches each one to its bone. Two
    // boxes on one bone list that bone twice, and the index must fit 8 bits.
    for (size_t i = 0; i < boxes.size(); ++i) {
        record.boneNames.push_back(CString(boxes[i].bone));
        record.vertexBones.insert(record.vertexBones.end(), cube.vertexPositions.size(),
                                  static_cast<uint8_t>(i));
    }
    return node;
}

CDbNode& CModelFileBuilder::AddNode(const char* name, const char* parent,
                                    const CVector3& position) {
    return db.AddNode(name, parent, "", position);
}

CDbMaterial& CModelFileBuilder::AddMaterial(const char* name, const char* texture, uint32_t colour,
                                            float transparency, uint32_t flags) {
    CDbMaterial& material = db.AddMaterial(name, texture, colour);
    material.transparency = transparency;
    material.flags = flags;
    return material;
}

CDbAnimation& CModelFileBuilder::AddAnimation(const char* node, uint32_t frames,
                                              const CVector3& from, const CVector3& to) {
    CDbAnimation& animation = db.AddAnimation(node, frames);
    // With 30 frames the keys fall on 0 and 29. The test for zero keeps the unsigned subtraction
    // from wrapping round, and with 0 or 1 frames both keys land on frame 0.
    const uint32_t last = frames > 0 ? frames - 1 : 0;
    animation.rotKeys = {DbRotKey(0, CQuat()), DbRotKey(last, CQuat())};
    animation.posKeys = {DbPosKey(0, from), DbPosKey(last, to)};
    return animation;
}

void CModelFileBuilder::AddCharacter(int count, const char* material) {
    AddMaterial(material);
    std::string parent;
    for (int i = 0; i < count; ++i) {
        const std::string bone = "bone" + std::to_string(i);
        // Offsets are relative to the parent, so the bones stack along Y: bone0 stands at height 0
        // and bone2 at 2.
        AddBone(bone.c_str(), parent.c_str(), CVector3(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f));
        const std::string part = "part" + std::to_string(i);
        AddPart(part.c_str(), bone.c_str(), material, 0.5f, {}, bone.c_str());
        parent = bone;
    }
}

std::string SolidTgaTexture(uint16_t width, uint16_t height, uint32_t colour) {
    CTgaWriterPicture picture;
    picture.imageType = 2;
    picture.pixelDepth = 24;
    picture.width = width;
    picture.height = height;
    // Widening before the multiplication avoids int overflow for large pictures. The mask drops
    // the top byte, so 0xFF102030 is stored as 0x102030.
    picture.pixels.assign(size_t(width) * height, colour & 0xFFFFFF);
    return BuildTga(picture);
}
