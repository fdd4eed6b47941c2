/*
 * Supplies renderer tests with fake models, entities, object lists, lights and texture loading,
 * and with builders for small textures and meshes. The fakes answer from fields and callbacks set
 * by the test, and some log their calls as text. A walk over objects or lights keeps its position
 * inside the fake: the First call resets it and the Next calls carry on, so two walks of one kind
 * cannot be interleaved. Meshes pass through a CDbBuilder record and BuildMesh, after which their
 * materials are registered with CFakeMaterialSource by mesh address.
 */
#include "testing/renderer_fakes.h"

#include <cstring>

#include "engine3d/camera.h"
#include "engine3d/db_file.h"
#include "panorama/dirty_mask.h"
#include "testing/db_writer.h"

void CFakeRenderModel::SetMeshFade(int32_t mesh, uint32_t, const CVector4&, float) {
    m_Calls.push_back("fade " + std::to_string(mesh));
    m_Restored = false;
}

void CFakeRenderModel::RestoreMeshFade(int32_t mesh) {
    m_Calls.push_back("restore " + std::to_string(mesh));
    m_Restored = true;
}

// Both frame pointers start at the entity's own m_Position, so Place moves the model too until a
// test points m_pModelFrame elsewhere.
CFakeRenderEntity::CFakeRenderEntity() {
    m_pPositionFrame = &m_Position;
    m_pModelFrame = &m_Position;
    Place({0.0f, 0.0f, 0.0f}, m_Half);
}

void CFakeRenderEntity::Place(const CVector3& position, const CVector3& half) {
    m_Position.SetPosition(RootFrame(), position);
    m_Half = half;
    m_WorldBox = CBox{};
    m_WorldBox.centre = position;
    m_WorldBox.axis[0] = {1, 0, 0};
    m_WorldBox.axis[1] = {0, 1, 0};
    m_WorldBox.axis[2] = {0, 0, 1};
    m_WorldBox.half[0] = half.x;
    m_WorldBox.half[1] = half.y;
    m_WorldBox.half[2] = half.z;
    // Has to come after the half sizes, from which the radius follows.
    m_WorldBox.UpdateRadius();
    // The shadow size is read at this moment: a size of 2 puts the corners at 1.4 from the centre.
    // After changing m_ShadowSize, call Place again to refresh them; GetBlobBox reads the field
    // afresh.
    const float s = 0.7f * m_ShadowSize;
    m_BlobCorners[0] = {-s, 0.0f, s};
    m_BlobCorners[1] = {s, 0.0f, s};
    m_BlobCorners[2] = {s, 0.0f, -s};
    m_BlobCorners[3] = {-s, 0.0f, -s};
}

const CBox& CFakeRenderEntity::GetWorldBox() {
    return m_WorldBox;
}

void CFakeRenderEntity::SelectTextureLevel(CCamera&) {
    ++m_LevelSelections;
    // Without a model, or with one that has no texture levels, the level is 0 whatever
    // m_ChosenLevel says; the call is counted in either case.
    m_TextureLevel = m_pModel != nullptr && m_pModel->m_TextureLevels ? m_ChosenLevel : 0;
}

void CFakeRenderEntity::GetBlobBox(CBox& box, CFrame&) {
    const float s = 0.7f * m_ShadowSize;
    box = CBox{};
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    box.half[0] = s;
    // A thin slab, flat in y, over the same square as the blob corners.
    box.half[1] = 0.01f;
    box.half[2] = s;
    box.UpdateRadius();
}

void CFakeRenderEntity::SetupProjectedShadow(CCamera& view, CCamera& projector, CDirtyMask& mask,
                                             CImage* target, CImage* depth) {
    // The shadow object is made once and reused by later calls, with its fields written again each
    // time.
    if (!m_OwnShadow) m_OwnShadow = std::make_unique<CProjShadow>(128, 128);
    m_pProjShadow = m_OwnShadow.get();
    CProjShadow& shadow = *m_OwnShadow;
    shadow.m_pView = &view;
    shadow.m_pProjector = &projector;
    shadow.m_pTargetImage = target;
    shadow.m_pDepthImage = depth;
    shadow.m_Box = m_WorldBox;
    shadow.m_BoxFrame.SetPosition(RootFrame(), {0, 0, 0});
    // The ground the shadow falls on is the level plane through the entity's feet, its position
    // frame, as a real entity's is; a mesh hung on another frame can float above it.
    shadow.m_PlaneOffset = m_Position.GetPosition(RootFrame()).y;
    shadow.m_PlaneNormal = {0.0f, 1.0f, 0.0f};
    // The view, projector, box and plane must be set before the projector is fitted, and the
    // footprint is computed last from the fitted result.
    shadow.FitProjector();
    // Passes polygons from the CPolygonMask interface to the caller's CDirtyMask. It lives only
    // for this call and holds a reference, so it must not be kept.
    struct CMaskAdapter : CPolygonMask {
        CDirtyMask& mask;
        explicit CMaskAdapter(CDirtyMask& m) : mask(m) {}
        void AddPolygon(const CPoint* points, int count) override {
            mask.AddPolygon(points, count);
        }
    } adapter(mask);
    shadow.ComputeFootprint(adapter);
}

// The cursor moves past the entity before it is returned, so the next call resumes after it. A
// negative listNumber accepts any list, and skipDecor drops list 3. The module comes from
// m_Module, which entity, list and effect walks share: starting one for another module also
// redirects a walk already under way.
CRenderEntity* CFakeRenderObjects::Scan(const std::vector<CFakeRenderEntity*>& list, size_t& cursor,
                                        int32_t listNumber, bool skipDecor) {
    while (cursor < list.size()) {
        CFakeRenderEntity* e = list[cursor++];
        if (e->m_Module != m_Module) continue;
        if (listNumber >= 0 && e->m_List != listNumber) continue;
        if (skipDecor && e->m_List == 3) continue;
        return e;
    }
    return nullptr;
}

CRenderEntity* CFakeRenderObjects::FirstEntity(int32_t module, bool visibleOnly, bool skipDecor,
                                               bool includeInactive) {
    // The flags are logged as digits, for example "FirstEntity 2 110". Only skipDecor filters
    // anything; the other two are just recorded.
    m_Calls.push_back("FirstEntity " + std::to_string(module) + " " + std::to_string(visibleOnly) +
                      std::to_string(skipDecor) + std::to_string(includeInactive));
    m_Module = module;
    m_SkipDecor = skipDecor;
    m_Cursor = 0;
    return Scan(m_Entities, m_Cursor, -1, m_SkipDecor);
}

// The arguments are ignored; the module and decor filter given to FirstEntity stay in force.
CRenderEntity* CFakeRenderObjects::NextEntity(int32_t, bool, bool, bool) {
    return Scan(m_Entities, m_Cursor, -1, m_SkipDecor);
}

CRenderEntity* CFakeRenderObjects::FirstEntityInList(int32_t list, int32_t module, bool, bool,
                                                     bool) {
    m_Calls.push_back("FirstEntityInList " + std::to_string(list) + " " + std::to_string(module));
    m_Module = module;
    m_ListNumber = list;
    // A list walk has its own cursor, so it can run inside a FirstEntity walk of the same module.
    m_ListCursor = 0;
    // Decor is not skipped here, so list 3 can itself be walked.
    return Scan(m_Entities, m_ListCursor, m_ListNumber, false);
}

CRenderEntity* CFakeRenderObjects::NextEntityInList(int32_t, int32_t, bool, bool, bool) {
    return Scan(m_Entities, m_ListCursor, m_ListNumber, false);
}

CRenderEntity* CFakeRenderObjects::FirstFXInstance(int32_t module) {
    m_Module = module;
    m_FxCursor = 0;
    return Scan(m_Effects, m_FxCursor, -1, false);
}

CRenderEntity* CFakeRenderObjects::NextFXInstance(int32_t) {
    return Scan(m_Effects, m_FxCursor, -1, false);
}

bool CFakeDecorScene::IsLineClear(CFrame& a, CFrame& b) {
    return m_Clear(a, b);
}

bool CFakeRenderDecor::GetModuleFrame(int32_t, CFrame& frame) {
    if (!m_HasModuleFrame) return false;
    frame.SetPosition(RootFrame(), m_FramePosition);
    frame.SetOrientation(RootFrame(), m_FrameOrientation);
    return true;
}

// Fills in the same position and orientation as GetModuleFrame; only the flag is separate. When
// the flag is off, the frame is left untouched.
bool CFakeRenderDecor::GetShadowLight(int32_t, CFrame& frame) {
    if (!m_HasShadowLight) return false;
    frame.SetPosition(RootFrame(), m_FramePosition);
    frame.SetOrientation(RootFrame(), m_FrameOrientation);
    return true;
}

CLight* CFakeRenderDecor::FirstLamp(int32_t) {
    m_LampCursor = 0;
    // The first lamp is consumed here, so NextLamp begins with the second. An empty list gives
    // null at once, and past the end NextLamp goes on giving null.
    return m_LampCursor < m_Lamps.size() ? m_Lamps[m_LampCursor++] : nullptr;
}

CLight* CFakeRenderDecor::NextLamp(int32_t) {
    return m_LampCursor < m_Lamps.size() ? m_Lamps[m_LampCursor++] : nullptr;
}

CLight* CFakeRenderDecor::FirstSLight(int32_t) {
    m_SLightCursor = 0;
    return m_SLightCursor < m_SLights.size() ? m_SLights[m_SLightCursor++] : nullptr;
}

CLight* CFakeRenderDecor::NextSLight(int32_t) {
    return m_SLightCursor < m_SLights.size() ? m_SLights[m_SLightCursor++] : nullptr;
}

bool CFakeRenderDecor::TestShadowMap(const CVector3& point, int32_t) {
    return m_Shade(point);
}

void CFakeTextureLoader::LoadTexture(const char* folder, const char* file, CRenderTexture& texture,
                                     bool) {
    // Folder and file are joined with nothing between them, so the folder must bring its own
    // separator. The texture's name is the file alone.
    m_Loaded.push_back(std::string(folder) + file);
    texture.m_Name = file;
    if (m_Make) m_Make(file, texture.m_Image);
}

namespace {

// Keeps the top 5, 6 and 5 bits of red, green and blue and ignores the top byte: 0x00FF8040
// becomes 0xF800 + 0x0400 + 0x0008 = 0xFC08.
uint16_t To565(uint32_t c) {
    return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

} // namespace

void MakeTexture16(CMemoryImage& image, uint32_t width, uint32_t height,
                   const std::function<uint32_t(uint32_t, uint32_t)>& texel) {
    image.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            reinterpret_cast<uint16_t*>(image.Row(int32_t(y)))[x] = To565(texel(x, y));
}

void MakeTexture8(CMemoryImage& image, uint32_t width, uint32_t height,
                  const std::function<uint32_t(uint32_t)>& colour,
                  const std::function<uint8_t(uint32_t, uint32_t)>& texel) {
    // The palette is 35 rows of 256 16-bit entries: one of R5G6B5 colours, two that together hold
    // 32-bit colours, and 32 of shades.
    image.CreatePaletted(width, height, CPixelFormat::FromCode(CPixelFormat::CodePalette8), 256, 35,
                         CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5));
    auto* lookup = reinterpret_cast<uint16_t*>(image.GetPalette().m_pPixels);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = colour(i);
        lookup[i] = To565(c);
        const uint32_t x8 = c & 0x00FFFFFF;
        // Each 32-bit colour takes two neighbouring entries, low half first, with its top byte
        // cleared.
        lookup[256 + 2 * i] = uint16_t(x8);
        lookup[256 + 2 * i + 1] = uint16_t(x8 >> 16);
        const uint32_t r5 = (c >> 19) & 31, g5 = (c >> 11) & 31, b5 = (c >> 3) & 31;
        // Row 3 + n holds the colour at n/32 of its brightness, so row 3 is black and the last row
        // falls just short of full: a red of 31 becomes 31 * 31 / 32 = 30. Green is kept to 5 bits
        // and doubled to fit its 6-bit field.
        for (uint32_t n = 0; n < 32; ++n)
            lookup[(3 + n) * 256 + i] =
                uint16_t((r5 * n / 32) << 11 | (2 * g5 * n / 32) << 5 | (b5 * n / 32));
    }
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.Row(int32_t(y))[x] = texel(x, y);
}

namespace {

// The material list is fitted to the mesh's group count: extra groups repeat the last material,
// surplus materials are dropped, and an empty list gives null for each group. BuildMesh must run
// first, as the count is read from the finished mesh. The entry is keyed by address, so the mesh
// must not move afterwards.
void FinishMesh(CMesh& mesh, CDbMesh& record, const std::vector<CRenderMaterial*>& materials,
                CFakeMaterialSource& source) {
    BuildMesh(mesh, record, 0x13);
    std::vector<CRenderMaterial*>& groups = source.m_Groups[&mesh];
    groups = materials;
    groups.resize(mesh.m_GroupCount, materials.empty() ? nullptr : materials.back());
}

} // namespace

// Null for a mesh that was not registered or a group beyond its list.
CRenderMaterial* CFakeMaterialSource::GroupMaterial(const CMesh& mesh, uint32_t group) {
    const auto found = m_Groups.find(&mesh);
    return found != m_Groups.end() && group < found->second.size() ? found->second[group] : nullptr;
}

void BuildRenderCube(CMesh& mesh, float size, const std::vector<CRenderMaterial*>& materials,
                     CFakeMaterialSource& source) {
    CDbBuilder builder;
    CDbMesh& record = builder.AddCube("cube", "a", size);
    // Any list longer than one splits the cube into three groups, so with two materials FinishMesh
    // gives the second to the third group as well. Face 5 falls in group 5 / 4 = 1.
    if (materials.size() > 1) {
        // Sides in pairs: faces 0-3, 4-7 and 8-11 are the three groups.
        record.materialNames = {CString("a"), CString("b"), CString("c")};
        for (uint32_t f = 0; f < record.faceCount; ++f) record.faceMaterials[f] = uint8_t(f / 4);
        record.groupFaceCounts = {4, 4, 4};
    }
    FinishMesh(mesh, record, materials, source);
}

void BuildRenderGrid(CMesh& mesh, int columns, int rows, float size, CRenderMaterial* material,
                     CFakeMaterialSource& source) {
    CDbBuilder builder;
    CDbMesh& record = builder.AddGrid("grid", columns, rows);
    // Scales the builder's points by size over the cell count and flattens them to z = 0: with 4
    // columns and a size of 2, an x of 3 becomes 1.5.
    for (CVector3& p : record.vertexPositions)
        p = {p.x * size / float(columns), p.y * size / float(rows), 0.0f};
    // The positions have just changed, so the bounds are set again before the mesh is built from
    // the record. The small depth keeps the flat box from having zero thickness.
    record.bounds = CBox{};
    record.bounds.centre = {size * 0.5f, size * 0.5f, 0.0f};
    record.bounds.axis[0] = {1, 0, 0};
    record.bounds.axis[1] = {0, 1, 0};
    record.bounds.axis[2] = {0, 0, 1};
    record.bounds.half[0] = record.bounds.half[1] = size * 0.5f;
    record.bounds.half[2] = 0.01f;
    record.bounds.UpdateRadius();
    FinishMesh(mesh, record, {material}, source);
}
