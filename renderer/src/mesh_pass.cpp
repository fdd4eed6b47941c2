/*
 * Draws a pass of meshes: the entities of a module with their shadows, then the effect instances.
 * DrawMeshes readies lights, rasterizer and occlusion, DrawEntity and DrawInstance choose material
 * and texture transform for a mesh, and RunSkinned or RunRigid takes it through clipping, texture
 * coordinates, colouring and dispatch. The drawer handed down decides the back end: Direct3DDrawer
 * means Direct3D, another one software. Entities with no bit in m_VisibleFaces are left out, so
 * visibility has to be collected before the pass.
 */
#include "foundation/task.h"
#include "gfx2d/primitives.h"
#include "panorama/warp_scene.h"
#include "renderer/face_occlusion.h"
#include "renderer/scene_renderer.h"

namespace {

// The face loops of the drawer's back end.
void Dispatch(CMeshDrawer& drawer, CCamera& camera, const CMesh& mesh, uint32_t flags,
              bool direct3D) {
    if (direct3D)
        drawer.DispatchDirect3D(camera, mesh, flags);
    else
        drawer.Dispatch(camera, mesh, flags);
}

// The node on the position frame is left undrawn only when the model asks for it; other models
// draw that node like the rest.
bool IsHiddenNode(const CRenderEntity& entity, const CRenderNode& node) {
    return entity.m_pModel->m_HidePositionNode && node.frame == entity.m_pPositionFrame;
}

} // namespace

void CSceneRenderer::SetupLights(int32_t module) {
    AddModuleLights(Drawer, module);
}

// The old lights go first, even without decor, so a module never inherits the lamps of the one
// drawn before. The walk keeps its place inside Decor, as NextLamp is given only the module.
void CSceneRenderer::AddModuleLights(CMeshDrawer& drawer, int32_t module) {
    drawer.ClearLights();
    if (Decor == nullptr) return;
    if (CLight* ambient = Decor->GetAmbientLamp(-1)) drawer.AddLight(ambient);
    for (CLight* lamp = Decor->FirstLamp(module); lamp != nullptr; lamp = Decor->NextLamp(module))
        drawer.AddLight(lamp);
}

// The first of the six faces that maps onto the view supplies the pyramid. With no panorama, or no
// face that maps, the null pair turns the test off.
void CSceneRenderer::SetViewOcclusion(CMeshDrawer& drawer, CCamera& view) {
    // A view turned or framed otherwise than a face maps onto the face by a perspective, not a
    // scale, and its meshes go without the test; the collection pass has tested each object
    // through the face cameras all the same.
    for (int face = 0; face < 6 && Panorama != nullptr; ++face) {
        CDepthPyramid pyramid;
        if (MapFacePyramid(view, Panorama->m_FaceCameras.GetFaceCamera(face),
                           Panorama->m_FaceDepths[face], pyramid)) {
            drawer.SetOcclusion(&view, &pyramid);
            return;
        }
    }
    drawer.SetOcclusion(nullptr, nullptr);
}

// Opens a rasterizer pass. DrawMeshes calls it a second time after projected shadows, because that
// step closes the first pass.
void CSceneRenderer::BeginMeshDrawing(CImage* target, CImage* depth) {
    Rasterizer.SetTarget(target);
    Rasterizer.SetDepthBuffer(depth);
    Rasterizer.SetViewport(Viewport);
    CMeshDrawer::StartSharedVertices();
    Rasterizer.Begin();
    Drawer.ClearPass();
}

void CSceneRenderer::DrawMeshes(CCamera& view, CImage* target, CImage* depth, int32_t module,
                                bool shadow, CObjectList& blobs) {
    // A missing image or object list ends the pass before anything is locked or changed.
    if (target == nullptr || depth == nullptr || Objects == nullptr) return;
    CImageLock targetLock(*target, 0x30000000);
    CImageLock depthLock(*depth, 0x30000000);
    CDecorScene* decorScene = Decor != nullptr ? Decor->GetDecorMesh(module) : nullptr;
    SetupLights(module);
    // Bound here for the blob shadows, which are drawn before BeginMeshDrawing binds the same
    // images for the meshes.
    Rasterizer.SetTarget(target);
    Rasterizer.SetDepthBuffer(depth);
    Rasterizer.SetViewport(Viewport);
    // Blobs are laid down without a depth test and before the meshes, so the meshes draw over
    // them. DrawEntity and DrawInstance set the test again for their own object.
    BatchSettings.depthTest = 0;
    if (shadow && ShadowMode == kShadowBlob) DrawBlobShadows(view, blobs);
    BeginMeshDrawing(target, depth);
    SetViewOcclusion(Drawer, view);
    // Texture mode 0 and a false transformSet go together: the flag tells DrawEntity whether an
    // earlier entity left mode 2 behind.
    Drawer.m_TexGenMode[0] = 0;
    bool transformSet = false, lampAdded = false;
    for (CRenderEntity* entity = Objects->FirstEntity(module, true, true, false); entity != nullptr;
         entity = Objects->NextEntity(-1, true, true, false))
        if (entity->m_VisibleFaces != 0 && entity->m_pModel != nullptr)
            DrawEntity(Drawer, *entity, view, module, decorScene, lampAdded, transformSet);
    if (shadow && ShadowMode == kShadowProjected) {
        // The entities' translucent faces go before their shadows darken the scene.
        Drawer.FlushDeferred();
        // The mesh pass is closed before the shadow steps and opened again after them, so the
        // batches on either side stay apart.
        Rasterizer.End();
        for (CRenderEntity* entity = Objects->FirstEntity(module, true, true, false);
             entity != nullptr; entity = Objects->NextEntity(-1, true, true, false)) {
            if (entity->m_VisibleFaces == 0 || entity->m_pModel == nullptr) continue;
            // The visible flags read here were set by DrawEntity in the loop above, so this walk
            // has to come second.
            for (const CRenderNode& node : entity->m_Nodes)
                if (node.mesh != nullptr && node.visible && !IsHiddenNode(*entity, node))
                    DrawEntityDepth(*entity);
        }
        DrawEntityShadows(module);
        // The mask was cleared and refilled while the entities were collected. Its rows and row
        // range tell DarkenByMask which cells of the shadow surface to work on.
        const CDirtyMask& mask = Panorama->m_ShadowMask;
        CDirtyCells cells;
        cells.rows = mask.m_Rows.data();
        cells.rowCount = uint32_t(mask.m_Rows.size());
        cells.minRow = mask.m_MinRow;
        cells.maxRow = mask.m_MaxRow;
        cells.cellWidth = mask.m_CellWidth;
        DarkenByMask(*target, ShadowSurface, cells);
        // Back to white, the value InitShadows starts from, so this frame's shadows do not show up
        // in the next.
        ClearImage(ShadowSurface, 0xFFFFFFFF);
        // Effects are drawn in this new pass, after the darkening, so entity shadows do not darken
        // them.
        BeginMeshDrawing(target, depth);
    }
    for (CRenderEntity* fx = Objects->FirstFXInstance(module); fx != nullptr;
         fx = Objects->NextFXInstance(-1))
        if (fx->m_VisibleFaces != 0 && fx->m_pModel != nullptr) DrawInstance(Drawer, *fx, view);
    Drawer.FlushDeferred();
    Rasterizer.End();
    // The occlusion belongs to this view only; left set, it would be applied to meshes drawn later
    // through another camera.
    Drawer.SetOcclusion(nullptr, nullptr);
}

// Sets the visible flag of each node that has a mesh; clip code 0x40 means wholly out of view. A
// skinned object is tested once per mesh with its whole box, so all its meshes share one answer. A
// rigid mesh is tested with its own bounds, and one without a frame gets 0x40 and is hidden.
void CSceneRenderer::MarkMeshVisibility(CRenderEntity& object, CCamera& view) {
    for (CRenderNode& node : object.m_Nodes) {
        if (node.mesh == nullptr) continue;
        uint32_t codes;
        if (object.m_pModel->m_Skinned)
            codes =
                view.ClipBox(object.m_pModelFrame != nullptr ? *object.m_pModelFrame : RootFrame(),
                             object.GetWorldBox());
        else
            codes = node.frame != nullptr ? view.ClipBox(*node.frame, node.mesh->m_Bounds) : 0x40;
        node.visible = !(codes & 0x40);
    }
}

void CSceneRenderer::DrawEntity(CMeshDrawer& drawer, CRenderEntity& entity, CCamera& view,
                                int32_t module, CDecorScene* decor, bool& lampAdded,
                                bool& transformSet) {
    const bool direct3D = &drawer == &Direct3DDrawer;
    MarkMeshVisibility(entity, view);
    // An entity with a material state brings its own texture scale and offset. The next entity
    // without one has to switch the mode back, or it would be drawn with the transform of its
    // predecessor.
    if (entity.m_MaterialStateIndex >= 0) {
        drawer.m_TexGenMode[0] = 2;
        drawer.m_UvScale[0] = entity.m_TexScale;
        drawer.m_UvOffset[0] = entity.m_TexOffsets.empty() ? CDbUv{} : entity.m_TexOffsets[0];
        transformSet = true;
    } else if (transformSet) {
        drawer.m_TexGenMode[0] = 0;
        transformSet = false;
    }
    if (direct3D) {
        Direct3DBatchSettings.m_Depth = entity.m_DepthTest != 0;
    } else {
        BatchSettings.depthTest = entity.m_DepthTest;
        entity.SelectTextureLevel(view);
    }
    CRenderModel& model = *entity.m_pModel;
    // Counts the nodes that have a mesh, drawn or not, because material states and fades are
    // stored by that number. For a mesh, an empty node, a hidden mesh and a mesh, the numbers are
    // 0, none, 1 and 2.
    int32_t index = 0;
    for (CRenderNode& node : entity.m_Nodes) {
        if (node.mesh == nullptr) continue;
        if (!node.visible || IsHiddenNode(entity, node)) {
            ++index;
            continue;
        }
        if (Decor != nullptr && (Decor->HasShadowMap(-1) || decor != nullptr)) {
            // Software registers the first SLIGHT lamp met in the pass, Direct3D every one of them,
            // both once per pass.
            const CVector4 tint = UnpackColor(entity.m_Tint);
            // Taken before the loop, as lampAdded turns true with the first lamp. With three lamps
            // Direct3D still adds all three, software only one.
            const bool adding = !lampAdded;
            for (CLight* lamp = Decor->FirstSLight(module); lamp != nullptr;
                 lamp = Decor->NextSLight(module)) {
                // Every lamp takes the tint of the entity about to be drawn, also when it was
                // registered earlier, so the colour has to be renewed before each mesh.
                lamp->m_ColourB = {tint.x, tint.y, tint.z, tint.w};
                if (adding && (direct3D || !lampAdded)) {
                    drawer.AddLight(lamp);
                    lampAdded = true;
                }
            }
        }
        // Fades are written into the model, not the entity. Without the restore, an entity
        // pointing at the same model would show the fade of the one drawn before it.
        if (entity.m_MaterialStateIndex >= 0)
            entity.ApplyMeshMaterial(index);
        else
            model.RestoreMeshFade(index);
        ++index;
        // Texture levels are a software matter: Direct3D gets level 0 and the other set of base
        // flags.
        const bool levels = model.m_TextureLevels && !direct3D;
        const uint32_t level = levels ? entity.m_TextureLevel : 0;
        if (model.m_Skinned)
            RunSkinned(drawer, entity, *node.mesh, view, level, levels ? 0x17000 : 0x77000);
        else if (node.frame != nullptr)
            RunRigid(drawer, *node.mesh, *node.frame, view, level, levels ? 0x7000 : 0x67000);
    }
}

// Unlike DrawEntity, this uses texture mode 2 for every instance and gives each mesh its own
// offset. A mesh beyond the end of m_TexOffsets gets a default offset.
void CSceneRenderer::DrawInstance(CMeshDrawer& drawer, CRenderEntity& instance, CCamera& view) {
    const bool direct3D = &drawer == &Direct3DDrawer;
    MarkMeshVisibility(instance, view);
    const auto offset = [&](size_t i) {
        return i < instance.m_TexOffsets.size() ? instance.m_TexOffsets[i] : CDbUv{};
    };
    drawer.m_TexGenMode[0] = 2;
    drawer.m_UvScale[0] = instance.m_TexScale;
    drawer.m_UvOffset[0] = offset(0);
    if (direct3D)
        Direct3DBatchSettings.m_Depth = instance.m_DepthTest != 0;
    else
        BatchSettings.depthTest = instance.m_DepthTest;
    CRenderModel& model = *instance.m_pModel;
    if (instance.m_MaterialStateIndex >= 0)
        instance.ApplyAllMeshMaterials();
    else
        model.RestoreAllMeshFades();
    int32_t index = 0;
    for (CRenderNode& node : instance.m_Nodes) {
        if (node.mesh == nullptr) continue;
        if (!node.visible || IsHiddenNode(instance, node)) {
            ++index;
            continue;
        }
        if (instance.m_MaterialStateIndex >= 0)
            instance.ApplyMeshMaterial(index);
        else
            model.RestoreMeshFade(index);
        ++index;
        drawer.m_TexGenMode[0] = 2;
        drawer.m_UvScale[0] = instance.m_TexScale;
        // The index has already moved on to the next mesh, hence the minus one.
        drawer.m_UvOffset[0] = offset(size_t(index - 1));
        if (model.m_Skinned)
            RunSkinned(drawer, instance, *node.mesh, view, 0, 0x77000);
        else if (node.frame != nullptr && direct3D)
            RunRigid(drawer, *node.mesh, *node.frame, view, 0, 0x67000);
        else if (node.frame != nullptr)
            drawer.DrawMesh(view, *node.frame, *node.mesh, 0x6700000, 0);
    }
}

void CSceneRenderer::RunSkinned(CMeshDrawer& drawer, CRenderEntity& entity, CMesh& mesh,
                                CCamera& camera, uint32_t level, uint32_t base) {
    drawer.m_TextureLevel = level;
    // Bits 2 and 4 of the camera kind become projection flags 0x200 and 0x400. Kind 2 with base
    // 0x77000 gives 0x7700200.
    uint32_t mode = (uint32_t(camera.Kind() & 6) | base) << 8;
    // NoLighting works as a mask of the bits to keep, so with no lights the lighting steps below
    // are passed over.
    if (drawer.m_Lights.empty()) mode &= RenderFlag::NoLighting;
    uint32_t pipelineFlags = mode;
    drawer.FillDepthPyramid(camera);
    drawer.ProcessSkinnedMesh(camera, entity.m_Skeleton, mesh, pipelineFlags);
    // A bit left among the low six skips colouring and drawing, but ResetDrawState still runs, so
    // the next mesh starts from a reset drawer.
    if ((drawer.m_ClipIntersection & 0x3F) == 0) {
        drawer.BuildMaterialList(mesh, mode);
        mode |= drawer.GenerateTexCoords(camera, RootFrame(), mesh, mode);
        // Only meshes with flag 0x20 get lighting, stored colours and fog; the others go straight
        // to dispatch.
        if (mesh.m_Flags & 0x20) {
            // Lighting and fog need one frame for the whole mesh: the first bone's, or the root
            // frame if the skeleton is empty or that bone has none.
            CFrame& reference = !entity.m_Skeleton.empty() && entity.m_Skeleton[0].frame != nullptr
                                    ? *entity.m_Skeleton[0].frame
                                    : RootFrame();
            if (mode & RenderFlag::Lighting) {
                drawer.m_LightingTime.start = GetClockTime();
                drawer.PrepareLights(camera, reference, mesh, mode);
                if (mode & RenderFlag::Specular) {
                    // The second colour array is attached before LightDiffuse runs, and the flag
                    // tells the later steps that it is in use.
                    drawer.m_pSecondColours = drawer.m_SecondArray.data();
                    mode |= RenderFlag::Second;
                }
                drawer.m_pDiffuseColours = drawer.LightDiffuse(camera, reference, mesh, mode);
                mode |= RenderFlag::Diffuse;
                drawer.m_LightingTime.total += GetClockTime() - drawer.m_LightingTime.start;
            } else if (drawer.m_pDiffuseColours != nullptr) {
                // Without lighting, colours already attached to the drawer come first, and the
                // stored array is only the fallback.
                mode |= RenderFlag::Diffuse;
            } else if (mode & RenderFlag::StoredColours) {
                drawer.m_pDiffuseColours = drawer.m_DiffuseArray.data();
                mode |= RenderFlag::Diffuse;
            }
            mode |= drawer.ComputeVertexFog(camera, reference, mesh, mode);
        }
        Dispatch(drawer, camera, mesh, mode, &drawer == &Direct3DDrawer);
    }
    drawer.ResetDrawState();
}

void CSceneRenderer::RunRigid(CMeshDrawer& drawer, CMesh& mesh, CFrame& frame, CCamera& camera,
                              uint32_t level, uint32_t base) {
    drawer.m_TextureLevel = level;
    // Mesh flag 0x10 selects the alternative vertex layout; it has to be in the mode before
    // ProcessMesh gets its copy.
    uint32_t mode = ((uint32_t(camera.Kind() & 6) | base) << 8) |
                    ((mesh.m_Flags & 0x10) ? RenderFlag::AltLayout : 0);
    if (drawer.m_Lights.empty()) mode &= RenderFlag::NoLighting;
    uint32_t pipelineFlags = mode;
    drawer.FillDepthPyramid(camera);
    drawer.ProcessMesh(camera, frame, mesh, pipelineFlags);
    if ((drawer.m_ClipIntersection & 0x3F) == 0) {
        drawer.BuildMaterialList(mesh, mode);
        mode |= drawer.GenerateTexCoords(camera, frame, mesh, mode);
    }
    if ((drawer.m_ClipIntersection & 0x3F) == 0) {
        // ColourPasses returns the complete mode, so its result replaces the old one, where the
        // bits of GenerateTexCoords are merged in.
        mode = drawer.ColourPasses(camera, frame, mesh, mode);
        Dispatch(drawer, camera, mesh, mode, &drawer == &Direct3DDrawer);
    }
    drawer.ResetDrawState();
}
