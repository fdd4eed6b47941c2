#include "testing/model_builder.h"

#include "testing/tga_writer.h"

CDbNode& CModelFileBuilder::AddBone(const char* name, const char* parent,
                                    const CVector3& position) {
    CDbNode& node = db.AddNode(name, parent, "", position);
    node.typeText = "skeleton";
    node.skeletonFlag = 1;
    return node;
}

CDbNode& CModelFileBuilder::AddPart(const char* name, const char* parent, const char* material,
                                    float size, const CVector3& position, const char* bone) {
    const std::string mesh = std::string(name) + "Mesh";
    CDbMesh& record = db.AddCube(mesh.c_str(), material, size);
    if (bone) {
        record.boneNames = {CString(bone)};
        record.vertexBones.assign(record.vertexCount, 0);
    }
    return db.AddNode(name, parent, mesh.c_str(), position);
}

CDbNode& CModelFileBuilder::AddSkinnedCubes(const char* name, const char* parent,
                                            const char* material,
                                            const std::vector<CBoneCube>& cubes) {
    const std::string mesh = std::string(name) + "Mesh";
    std::vector<float> sizes;
    for (const CBoneCube& cube : cubes) sizes.push_back(cube.size);
    CDbMesh& record = db.AddCubes(mesh.c_str(), sizes, material);
    for (size_t i = 0; i < cubes.size(); ++i) {
        record.boneNames.push_back(CString(cubes[i].bone));
        record.vertexBones.insert(record.vertexBones.end(), 8, static_cast<uint8_t>(i));
    }
    return db.AddNode(name, parent, mesh.c_str());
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
    picture.pixels.assign(size_t(width) * height, colour & 0xFFFFFF);
    return BuildTga(picture);
}
