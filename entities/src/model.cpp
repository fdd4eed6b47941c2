/*
 * Builds a model from its .db file: textures, materials, meshes and two skeletons, one from the
 * plain nodes for the drawn parts and one from the skeleton nodes for animation. Build does this
 * work, and the two Load methods add either a cached default animation or an automaton owned by
 * the model. The maps own the objects, while materials, meshes and bones refer to each other by
 * raw pointer, so the order of building and of destruction matters. BuildParts also saves copies
 * of the material settings, from which RestoreMeshFade undoes SetMeshFade and which the GetPart
 * methods read.
 */
#include "entities/model.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "engine3d/db_file.h"
#include "engine3d/mesh.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/texture_manager.h"

namespace {

// A name shorter than the prefix fails, because strncmp meets its terminating zero first: "_rep"
// does not begin with "_repere".
bool BeginsWith(const CString& name, const char* prefix) {
    return std::strncmp(name.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The comparison is case sensitive, so only these three spellings count as markers.
bool IsFrameMarkerName(const CString& name) {
    return BeginsWith(name, "_repere") || BeginsWith(name, "_REPERE") ||
           BeginsWith(name, "_Repere");
}

// Opacity level of an alpha: its integer part of alpha x 127.5.
int32_t LevelOf(float alpha) {
    return static_cast<int32_t>(alpha * 127.5f);
}

} // namespace

// The word holds alpha, red, green and blue from the top byte down. 0x80FF0000 gives red 1, green
// and blue 0, and alpha 128/255, about 0.502.
CModelColour CModelColour::FromWord(uint32_t word) {
    return {float((word >> 16) & 0xFF) / 255.0f, float((word >> 8) & 0xFF) / 255.0f,
            float(word & 0xFF) / 255.0f, float(word >> 24) / 255.0f};
}

// The radius is stored unscaled here; Build scales it, or replaces it when it is zero or less.
GModelBase::GModelBase(const char* name, int id, int32_t sizePercent, CAutomateRes* resource,
                       int32_t radius, int32_t module, uint8_t shade, uint8_t shadow, bool active,
                       uint8_t textureMemory)
    : CFrameObject(name, id), m_SizePercent(sizePercent), m_pAutomateRes(resource),
      m_Radius(static_cast<float>(radius)), m_ShadowFlag(shadow), m_TextureMemory(textureMemory) {
    m_Module = module;
    m_Active = active ? 1 : 0;
    m_FrameFlag = shade;
}

// The parts go first: their lists name materials, and the meshes hold bone frames.
GModelBase::~GModelBase() {
    m_PartMaterials.clear();
    m_PartBones.clear();
    m_Meshes.clear();
    // Materials point at textures, so the textures are released last.
    m_Materials.clear();
    m_Textures.clear();
}

// Only the model's own automaton is deleted; the one reached through m_pAutomateRes is left alone.
GModel::~GModel() {
    if (m_pAutomate) m_pAutomate->Clear();
    delete m_pAutomate;
}

// The model's own automaton takes precedence over the one in the shared resource.
CAutomate* GModel::GetAutomate() const {
    if (m_pAutomate) return m_pAutomate;
    return m_pAutomateRes ? m_pAutomateRes->m_pAutomaton : nullptr;
}

// The animation is requested after Build because the request depends on whether the animated
// skeleton has bones. Without a resource, the model loads with no default animation and still
// succeeds. The result of the cache request does not affect the return value.
bool GModel::LoadWithDefaultAnimation(const char* modelFolder, const char* textureFolder,
                                      const char* animationFile) {
    if (!Build(modelFolder, textureFolder)) return false;
    if (m_pAutomateRes) {
        int32_t frameCount = 0;
        m_pDefaultAnimation =
            CAnimCache::Get(*m_pAutomateRes, "pause", animationFile ? animationFile : GetName(),
                            GetId() + 100, frameCount, m_AnimatedSkeleton.GetBoneCount() > 0);
    }
    return true;
}

// False can mean that the model file failed or that only the automaton did; in the second case the
// model itself stays built. Without an automaton name the model alone is enough, and an automaton
// loaded earlier is kept.
bool GModel::LoadWithAutomate(const char* modelFolder, const char* textureFolder,
                              const char* automatonFolder, const char* automatonName,
                              const CObjectList* eventTable) {
    if (!Build(modelFolder, textureFolder)) return false;
    if (!automatonName) return true;
    if (m_pAutomate) m_pAutomate->Clear();
    delete m_pAutomate;
    m_pAutomate = new CAutomate(automatonName, automatonFolder ? automatonFolder : "", eventTable,
                                GetId() + 1000);
    // An automaton that did not load is not kept: the entities would play a broken one.
    if (m_pAutomate->Load(m_pAutomateRes, m_AnimatedSkeleton.GetBoneCount() > 0 ? 1 : 0))
        return true;
    delete m_pAutomate;
    m_pAutomate = nullptr;
    return false;
}

void GModel::BuildMaterial(const CDbMaterial& record, CModelMaterial& material,
                           CModelTexture* texture) {
    material.m_Name = record.name;
    material.m_ColourA = CModelColour::FromWord(record.colourA);
    material.m_ColourB = CModelColour::FromWord(record.colourB);
    material.m_ColourC = CModelColour::FromWord(record.colourC);
    material.m_ColourD = CModelColour::FromWord(record.colourD);
    // The alpha from the colour word is replaced by the record's transparency. A transparency of
    // 0.5 gives alpha 0.5 and level 63, from 63.75 cut to an integer.
    material.m_ColourB.a = 1.0f - record.transparency;
    material.m_Level = LevelOf(1.0f - record.transparency);
    material.m_Word5 = record.specularPower;
    material.m_Factor = record.factor;
    material.m_Flags = record.flags & CModelMaterial::kFlagMask;
    material.m_pTexture = texture;
}

// Depth first from every root node (empty parent name), each node's children right after it,
// in key order. The walk passes through the nodes of the other kind without stopping.
void GModel::BuildSkeleton(const CDbFile& db, CSkeleton& skeleton, bool skeletonNodes) {
    // Groups the nodes by parent name, so that each step finds a node's children directly. The
    // values point into db.nodes, which must outlive the walk.
    std::multimap<std::string, const std::pair<const std::string, CDbNode>*> children;
    for (const auto& entry : db.nodes) children.emplace(entry.second.parentName.c_str(), &entry);
    std::vector<const std::pair<const std::string, CDbNode>*> pending;
    const auto [rootsBegin, rootsEnd] = children.equal_range("");
    // Pushed in reverse, because the stack returns the last one first: children a and b are pushed
    // as b, a and visited as a, b.
    for (auto it = rootsEnd; it != rootsBegin;) pending.push_back((--it)->second);
    while (!pending.empty()) {
        // These references lead into db.nodes, not into the stack, so they stay valid after
        // pop_back.
        const auto& [key, node] = *pending.back();
        pending.pop_back();
        if (node.IsSkeleton() == skeletonNodes) {
            // A parent of the other kind is not added to this skeleton. When the lookup finds no
            // bone, the new one hangs from the skeleton's root, with its placement applied
            // relative to that.
            CBoneNode* parentBone =
                node.parentName.IsEmpty() ? nullptr : skeleton.FindBone(node.parentName.c_str());
            CFrame& parent = parentBone ? parentBone->m_Frame : skeleton.m_Root;
            const auto mesh = m_Meshes.find(node.meshName.c_str());
            CBoneNode& bone =
                skeleton.AddBone(parent, node.name.c_str(), int32_t(node.skeletonFlag),
                                 mesh == m_Meshes.end() ? nullptr : mesh->second.get());
            bone.m_Frame.SetOrientation(parent, node.orientation);
            bone.m_Frame.SetPosition(parent, node.position);
            bone.m_Frame.SetScale(parent, node.scale);
        }
        // A node named after itself is its own parent and never reached, so no walk loops.
        const auto [begin, end] = children.equal_range(key);
        for (auto it = end; it != begin;) pending.push_back((--it)->second);
    }
}

// Raises largest to the biggest mesh radius met and never lowers it, so the caller sets the
// starting value. The scan ends at the first pivot bone.
void GModel::ScanBones(CSkeleton& skeleton, float& largest) {
    for (int i = 0; i < skeleton.GetBoneCount(); ++i) {
        CBoneNode& bone = skeleton.GetBone(i);
        if (IsFrameMarkerName(bone.m_Name)) {
            m_HasFrameMarker = 1;
        } else if (BeginsWith(bone.m_Name, "_pivot")) {
            m_HasPivot = 1;
            break;
        }
        if (bone.m_pMesh) largest = std::max(largest, bone.m_pMesh->m_Bounds.radius);
    }
}

// Lists the bones that have a mesh as the numbered parts. m_PartBones and m_PartMaterials grow
// together, so one index serves both; bones without a mesh take no number.
void GModel::BuildParts() {
    m_PartCount = 0;
    m_PartMaterials.clear();
    m_PartBones.clear();
    for (int i = 0; i < m_PartsSkeleton.GetBoneCount(); ++i) {
        CBoneNode& bone = m_PartsSkeleton.GetBone(i);
        if (!bone.m_pMesh) continue;
        if (BeginsWith(bone.m_Name, "x_spr")) m_HasSpritePart = 1;
        auto copies = std::make_unique<CObjectList>();
        // Null materials get no copy. RestoreMeshFade has to skip them in the same way to keep
        // materials and copies paired.
        for (CMaterial* material : bone.m_pMesh->m_Materials)
            if (material)
                copies->Insert(new CMatInstance(material->m_Name.c_str(), material->m_Flags,
                                                material->m_ColourD, 1.0f - material->m_ColourB.a));
        m_PartMaterials.push_back(std::move(copies));
        m_PartBones.push_back(&bone);
        ++m_PartCount;
    }
}

// Builds in order of dependency: textures, materials, meshes, skeletons, then parts, each step
// looking up pointers made by the one before. If the file does not load, it returns before
// changing any member.
bool GModel::Build(const char* modelFolder, const char* textureFolder) {
    CString path;
    path.Format("%s%s%s", modelFolder ? modelFolder : "", GetName() ? GetName() : "", ".db");
    CDbFile db;
    if (!LoadDbFile(path.c_str(), db)) return false;

    CModelTextureLoader loader;
    loader.m_TextureFormat = DisplayScreenFormat();
    loader.m_SecondFormat = DisplayTextureFormat();
    loader.m_Folder = textureFolder ? textureFolder : (modelFolder ? modelFolder : "");
    loader.m_Memory = m_TextureMemory;
    for (const auto& [key, record] : db.materials) {
        if (record.textureName.IsEmpty()) continue;
        auto& texture = m_Textures[record.textureName.c_str()];
        // Several materials may name the same texture; it is loaded once, with the first such
        // record in the file's order.
        if (texture) continue;
        texture = std::make_unique<CModelTexture>();
        loader.Load(record, *texture);
    }

    for (const auto& [key, record] : db.materials) {
        auto& material = m_Materials[key];
        if (material) continue;
        material = std::make_unique<CMaterial>();
        // Uses find, as operator[] would add an empty entry for a material without a texture.
        const auto texture = m_Textures.find(record.textureName.c_str());
        BuildMaterial(record, *material,
                      texture == m_Textures.end() ? nullptr : texture->second.get());
    }

    // Detail levels are chosen on a Direct3D display only, from the memory image's level count and
    // height, which the surface path records too.
    const bool direct3D = IsDirect3DTextureMode();
    for (auto& [key, material] : m_Materials) {
        material->m_ColourA = {1.0f, 1.0f, 1.0f, 1.0f};
        material->m_ColourB = {1.0f, 1.0f, 1.0f, 1.0f};
        if ((material->m_Flags & kMaterialMipMapped) && direct3D) {
            m_HasMipMappedTexture = 1;
            // The level count and height are single values for the model, so if several materials
            // qualify, the last one visited sets them.
            if (material->m_pTexture && material->m_pTexture->m_pSurfaces) {
                const CTextureSurfaces& surfaces = *material->m_pTexture->m_pSurfaces;
                m_MipLevelCount = int32_t(surfaces.imageLevels);
                m_TextureHeight = int32_t(surfaces.imageHeight);
            }
        }
    }

    for (const auto& [key, record] : db.meshes) {
        auto& mesh = m_Meshes[key];
        if (mesh) continue;
        mesh = std::make_unique<CMesh>();
        BuildMesh(*mesh, record, 0x12);
        for (const CString& name : record.materialNames) {
            const auto material = m_Materials.find(name.c_str());
            // An unknown name leaves a null in the list, so the other materials keep their
            // positions. Code that walks the list has to check for null.
            mesh->m_Materials.push_back(material == m_Materials.end() ? nullptr
                                                                      : material->second.get());
        }
    }

    // The meshes must exist by now, because each bone takes its mesh pointer from m_Meshes.
    BuildSkeleton(db, m_PartsSkeleton, false);
    BuildSkeleton(db, m_AnimatedSkeleton, true);

    // A size below 1 counts as 100 percent; 50 gives a scale of 0.5.
    if (m_SizePercent < 1) m_SizePercent = 100;
    float scale = float(m_SizePercent) * 0.01f;
    if (scale == 0.0f) scale = 1.0f;
    float largest = 0.0f;
    CSkeleton* scanned = &m_PartsSkeleton;
    // With an animated skeleton, the part meshes are bound to its bones before its root is scaled,
    // and only that root gets the scale. Otherwise the parts skeleton is scaled directly. The scan
    // below follows the same choice.
    if (m_AnimatedSkeleton.GetBoneCount() > 0) {
        std::vector<CMeshBone> bones;
        for (int i = 0; i < m_AnimatedSkeleton.GetBoneCount(); ++i) {
            CBoneNode& bone = m_AnimatedSkeleton.GetBone(i);
            bones.push_back({bone.m_Name.c_str(), &bone.m_Frame});
        }
        // A mesh placed at several nodes is bound once: binding moves its vertices into the
        // bones' spaces, and a second binding would move them again.
        std::set<CMesh*> bound;
        for (int i = 0; i < m_PartsSkeleton.GetBoneCount(); ++i) {
            CBoneNode& part = m_PartsSkeleton.GetBone(i);
            if (part.m_pMesh && bound.insert(part.m_pMesh).second)
                part.m_pMesh->BindToSkeleton(bones, part.m_Frame);
        }
        m_AnimatedSkeleton.m_Root.SetScale(RootFrame(), scale);
        scanned = &m_AnimatedSkeleton;
    } else {
        m_PartsSkeleton.m_Root.SetScale(RootFrame(), scale);
    }
    ScanBones(*scanned, largest);
    // The first bone's position from the file is replaced by that of the root frame.
    if (scanned->GetBoneCount() > 0)
        scanned->GetBone(0).m_Frame.SetPosition(RootFrame(), RootFrame().GetWorldPosition());

    // The copies must be taken before any fade, since they are what a fade is undone to.
    BuildParts();
    m_MaterialsUnfaded = 1;
    // A given radius is scaled by 0.001, so 1500 becomes 1.5. Without one, the largest mesh radius
    // is used; if the scan found none either, the value stays as given.
    if (m_Radius > 0.0f)
        m_Radius *= 0.001f;
    else if (largest > 0.0f)
        m_Radius = largest;
    m_Loaded = 1;
    return true;
}

// Writes to the materials themselves, which belong to the model and may be shared, so another part
// using the same material changes too. A fade of 0.25 gives alpha 0.75 and level 95. A part number
// out of range does nothing.
void GModel::SetMeshFade(uint32_t part, uint32_t flags, const CModelColour& colour, float fade) {
    if (part >= m_PartBones.size() || !m_PartBones[part]->m_pMesh) return;
    for (CMaterial* material : m_PartBones[part]->m_pMesh->m_Materials) {
        if (!material) continue;
        material->m_Flags = flags;
        material->m_ColourD = colour;
        material->m_ColourB.a = 1.0f - fade;
        material->m_Level = LevelOf(1.0f - fade);
    }
    m_MaterialsUnfaded = 0;
}

void GModel::RestoreMeshFade(uint32_t part) {
    if (part >= m_PartBones.size() || !m_PartBones[part]->m_pMesh) return;
    // The bounds check on m_PartBones covers this list too, since both have the same length.
    CNamedObject* copy = m_PartMaterials[part]->GetHead();
    for (CMaterial* material : m_PartBones[part]->m_pMesh->m_Materials) {
        if (!material) continue;
        // Stops if the mesh has more materials than there are copies.
        if (!copy) break;
        const auto& saved = *static_cast<CMatInstance*>(copy);
        material->m_Flags = saved.m_Flags;
        material->m_ColourD = saved.m_Colour;
        material->m_ColourB.a = 1.0f - saved.m_Transparency;
        material->m_Level = LevelOf(material->m_ColourB.a);
        copy = copy->GetNext();
    }
    m_MaterialsUnfaded = 1;
}

namespace {

// A part is described by its first copy alone. The result is null for a part number out of range
// or a part without materials; the getters then return false and leave the output untouched.
const CMatInstance* FirstCopy(const std::vector<std::unique_ptr<CObjectList>>& copies,
                              uint32_t part) {
    if (part >= copies.size()) return nullptr;
    return static_cast<const CMatInstance*>(copies[part]->GetHead());
}

} // namespace

// Reads the saved copy, so the result is the value from before any SetMeshFade; the colour and
// transparency getters do the same.
bool GModel::GetPartFlags(uint32_t part, uint32_t& flags) const {
    const CMatInstance* copy = FirstCopy(m_PartMaterials, part);
    if (copy) flags = copy->m_Flags;
    return copy != nullptr;
}

bool GModel::GetPartColor(uint32_t part, CModelColour& colour) const {
    const CMatInstance* copy = FirstCopy(m_PartMaterials, part);
    if (copy) colour = copy->m_Colour;
    return copy != nullptr;
}

bool GModel::GetPartTransparency(uint32_t part, float& transparency) const {
    const CMatInstance* copy = FirstCopy(m_PartMaterials, part);
    if (copy) transparency = copy->m_Transparency;
    return copy != nullptr;
}
