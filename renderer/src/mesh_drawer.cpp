/*
 * Draws meshes with the software rasterizer in two stages. DrawMesh runs the geometry pipeline,
 * lists the group materials, makes coordinates and colours and sends the faces to the face loops.
 * Groups that BeginBatch accepts are drawn there and then; the others wait in the deferred arrays
 * until FlushDeferred draws them from far to near. Every batch holds its texture locked between
 * its begin call and EndBatch. Queued faces point to their materials, so ClearPass, which drops
 * the per-draw copies, belongs after the flush.
 */
#include "renderer/mesh_drawer.h"

#include <algorithm>

#include "foundation/task.h"
#include "raster/rasterizer.h"
#include "renderer/d3d_render_state.h"

namespace {

// The attribute combinations that have a face loop; stage-1 coordinates appear only together with
// stage 0.
constexpr uint32_t kFaceLoopKeys[] = {0,       0x1,     0x3,     0x20000, 0x20001, 0x20003,
                                      0x40000, 0x40001, 0x40003, 0x60000, 0x60001, 0x60003};

bool IsPaletted(const CImage& image) {
    return image.m_Format.HasFlag(CPixelFormat::Paletted);
}

void ReleaseImage(CImage& image, uint32_t lockBit) {
    // Only what a batch managed to lock is unlocked.
    if (!(image.m_Flags & lockBit)) return;
    image.m_Flags &= kImageUnlockMask;
    image.Unlock();
}

// Mode words of the material set-up.
constexpr uint32_t kModeFlat = 0x1;
constexpr uint32_t kModeTexture16 = 0x20000A;
constexpr uint32_t kModeTexture8 = 0x20800A;
constexpr uint32_t kModeOpacity = 0x400000;
constexpr uint32_t kModeDepth = 0x6;
constexpr uint32_t kModeVar = 0x10000000;
constexpr uint32_t kModeGouraud = 0x100000;
constexpr uint32_t kModeAdd = 0x2000000;
constexpr uint32_t kModeDestSubSrc = 0x8000000;

} // namespace

// Reduces render flags to a key that has a loop. A combination outside the table, such as 0x2
// alone, becomes 0 and is drawn without attributes.
uint32_t FaceLoopKey(uint32_t renderFlags) {
    const uint32_t key = renderFlags & RenderFlag::KeyMask;
    return std::find(std::begin(kFaceLoopKeys), std::end(kFaceLoopKeys), key) !=
                   std::end(kFaceLoopKeys)
               ? key
               : 0;
}

// Gives the shared vertices zero coordinates and full white. Loops whose key lacks colour or
// coordinates do not write those fields, so these values matter to them.
void CMeshDrawer::StartSharedVertices() {
    for (CRasterVertex& v : RasterState.Vertices) {
        v.U = v.V = 0.0f;
        v.R = v.G = v.B = 1.0f;
    }
}

CMeshDrawer::CMeshDrawer(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity)
    : CGeomPipeline(vertexCapacity, faceCapacity, lightCapacity) {
    // Room to start with, not a limit; the arrays grow beyond it.
    m_DeferredVertices.reserve(2048);
    m_DeferredFaces.reserve(2048);
    m_DeferredOrder.reserve(2048);
}

void CMeshDrawer::DrawMesh(CCamera& camera, CFrame& frame, CMesh& mesh, uint32_t options,
                           uint32_t textureLevel) {
    m_TextureLevel = textureLevel;
    // Gathers the caller's permitted options, the mesh's layout bit and the camera kind moved up
    // by eight bits, so kind 2 becomes 0x200.
    uint32_t flags = (options & RenderFlag::OptionMask) |
                     ((mesh.m_Flags & 0x10) ? RenderFlag::AltLayout : 0) |
                     (uint32_t(camera.Kind() & 6) << 8);
    // NoLighting is a mask of the flags to keep, hence the and.
    if (m_Lights.empty()) flags &= RenderFlag::NoLighting;
    uint32_t pipelineFlags = flags; // the pipeline works on its own copy
    FillDepthPyramid(camera);
    ProcessMesh(camera, frame, mesh, pipelineFlags);
    // Any of these six bits means the whole mesh lies outside one clip plane, so nothing is
    // prepared or drawn. The draw state is reset either way.
    if ((m_ClipIntersection & 0x3F) == 0) {
        // The lighting in ColourPasses reads the records listed here, so this must come first.
        BuildMaterialList(mesh, flags);
        flags |= GenerateTexCoords(camera, frame, mesh, flags);
        flags = ColourPasses(camera, frame, mesh, flags);
        Dispatch(camera, mesh, flags);
    }
    ResetDrawState();
}

// Chooses the source of the face colours and returns the flags with matching attribute bits.
// Lighting takes precedence, then an array already set, then the stored colours. The Diffuse bit
// goes with a set pointer, since the face loops read through it.
uint32_t CMeshDrawer::ColourPasses(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                   uint32_t flags) {
    if (!(mesh.m_Flags & 0x20)) return flags;
    // Goes before the lighting test, because the flags it adds are seen by the tests below.
    if (uint32_t(m_ColourMode) != RenderFlag::Unset) {
        flags |= GetModeFlag(camera, frame, mesh, flags);
        m_pDiffuseColours = m_DiffuseArray.data();
    }
    if (flags & RenderFlag::Lighting) {
        m_LightingTime.start = GetClockTime();
        PrepareLights(camera, frame, mesh, flags);
        if (flags & RenderFlag::Specular) {
            // The specular pass fills the second colours, so its flag is raised along with the
            // pointer.
            m_pSecondColours = LightSpecular(camera, frame, mesh, flags);
            flags |= RenderFlag::Second;
        }
        m_pDiffuseColours = LightDiffuse(camera, frame, mesh, flags);
        flags |= RenderFlag::Diffuse;
        m_LightingTime.total += GetClockTime() - m_LightingTime.start;
    } else if (m_pDiffuseColours != nullptr) {
        flags |= RenderFlag::Diffuse;
    } else if (flags & RenderFlag::StoredColours) {
        m_pDiffuseColours = m_DiffuseArray.data();
        flags |= RenderFlag::Diffuse;
    }
    // Fog comes last, so it is given the flags of the colours already chosen.
    if (uint32_t(m_FogMode) != RenderFlag::Unset)
        flags |= ComputeVertexFog(camera, frame, mesh, flags);
    return flags;
}

// Copies the pyramid but keeps only the camera's address, by which later draws recognise it. A
// null pyramid turns occlusion off.
void CMeshDrawer::SetOcclusion(const CCamera* camera, const CDepthPyramid* pyramid) {
    m_pOcclusionCamera = pyramid != nullptr ? camera : nullptr;
    m_OcclusionPyramid = pyramid != nullptr ? *pyramid : CDepthPyramid{};
    m_pDepthPyramid = nullptr; // until the next draw fills it
}

// Offers the pyramid to this draw only when it uses the very same camera object and tests depth.
// The Direct3D state decides about depth when there is one, otherwise the batch settings do.
void CMeshDrawer::FillDepthPyramid(const CCamera& camera) {
    const bool depthTested = m_pD3DState != nullptr
                                 ? m_pD3DState->m_Depth
                                 : m_pBatchSettings != nullptr && m_pBatchSettings->depthTest != 0;
    m_pDepthPyramid = &camera == m_pOcclusionCamera && depthTested ? &m_OcclusionPyramid : nullptr;
}

void CMeshDrawer::Dispatch(CCamera& camera, const CMesh& mesh, uint32_t renderFlags) {
    m_DrawTime.start = GetClockTime();
    DrawFaces(camera, mesh, FaceLoopKey(renderFlags));
    m_DrawTime.total += GetClockTime() - m_DrawTime.start;
    // The level counts for one draw only; DrawMesh sets it anew.
    m_TextureLevel = 0;
}

void CMeshDrawer::DispatchDirect3D(CCamera& camera, const CMesh& mesh, uint32_t renderFlags) {
    m_DrawTime.start = GetClockTime();
    DrawFacesDirect3D(camera, mesh, FaceLoopKey(renderFlags));
    m_DrawTime.total += GetClockTime() - m_DrawTime.start;
    m_TextureLevel = 0;
}

void CMeshDrawer::SelectMode(CRasterizer& rasterizer, uint32_t mode) {
    m_BatchMode = mode;
    rasterizer.Select(mode);
}

// Locks the image, and its palette if it has one, and hands them to the rasterizer. It returns
// true only when everything needed is in place. Each failure gives back what was taken so far, so
// the caller can fall back to flat drawing without cleaning up.
bool CMeshDrawer::LockTexture(CRasterizer& rasterizer, CMemoryImage& image, uint32_t textureLevel) {
    // Locked only at a level the image has; an image that cannot be locked or drawn from is no
    // texture at all, and the group is drawn flat.
    if (image.IsLocked()) return false;
    const uint32_t levels = std::max<uint32_t>(image.m_MipLevels, 1);
    // An image with four levels asked for level 6 is locked at level 3; a count of zero is treated
    // as one level.
    const uint32_t level = std::min(textureLevel, levels - 1);
    if (!image.LockAs(kImageLockRead, level)) {
        image.m_Flags &= kImageUnlockMask; // the lock did not take: nothing to unlock
        return false;
    }
    if (image.m_pPixels == nullptr) {
        ReleaseImage(image, kImageLockRead);
        return false;
    }
    rasterizer.SetTexture(&image);
    // Asked after SetTexture, as the answer concerns the image just set.
    if (!(rasterizer.Capabilities & RasterCap::Texture)) {
        ReleaseImage(image, kImageLockRead);
        rasterizer.SetTexture(nullptr);
        return false;
    }
    if (!IsPaletted(image)) return true;
    CImageView& palette = image.GetPalette();
    bool paletteLocked = false;
    // A palette that is already locked is not taken over: paletteLocked stays false and the
    // texture is refused below.
    if (!palette.IsLocked()) {
        paletteLocked = palette.LockAs(kImageLockWrite, 0);
        if (!paletteLocked) palette.m_Flags &= kImageUnlockMask;
    }
    if (!paletteLocked || palette.m_pPixels == nullptr) {
        if (paletteLocked) ReleaseImage(palette, kImageLockWrite);
        ReleaseImage(image, kImageLockRead);
        rasterizer.SetTexture(nullptr);
        return false;
    }
    rasterizer.SetPalette(&palette);
    if (!(rasterizer.Capabilities & RasterCap::Palette)) {
        ReleaseImage(palette, kImageLockWrite);
        ReleaseImage(image, kImageLockRead);
        rasterizer.SetPalette(nullptr);
        rasterizer.SetTexture(nullptr);
        return false;
    }
    return true;
}

// Sets up the rasterizer for a group, returning 1 when its faces may be drawn now and 2 when they
// must be queued. The 2 comes before any lock or rasterizer call, so such a group needs no
// EndBatch.
uint32_t CMeshDrawer::BeginBatch(CRasterizer* rasterizer, CRenderMaterial* material,
                                 uint32_t /*tag*/, uint32_t textureLevel) {
    if (material == nullptr) {
        rasterizer->SetColor(0xFFFFFFFF);
        SelectMode(*rasterizer, kModeFlat);
        return 1;
    }
    const uint32_t flags = material->flags;
    if ((flags & MaterialFlag::Translucent) &&
        !(flags & (MaterialFlag::Additive | MaterialFlag::Subtractive)))
        return 2;
    // Set before the texture is tried, so the flat fallback already has the material's colour.
    rasterizer->SetColor(PackColor(material->colour));
    if (material->texture == nullptr || material->texture->m_pImage == nullptr ||
        !LockTexture(*rasterizer, *material->texture->m_pImage, textureLevel)) {
        SelectMode(*rasterizer, kModeFlat);
        return 1;
    }
    uint32_t mode;
    // A paletted texture is keyed by palette index 0, any other by the colour 0xFFFFFFFF.
    if (IsPaletted(*material->texture->m_pImage)) {
        mode = kModeTexture8;
        if (flags & MaterialFlag::ColorKey) {
            rasterizer->SetColorKeyIndex(0);
            mode |= kModeOpacity;
        }
    } else {
        mode = kModeTexture16;
        if (flags & MaterialFlag::ColorKey) {
            rasterizer->SetColorKey(0xFFFFFFFF);
            mode |= kModeOpacity;
        }
    }
    // Mode bits add up: a keyed 16-bit texture with depth gives 0x20000A | 0x400000 | 0x6 =
    // 0x60000E.
    if (m_pBatchSettings != nullptr && m_pBatchSettings->depthTest) mode |= kModeDepth;
    // Only translucent groups that also add or subtract get this far.
    if (flags & MaterialFlag::Translucent) {
        const CVector4& t = material->transparency;
        rasterizer->SetTransparency(t.x, t.y, t.z, t.w);
        mode |= kModeVar;
    }
    // One of the three at most: adding comes before subtracting, and Gouraud shading is for groups
    // that do neither.
    if (flags & MaterialFlag::Additive)
        mode |= kModeAdd;
    else if (flags & MaterialFlag::Subtractive)
        mode |= kModeDestSubSrc;
    else if (m_pBatchSettings != nullptr && m_pBatchSettings->gouraud)
        mode |= kModeGouraud;
    SelectMode(*rasterizer, mode);
    return 1;
}

// Undoes the set-up of a batch. It may also follow a flat one, since ReleaseImage unlocks only
// images whose lock bit is set.
void CMeshDrawer::EndBatch(CRasterizer* rasterizer, CRenderMaterial* material, uint32_t /*tag*/) {
    if (material == nullptr || material->texture == nullptr ||
        material->texture->m_pImage == nullptr)
        return;
    CMemoryImage& image = *material->texture->m_pImage;
    ReleaseImage(image, kImageLockRead);
    // The rasterizer must not keep an image whose pixels are no longer locked.
    rasterizer->SetTexture(nullptr);
    if (IsPaletted(image)) {
        ReleaseImage(image.GetPalette(), kImageLockWrite);
        rasterizer->SetPalette(nullptr);
    }
}

// Sets up a run of queued faces. Unlike BeginBatch it does not turn translucent materials away,
// and a textured run is blended by the material's transparency with Gouraud shading.
void CMeshDrawer::BeginDeferredBatch(CRasterizer* rasterizer, CRenderMaterial* material,
                                     uint32_t /*tag*/, uint32_t textureLevel) {
    if (material == nullptr) return;
    if (material->texture == nullptr || material->texture->m_pImage == nullptr ||
        !LockTexture(*rasterizer, *material->texture->m_pImage, textureLevel)) {
        // The material's own colour, as the set-up of groups drawn now gives it.
        rasterizer->SetColor(PackColor(material->colour));
        SelectMode(*rasterizer, kModeFlat);
        return;
    }
    uint32_t mode = kModeTexture16;
    if (IsPaletted(*material->texture->m_pImage)) {
        mode = kModeTexture8;
        if (material->flags & MaterialFlag::ColorKey) {
            rasterizer->SetColorKeyIndex(0);
            mode |= kModeOpacity;
        }
    } else if (material->flags & MaterialFlag::ColorKey) {
        rasterizer->SetColorKey(0xFFFFFFFF);
        mode |= kModeOpacity;
    }
    mode |= kModeVar | kModeGouraud;
    // The same level goes to all four channels, and the trip through a packed colour rounds it to
    // a step a colour byte can hold.
    const float t = material->transparency.w;
    const CVector4 level = UnpackColor(PackColor({t, t, t, t}));
    rasterizer->SetTransparency(level.x, level.y, level.z, level.w);
    if (m_pBatchSettings != nullptr && m_pBatchSettings->depthTest) mode |= kModeDepth;
    SelectMode(*rasterizer, mode);
}

// Lists one material and one lighting record per group, with null for a group that has none, so
// both lists can be indexed by group number. The copies are not cleared here, because faces queued
// by earlier meshes may still point to them.
void CMeshDrawer::BuildMaterialList(const CMesh& mesh, uint32_t /*renderFlags*/) {
    m_MaterialList.clear();
    m_Materials.clear();
    for (uint32_t g = 0; g < mesh.m_GroupCount; ++g) {
        CRenderMaterial* material =
            m_pMaterials != nullptr ? m_pMaterials->GroupMaterial(mesh, g) : nullptr;
        if (material != nullptr && (material->flags & MaterialFlag::CopiedPerDraw)) {
            // A copy keeps the values of this draw for its queued faces even if the original
            // changes before the flush. Its address is stored, so earlier copies must not move
            // when later ones are added.
            m_MaterialCopies.push_back(*material);
            material = &m_MaterialCopies.back();
        }
        m_MaterialList.push_back(material);
        // The lighting stages read the group's lighting record.
        m_Materials.push_back(material != nullptr ? &material->lighting : nullptr);
    }
    m_MaterialList.push_back(nullptr);
}

// Empties the queue for the next pass; faces not yet flushed are lost. m_DeferredOrder still
// points to the old faces until FlushDeferred rebuilds it.
void CMeshDrawer::ClearPass() {
    m_DeferredVertices.clear();
    m_DeferredFaces.clear();
    m_MaterialList.clear();
    m_MaterialCopies.clear();
}

// Draws the queued faces in sorted order but does not remove them, so without ClearPass a second
// call would draw them again.
void CMeshDrawer::FlushDeferred() {
    if (m_DeferredFaces.empty()) return;
    m_DeferredOrder.clear();
    // Pointers into m_DeferredFaces, so nothing may be queued until the loop below is done.
    for (CDeferredFace& face : m_DeferredFaces) m_DeferredOrder.push_back(&face);
    // The depth is a mean of 1/w, so ascending order puts the farthest first: w = 10 gives 0.1 and
    // comes before w = 2 with 0.5. Faces of equal depth keep the order in which they were queued.
    std::stable_sort(
        m_DeferredOrder.begin(), m_DeferredOrder.end(),
        [](const CDeferredFace* a, const CDeferredFace* b) { return a->depth < b->depth; });
    m_DrawTime.start = GetClockTime();
    CRasterizer* rasterizer = m_pRasterizer;
    CRenderMaterial* current = nullptr;
    uint32_t tag = 0;
    for (const CDeferredFace* face : m_DeferredOrder) {
        // Neighbours in the order that share material and tag share one set-up, at the texture
        // level of the first of them.
        if (face->material != current || face->tag != tag) {
            EndBatch(rasterizer, current, tag);
            current = face->material;
            tag = face->tag;
            BeginDeferredBatch(rasterizer, current, tag, face->level);
        }
        // Skips faces clipped away and blob faces marked -1. The sum is widened so that it cannot
        // wrap round and pass.
        if (face->count < 3 || face->first + uint64_t(face->count) > m_DeferredVertices.size())
            continue;
        RasterState.VertexEnd = RasterState.Vertices;
        for (int32_t i = 0; i < face->count; ++i) {
            const CClipVertex& v = m_DeferredVertices[face->first + uint32_t(i)];
            // Only bits 1 and 4, diffuse and stage 0, are read here; the queue's second colours
            // and coordinates are not.
            if (face->attributes & 1)
                rasterizer->SetVertexColor(float(ColorChannel(v.diffuse, 0)) * kByteToUnit,
                                           float(ColorChannel(v.diffuse, 1)) * kByteToUnit,
                                           float(ColorChannel(v.diffuse, 2)) * kByteToUnit);
            if ((face->attributes & 4) &&
                RasterState.VertexEnd - RasterState.Vertices < RasterVertexLimit) {
                RasterState.VertexEnd->U = v.u0;
                RasterState.VertexEnd->V = v.v0;
            }
            rasterizer->PushVertex(v.x, v.y, v.w);
        }
        rasterizer->DrawPolygon();
    }
    // The loop ends a batch only when the next begins, so the last one is ended here.
    EndBatch(rasterizer, current, tag);
    m_DrawTime.total += GetClockTime() - m_DrawTime.start;
}

// Projects one corner and adds it to the newest queued face. A corner beyond the near plane drops
// the whole face instead of being clipped, and the count of -1 makes later corners return at once.
void CMeshDrawer::AddBlobCorner(const CVector3& corner) {
    if (m_DeferredFaces.empty() || m_pBlobCamera == nullptr) return;
    CDeferredFace& face = m_DeferredFaces.back();
    if (face.count == -1) return;
    const CVector3 p = m_BlobTransform.Apply(corner);
    const uint32_t codes = m_pBlobCamera->ClipPoint(p);
    if (codes & CCamera::kClipNear) {
        face.count = -1;
        return;
    }
    const CVector4 s = ProjectPoint(*m_pBlobCamera, p);
    // Only the position changes; the other fields of m_BlobVertex go into each corner as they
    // stand.
    m_BlobVertex.x = s.x;
    m_BlobVertex.y = s.y;
    m_BlobVertex.z = s.z;
    m_BlobVertex.w = s.w;
    m_DeferredVertices.push_back(m_BlobVertex);
    face.flags |= codes;
    // A sum until FinishBlobFace divides it by the corner count.
    face.depth += s.w;
    ++face.count;
}

// Closes the newest face, either removing it or turning its depth sum into the mean used for
// sorting. It must run before another face is queued, as it works on the last one.
void CMeshDrawer::FinishBlobFace() {
    if (m_DeferredFaces.empty()) return;
    CDeferredFace& face = m_DeferredFaces.back();
    if (face.count == -1) {
        // Its corners already queued go with it.
        m_DeferredVertices.resize(face.first);
        // This face is the newest, so cutting the vertices back to its first removes no other
        // face's corners.
        m_DeferredFaces.pop_back();
    } else if (face.count > 0) {
        face.depth /= float(face.count);
    }
}
