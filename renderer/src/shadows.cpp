/*
 * Settles whether an entity stands in light or shade, tints it to match, and draws its shadow as a
 * blob or as a projected silhouette. CollectShadow comes first: it adds a blob to the caller's
 * list or sets up a projected shadow, depending on ShadowMode. DrawBlobShadows later walks that
 * list, and DrawEntityShadows walks the entities whose projected shadow has a footprint and its
 * images, drawing the silhouette before rendering the shadow. The depth and silhouette passes
 * share one position-only mesh routine and the one Rasterizer, so both set target, depth buffer
 * and viewport before they draw.
 */
#include <algorithm>

#include "engine3d/screen_rect.h"
#include "foundation/numeric.h"
#include "gfx2d/primitives.h"
#include "panorama/warp_scene.h"
#include "platform/display.h"
#include "renderer/scene_renderer.h"

namespace {

uint32_t Grey(uint32_t level) {
    // The product copies the low byte into the other three, alpha included: 0x68 becomes
    // 0x68686868. The level must not exceed 255, or its upper bits run into the next byte.
    return level * 0x01010101u;
}

// The blob's grey: its strength times 104 in software, 255 on Direct3D, truncated; anything
// above 255 read as unsigned becomes 255.
uint32_t BlobGrey(float strength) {
    // A strength of 0.5 gives 52 in software and 127 on Direct3D. A strength of -0.5 truncates to
    // a negative number, wraps to a huge unsigned one and so ends as 255, not 0.
    const uint32_t level =
        uint32_t(TruncateToInt32(strength * (SoftwareDisplayFlag ? 104.0f : 255.0f)));
    return Grey(level > 255 ? 255 : level);
}

// Moves red, green and blue by 25 towards black in shade or towards white in light, and sets alpha
// to 255 whatever it was. In shade 0x000AF080 becomes 0xFF00D767: 10 stops at 0, 240 falls to 215
// and 128 to 103.
uint32_t TintStep(uint32_t tint, bool inShade) {
    uint32_t result = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const int32_t channel = int32_t((tint >> shift) & 0xFF);
        const int32_t moved = inShade ? std::max(channel - 25, 0) : std::min(channel + 25, 255);
        result |= uint32_t(moved) << shift;
    }
    return result;
}

} // namespace

// A shadow map decides light or shade if there is one, otherwise the lines to the lamps do. An
// entity that is not tinted, has no position frame or finds neither source stays undecided: its
// tint is left alone and its shadow is not hidden. With shadow false the call can change only the
// tint.
void CSceneRenderer::CollectShadow(CRenderEntity& entity, CCamera& view, int32_t module,
                                   CDecorScene* decor, bool shadow, CObjectList& blobs) {
    if (entity.m_VisibleFaces == 0 || Decor == nullptr) return;
    bool decided = false;
    if (entity.m_Tinted && entity.m_pPositionFrame != nullptr) {
        bool inShade = false;
        if (Decor->HasShadowMap(-1)) {
            inShade = Decor->TestShadowMap(entity.m_pPositionFrame->GetPosition(RootFrame()), -1);
            decided = true;
        } else if (decor != nullptr) {
            // In shade unless a SLIGHT lamp sees the entity; the first clear one decides.
            inShade = true;
            for (CLight* lamp = Decor->FirstSLight(module); lamp != nullptr;
                 lamp = Decor->NextSLight(module))
                if (decor->IsLineClear(lamp->m_Frame, *entity.m_pPositionFrame)) {
                    inShade = false;
                    break;
                }
            decided = true;
        }
        if (decided) {
            // The step starts from the stored tint, so repeated calls fade the entity instead of
            // switching it at once: a channel at 255 needs eleven calls in shade to reach 0.
            entity.m_Tint = TintStep(entity.m_Tint, inShade);
            if (!shadow) return;
            if (entity.m_HasShadow) entity.m_ShadowHidden = inShade;
        }
    }
    if (!decided) {
        if (!shadow || !entity.m_HasShadow) return;
        entity.m_ShadowHidden = false;
    }
    if (!entity.m_HasShadow) return;
    if (ShadowMode == kShadowBlob && entity.m_pPositionFrame != nullptr) {
        // The blob takes copies of the corners, position and colour, so drawing it later does not
        // go back to the entity.
        auto* blob = new CBlobShadow;
        for (int i = 0; i < 4; ++i) blob->m_Corners[i] = entity.m_BlobCorners[i];
        blob->m_Position = entity.m_pPositionFrame->GetPosition(RootFrame());
        blob->m_Colour = BlobGrey(entity.m_ShadowStrength);
        blobs.Insert(blob);
        CFrame place;
        place.SetOrientation(RootFrame(), ShadowCamera.m_Frame.GetOrientation(RootFrame()));
        place.SetPosition(RootFrame(), blob->m_Position);
        place.Translate(RootFrame(), {0.0f, -0.02f, 0.0f});
        CBox box;
        entity.GetBlobBox(box, place);
        const CScreenRect s = ProjectBoxToScreen(view, place, box);
        // Leaving here skips only the screen mask rectangle; the blob is already in the list.
        if (!s.visible) return;
        const CClipRect onScreen = IntersectRects(s.rect, Viewport);
        if (onScreen.nonEmpty) Panorama->m_ScreenMask.AddRect(onScreen.rect);
    } else if (ShadowMode == kShadowProjected) {
        entity.SetupProjectedShadow(ShadowViewCamera, ShadowCamera, Panorama->m_ShadowMask,
                                    &ShadowSurface, &ShadowDepth);
    }
}

void CSceneRenderer::DrawBlobShadows(CCamera& view, CObjectList& blobs) {
    static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Drawer.m_TexGenMode[0] = 0;
    for (CNamedObject* node = blobs.GetHead(); node != nullptr; node = node->GetNext()) {
        const auto& blob = *static_cast<CBlobShadow*>(node);
        CFrame place;
        place.SetPosition(RootFrame(), blob.m_Position);
        place.Translate(RootFrame(), {0.0f, -0.1f, 0.0f});
        Drawer.m_BlobTransform.SetRelative(view.m_Frame, place, CTransform::kAll);
        Drawer.m_pBlobCamera = &view;
        Rasterizer.Begin();
        Drawer.ClearPass();
        // BlobMaterial is shared and the queued face only points to it, so the blob must be
        // flushed before the next turn writes another transparency. One flush after the loop would
        // draw the blobs with the last one's value.
        BlobMaterial.transparency = UnpackColor(blob.m_Colour);
        Drawer.m_pBlobMaterial = &BlobMaterial;
        CDeferredFace face;
        face.attributes = 15;
        face.material = &BlobMaterial;
        // Read before the corners are added, so it is the index of the next vertex to be stored.
        face.first = uint32_t(Drawer.m_DeferredVertices.size());
        Drawer.m_DeferredFaces.push_back(face);
        Drawer.m_TextureLevel = 0;
        for (int i = 0; i < 4; ++i) {
            Drawer.m_BlobVertex.diffuse = 0x0FFFFFFF;
            Drawer.m_BlobVertex.u0 = kCornerUv[i][0];
            Drawer.m_BlobVertex.v0 = kCornerUv[i][1];
            Drawer.AddBlobCorner(blob.m_Corners[i]);
        }
        Drawer.FinishBlobFace();
        Drawer.FlushDeferred();
        Rasterizer.End();
    }
}

namespace {

// Position-only drawing of every mesh of an entity through a pipeline, for a depth-only routine.
void DrawEntityShape(CRenderEntity& entity, CGeomPipeline& pipeline, CRasterizer& rasterizer,
                     CCamera& camera) {
    // Bits 2 and 4 of the camera kind move up to 0x200 and 0x400, and go to both the pipeline and
    // the shape drawing.
    const uint32_t projection = uint32_t(camera.Kind() & 6) << 8;
    for (const CRenderNode& node : entity.m_Nodes) {
        if (node.mesh == nullptr) continue;
        CMesh& mesh = *node.mesh;
        // A skinned mesh is placed by the entity's skeleton, so its node needs no frame. A rigid
        // mesh without one is passed over, as the clip result tested below would still be that of
        // an earlier mesh.
        if (entity.m_pModel->m_Skinned) {
            uint32_t flags = projection | 0x7300000;
            pipeline.ProcessSkinnedMesh(camera, entity.m_Skeleton, mesh, flags);
        } else if (node.frame != nullptr) {
            uint32_t flags = projection | 0x6300000 | ((mesh.m_Flags & 0x10) ? 0x1080000 : 0);
            pipeline.ProcessMesh(camera, *node.frame, mesh, flags);
        } else {
            continue;
        }
        if ((pipeline.m_ClipIntersection & 0x3F) == 0)
            DrawMeshShape(pipeline, rasterizer, camera, mesh, projection);
    }
}

} // namespace

void CSceneRenderer::DrawEntityDepth(CRenderEntity& entity) {
    if (entity.m_pModel == nullptr || ShadowDepth.m_Width == 0) return;
    Rasterizer.SetTarget(nullptr);
    Rasterizer.SetDepthBuffer(&ShadowDepth);
    Rasterizer.SetViewport(ShadowDepth.Bounds());
    Rasterizer.Select(6);
    CImageLock lock(ShadowDepth, kImageLockWrite);
    Rasterizer.Begin();
    DrawEntityShape(entity, ShadowDrawer, Rasterizer, ShadowViewCamera);
    Rasterizer.End();
}

void CSceneRenderer::DrawSilhouette(CRenderEntity& entity) {
    CProjShadow* shadow = entity.m_pProjShadow;
    if (shadow == nullptr || entity.m_pModel == nullptr || shadow->m_pProjector == nullptr) return;
    // The projector is the camera of the draw below, so it has to be fitted first.
    shadow->FitProjector();
    ClearImage(shadow->m_ShadowImage, 0);
    Rasterizer.SetTarget(nullptr);
    Rasterizer.SetDepthBuffer(&shadow->m_ShadowImage);
    Rasterizer.SetViewport(shadow->m_ImageRect);
    Rasterizer.Select(0x806);
    CImageLock lock(shadow->m_ShadowImage, kImageLockWrite);
    Rasterizer.Begin();
    DrawEntityShape(entity, ShadowDrawer, Rasterizer, *shadow->m_pProjector);
    Rasterizer.End();
}

void CSceneRenderer::DrawEntityShadows(int32_t module) {
    const CVector3 saved = ShadowCamera.m_Frame.GetPosition(RootFrame());
    for (CRenderEntity* entity = Objects->FirstEntity(module, true, true, false); entity != nullptr;
         entity = Objects->NextEntity(-1, true, true, false)) {
        CProjShadow* shadow = entity->m_pProjShadow;
        if (entity->m_VisibleFaces == 0 || !entity->m_HasShadow || shadow == nullptr ||
            shadow->m_Footprint.empty() || shadow->m_pTargetImage == nullptr ||
            shadow->m_pDepthImage == nullptr)
            continue;
        DrawSilhouette(*entity);
        // A weaker shadow gets a lighter grey: strength 0.25 gives 191, full strength gives 0 and
        // is raised to 151. Strengths above about 0.41 therefore look alike, and the upper limit
        // catches negative ones.
        int32_t grey = TruncateToInt32((1.0f - entity->m_ShadowStrength) * 255.0f);
        if (grey < 151) grey = 151;
        shadow->m_Colour = Grey(uint32_t(std::min(grey, 255)));
        {
            CImageLock target(*shadow->m_pTargetImage, kImageLockWrite);
            CImageLock depth(*shadow->m_pDepthImage, kImageLockWrite);
            CImageLock silhouette(shadow->m_ShadowImage, kImageLockWrite);
            shadow->Render();
        }
        // Put back after each shadow drawn, so that a camera moved for one entity does not shift
        // the next.
        ShadowCamera.m_Frame.SetPosition(RootFrame(), saved);
    }
}
