#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entities/model_material.h"
#include "entities/skeleton.h"
#include "entities/world_object.h"
#include "foundation/object_list.h"

class CAnimCacheEntry;
class CAutomate;
class CAutomateRes;
class CMesh;
class CModelTexture;
struct CDbMaterial;

// The displayable side of an entity: the textures, materials and meshes of one scene file, as
// mesh parts and skeleton bones on frames, with the source of its animations. Shared by the
// entities of one kind through the use count.
class GModelBase : public CFrameObject {
public:
    // The radius is in thousandths; a size below 1 percent means 100.
    GModelBase(const char* name, int id, int32_t sizePercent, CAutomateRes* resource,
               int32_t radius, int32_t module, uint8_t shade, uint8_t shadow, bool active,
               uint8_t textureMemory);
    ~GModelBase() override;

    virtual bool HasNoOwnAnimation() const { return true; }
    virtual bool IsGModel() const { return false; }
    virtual CAutomate* GetAutomate() const { return nullptr; }
    virtual int GetAnimKey() const { return -1; }
    // Default turn rates of the entities built on the model, in radians per second.
    virtual float GetRotation() const { return 1.5707964f; }
    virtual float GetRotationC() const { return 0.5235988f; }

    CSkeleton m_PartsSkeleton;    // the nodes that are not skeleton nodes: the rigid mesh parts
    CSkeleton m_AnimatedSkeleton; // the skeleton nodes: the bones animations move
    std::map<std::string, std::unique_ptr<CModelTexture>> m_Textures;
    std::map<std::string, std::unique_ptr<CMaterial>> m_Materials;
    std::map<std::string, std::unique_ptr<CMesh>> m_Meshes;
    uint8_t m_Loaded = 0;
    uint8_t m_HasPivot = 0;
    uint8_t m_HasFrameMarker = 0;
    // -1 until the object manager sets it from the type's flags.
    int32_t m_Flags = -1;
    int32_t m_SizePercent;
    CAutomateRes* m_pAutomateRes;
    // In thousandths when built; after the build in world units.
    float m_Radius;
    uint32_t m_PartCount = 0;
    // Per part: the model's own values of its materials, and its bone.
    std::vector<std::unique_ptr<CObjectList>> m_PartMaterials;
    std::vector<CBoneNode*> m_PartBones;
    uint8_t m_MaterialsUnfaded = 0;
    uint8_t m_HasSpritePart = 0;
    uint8_t m_HasMipMappedTexture = 0;
    int32_t m_MipLevelCount = 1;
    int32_t m_TextureHeight = 256;
    uint8_t m_ShadowFlag;
    uint8_t m_TextureMemory;
};

// A model built from its scene file ("<name>.db"), with an automaton of its own or the cached
// animation "pause".
class GModel : public GModelBase {
public:
    using GModelBase::GModelBase;
    ~GModel() override;

    bool HasNoOwnAnimation() const override { return false; }
    bool IsGModel() const override { return true; }
    CAutomate* GetAutomate() const override;
    float GetRotation() const override { return m_TurnRate; }
    float GetRotationC() const override { return m_TurnRateC; }

    // Builds everything from the model folder's "<name>.db", the textures from the texture
    // folder (the model folder when null). False, the model staying empty, when no data root
    // holds the file.
    bool Build(const char* modelFolder, const char* textureFolder);

    // Part i's materials take the flags, the colour as colour D and opacity 1 - fade.
    void SetMeshFade(uint32_t part, uint32_t flags, const CModelColour& colour, float fade);
    // Part i's materials take back the model's own values.
    void RestoreMeshFade(uint32_t part);
    // The first saved material values of part i; false when it has none.
    bool GetPartFlags(uint32_t part, uint32_t& flags) const;
    bool GetPartColor(uint32_t part, CModelColour& colour) const;
    bool GetPartTransparency(uint32_t part, float& transparency) const;

    // Build, then the cached animation "pause" of the animation file (the model's name when
    // null) under the key id + 100. False only when the build failed.
    bool LoadWithDefaultAnimation(const char* modelFolder, const char* textureFolder,
                                  const char* animationFile);
    // Build, then with an automaton name the model's own automaton (key id + 1000) read from the
    // automaton folder through the resource: that load's result. False when the build failed.
    bool LoadWithAutomate(const char* modelFolder, const char* textureFolder,
                          const char* automatonFolder, const char* automatonName,
                          const CObjectList* eventTable);

    static void BuildMaterial(const CDbMaterial& record, CModelMaterial& material,
                              CModelTexture* texture);

    float m_TurnRate = 1.5707964f;
    float m_TurnRateC = 0.5235988f;
    // The animation source: an automaton of its own (owned), or the cached "pause" animation,
    // which stays in the cache when the model goes.
    CAutomate* m_pAutomate = nullptr;
    CAnimCacheEntry* m_pDefaultAnimation = nullptr;

private:
    void BuildSkeleton(const class CDbFile& db, CSkeleton& skeleton, bool skeletonNodes);
    void ScanBones(CSkeleton& skeleton, float& largest);
    void BuildParts();
};

// A plain object or effect model, animated by its cached "pause" animation.
class GObjModel : public GModel {
public:
    using GModel::GModel;

    bool HasNoOwnAnimation() const override { return m_pDefaultAnimation == nullptr; }
    bool IsGModel() const override { return false; }
    CAutomate* GetAutomate() const override { return nullptr; }
    int GetAnimKey() const override { return GetId() + 100; }
    float GetRotation() const override { return 1.5707964f; }
    float GetRotationC() const override { return 0.5235988f; }
};
