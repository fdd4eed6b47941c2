/*
 * Shows a panorama as the inside of a textured cube around the eye, in colour through the software
 * renderer or Direct3D, and in depth through the software renderer. SetWarp loads a panorama by
 * way of the staging images and moves the cameras to its viewpoint. CopyFaces later moves staging
 * to the display images, which are what the drawing calls read; m_FacesChanged records that this
 * copy is due. For each draw the cube rotates its eight corners into view space, clips each face
 * against the near plane and hands the resulting polygon to the renderer or to a vertex batch.
 */
#include "panorama/warp_scene.h"

#include <cmath>

#include "foundation/errors.h"
#include "foundation/numeric.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "platform/display.h"

namespace {

// The cube's faces lie 10 units from the eye, well beyond this plane. The 0.5 used for clipped
// vertices is 1 / kNear, so the two must change together.
constexpr float kNear = 2.0f;
// RotateCorners sets kBehind, and BuildFace adds kProjected once a corner's screen position is
// stored.
constexpr uint32_t kBehind = 0x10;
constexpr uint32_t kProjected = 0x80;

constexpr float kCornerSigns[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                      {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
// Four corner indices per face, in order around it. Each corner belongs to three faces, which is
// why projected corners are worth keeping.
constexpr uint16_t kFaceCorners[24] = {0, 1, 2, 3, 7, 6, 5, 4, 3, 2, 6, 7,
                                       4, 5, 1, 0, 3, 7, 4, 0, 6, 2, 1, 5};
// Per face, whether its corners take (g, h), (h, h), (h, g), (g, g) or the mirrored order.
constexpr bool kMirrored[6] = {false, true, false, false, true, true};

// Holds a lock on an image for a scope when no lock-state bit marked it before.
class CScopedLock {
public:
    CScopedLock(CImage* image, uint32_t bits) : m_Image(image) {
        // An image that is already locked is left alone here and in the destructor, so a caller's
        // longer lock, such as LockFaces, survives the draw. m_Locked stays false too when LockAs
        // fails.
        if (m_Image == nullptr || m_Image->IsLocked()) return;
        m_Locked = m_Image->LockAs(bits, 0);
    }
    ~CScopedLock() {
        if (!m_Locked) return;
        m_Image->m_Flags &= kImageUnlockMask;
        m_Image->Unlock();
    }
    // A copy would unlock the same image a second time.
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CImage* m_Image;
    bool m_Locked = false;
};

} // namespace

CWarpCube::CWarpCube(uint32_t faceSize) {
    for (int i = 0; i < 8; ++i)
        m_Corners[i] = {10.0f * kCornerSigns[i][0], 10.0f * kCornerSigns[i][1],
                        10.0f * kCornerSigns[i][2]};
    // Insets the texture coordinates by one texel on every side. With faceSize 512, g is 1/512 and
    // h is 511/512, so the corners fall on texels 1 and 511 instead of on the image border.
    const float g = 1.0f / float(faceSize), h = 1.0f - g;
    const float plain[4][2] = {{g, h}, {h, h}, {h, g}, {g, g}};
    const float mirrored[4][2] = {{h, g}, {g, g}, {g, h}, {h, h}};
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k) {
            const float* uv = kMirrored[face] ? mirrored[k] : plain[k];
            m_TexCoords[face * 4 + k][0] = uv[0];
            m_TexCoords[face * 4 + k][1] = uv[1];
            m_FaceCorners[face * 4 + k] = kFaceCorners[face * 4 + k];
        }
    for (auto& flag : m_CornerFlags) flag = 0;
}

// Must run before BuildFace whenever the camera has turned. Writing the flags afresh also drops
// kProjected, so no screen position from an earlier view is reused. The camera's position plays no
// part: the cube is always centred on the eye.
void CWarpCube::RotateCorners(CCamera& camera) {
    const CQuat orientation = camera.m_Frame.GetOrientation(RootFrame());
    for (int i = 0; i < 8; ++i) {
        m_ViewCorners[i] = orientation.InvRotate(m_Corners[i]);
        // A corner at exactly z = 2 counts as in front, so each corner that gets projected has z
        // of at least 2 and 1 / z is never a division by zero.
        m_CornerFlags[i] = m_ViewCorners[i].z < kNear ? kBehind : 0;
    }
}

// Writes the visible part of a face to polygon and returns its vertex count, or 0 when nothing
// lies in front. Only the near plane is clipped here; the screen edges are left to the drawing
// side. Cutting a quad with one plane yields at most 5 vertices, so polygon needs room for that
// many.
int CWarpCube::BuildFace(int face, CCamera& camera, CFaceVertex* polygon) {
    const uint16_t* corners = &m_FaceCorners[face * 4];
    uint32_t all = 0x3F;
    // The AND keeps a bit only if all four corners have it, so the face is dropped just when it
    // lies wholly behind the near plane. The mask 0x3F leaves out kProjected, which four visible
    // corners may share.
    for (int k = 0; k < 4; ++k) all &= m_CornerFlags[corners[k]];
    if ((all & 0x3F) != 0) return 0;

    int count = 0;
    auto emit = [&](float x, float y, float w, float u, float v) {
        polygon[count++] = {x, y, w, u, v};
    };
    auto project = [&](int c) {
        // The result is kept until the next RotateCorners, so faces that share a corner also get
        // exactly the same screen position for it.
        if ((m_CornerFlags[c] & kProjected) != 0) return;
        const CVector3& p = m_ViewCorners[c];
        const float w = 1.0f / p.z;
        m_Projected[c] = {camera.m_FocalX * p.x * w + camera.m_CentreX,
                          camera.m_CentreY + w * (p.y * camera.m_FocalY), w};
        m_CornerFlags[c] |= kProjected;
    };
    auto corner = [&](int k) {
        const int c = corners[k];
        project(c);
        emit(m_Projected[c].x, m_Projected[c].y, m_Projected[c].w, m_TexCoords[face * 4 + k][0],
             m_TexCoords[face * 4 + k][1]);
    };
    bool clipped = false;
    for (int k = 0; k < 4; ++k) clipped |= (m_CornerFlags[corners[k]] & kBehind) != 0;
    if (!clipped) {
        for (int k = 0; k < 4; ++k) corner(k);
        return count;
    }
    // Takes the corner in front first and the one behind second, whichever way the outline runs.
    // Two faces sharing an edge then compute the same point bit for bit, which leaves no gap
    // between them.
    auto crossing = [&](int kf, int kb) {
        const CVector3& f = m_ViewCorners[corners[kf]];
        const CVector3& b = m_ViewCorners[corners[kb]];
        // One end has z of at least 2 and the other less, so the divisor is never zero. From f.z =
        // 6 to b.z = -2, t is (2 - 6) / (-2 - 6) = 0.5.
        const float t = (kNear - f.z) / (b.z - f.z);
        const float* tf = m_TexCoords[face * 4 + kf];
        const float* tb = m_TexCoords[face * 4 + kb];
        emit((f.x + t * (b.x - f.x)) * camera.m_FocalX * 0.5f + camera.m_CentreX,
             camera.m_FocalY * (f.y + t * (b.y - f.y)) * 0.5f + camera.m_CentreY, 0.5f,
             tf[0] + t * (tb[0] - tf[0]), tf[1] + t * (tb[1] - tf[1]));
    };
    // Walks the outline and adds a crossing wherever the edge from the previous corner passes the
    // plane, before the corner itself so that the order is kept. With only corner 0 behind, the
    // output is crossing 3-0, crossing 1-0, then corners 1, 2 and 3: five vertices.
    for (int k = 0; k < 4; ++k) {
        const int previous = (k + 3) % 4;
        const bool currentBehind = (m_CornerFlags[corners[k]] & kBehind) != 0;
        const bool previousBehind = (m_CornerFlags[corners[previous]] & kBehind) != 0;
        if (currentBehind) {
            if (!previousBehind) crossing(previous, k);
        } else {
            if (previousBehind) crossing(k, previous);
            corner(k);
        }
    }
    return count;
}

// Replaces the global vertex list with this face. On false the list still holds the face queued
// before, so the caller must skip DrawPolygon or that one would be drawn again.
bool CWarpCube::QueueFace(int face, CCamera& camera) {
    CFaceVertex polygon[kMaxFaceVertices];
    const int count = BuildFace(face, camera, polygon);
    if (count == 0) return false;
    CRasterState& st = RasterState;
    st.VertexEnd = st.Vertices;
    for (int i = 0; i < count; ++i) {
        CRasterVertex& vertex = *st.VertexEnd++;
        vertex = {};
        vertex.X = polygon[i].x, vertex.Y = polygon[i].y, vertex.Q = polygon[i].w;
        vertex.U = polygon[i].u, vertex.V = polygon[i].v;
    }
    return true;
}

void CWarpCube::DrawColour(CWarpRenderer& renderer, CCamera& camera, CImage* const* faces) {
    RotateCorners(camera);
    const uint32_t mode = renderer.m_FilterFlag ? 0x8022000A : 0x8020000A;
    for (int face = 0; face < 6; ++face) {
        // The lock comes before SetTexture because that call copies the pixel pointer. It ends
        // with each pass of the loop, including one left by continue.
        CScopedLock lock(faces[face], kImageLockWrite);
        renderer.SetTexture(faces[face]);
        // Clears the depth texture bits that a depth pass may have left, since Select demands an
        // exact set of attachments.
        renderer.SetDepthTexture(nullptr);
        renderer.Select(mode);
        if (!QueueFace(face, camera)) continue;
        renderer.DrawPolygon();
    }
}

// Redraws the faces' stored depth as seen by this camera. For each face it publishes a plane,
// linear in the texture coordinates, that converts from the face camera's depth axis to the
// view's. Only rotation is considered, so the camera must stand where the face cameras stand, as
// SetWarp arranges.
void CWarpCube::DrawDepth(CWarpRenderer& renderer, CCamera& camera, CImage* const* depths,
                          CWarpCameras& faceCameras) {
    RotateCorners(camera);
    const uint32_t mode = renderer.m_FilterFlag ? 0x8022000A : 0x8020000A;
    const CQuat view = camera.m_Frame.GetOrientation(RootFrame());
    for (int face = 0; face < 6; ++face) {
        CScopedLock lock(depths[face], kImageLockWrite);
        // The colour texture must go for the capability word to equal the depth pass.
        renderer.SetTexture(nullptr);
        renderer.SetDepthTexture(depths[face]);
        renderer.Select(mode);
        CCamera& f = faceCameras.GetFaceCamera(face);
        // The face-to-view rotation's third row: the view depth of a face-space direction.
        const CQuat rotation = view.ConjugateMul(f.m_Frame.GetOrientation(RootFrame()));
        const float r0 = rotation.Rotate(CVector3(1, 0, 0)).z;
        const float r1 = rotation.Rotate(CVector3(0, 1, 0)).z;
        const float r2 = rotation.Rotate(CVector3(0, 0, 1)).z;
        // Coordinates reach the span multiplied by 2^m_TextureShift, so the slopes are divided by
        // it. This must follow SetDepthTexture, which sets the shift. One shift serves both axes,
        // which suits the scene's 512 by 512 faces.
        const float shift = std::ldexp(1.0f, -renderer.m_TextureShift);
        const float unit = 1.0f / 65536.0f;
        // Texel (x, y) looks along ((x - CentreX) * InvFocalX, (y - CentreY) * InvFocalY, 1) in
        // face space. The dot product with (r0, r1, r2) is its view depth; d0 gathers the constant
        // terms, and du and dv hold the parts that grow with x and y.
        const float d0 =
            (r2 - (f.m_CentreY * f.m_InvFocalY * r1 + f.m_CentreX * f.m_InvFocalX * r0)) * unit;
        const float du = shift * f.m_InvFocalX * r0 * unit;
        const float dv = shift * f.m_InvFocalY * r1 * unit;
        CWarpState& w = WarpState;
        w.DepthPlane[0] = du, w.DepthPlane[1] = dv, w.DepthPlane[2] = d0;
        // The 16-bit plane is the same plane times -1 / (2 * DepthB): with DepthB = -4 each
        // coefficient is multiplied by 0.125. DepthB must not be zero.
        const float k = -1.0f / camera.m_DepthB;
        w.DepthPlane16[0] = k * du * 0.5f, w.DepthPlane16[1] = k * dv * 0.5f;
        w.DepthPlane16[2] = k * d0 * 0.5f;
        // DepthA in 16.16 fixed point, so 1.0 becomes 65536.
        w.DepthBase16 = TruncateToInt32(double(camera.m_DepthA) * 65536.0);
        if (!QueueFace(face, camera)) continue;
        renderer.DrawPolygon();
    }
}

void CWarpCube::DrawDirect3D(CWarpVertexBatch& batch, IDirect3DDevice3& device, CCamera& camera,
                             IDirect3DTexture2* const* textures) {
    RotateCorners(camera);
    for (int face = 0; face < 6; ++face) {
        device.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        // The depth states are saved and restored around every face, so the caller's settings
        // survive. The alpha states, the colour operation and the texture are not restored.
        device.GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &batch.m_SavedZWrite);
        device.GetRenderState(D3DRENDERSTATE_ZENABLE, &batch.m_SavedZEnable);
        device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        device.SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device.SetTexture(0, textures[face]);
        CFaceVertex polygon[kMaxFaceVertices];
        const int count = BuildFace(face, camera, polygon);
        batch.BeginPolygon();
        for (int i = 0; i < count; ++i) {
            // z = 1 - 1/z_view, so the near plane's crossing points (1/z = 0.5) lie at 0.5.
            const CFaceVertex& p = polygon[i];
            batch.Add({p.x, p.y, 1.0f - p.w, p.w, 0xFFFFFFFF, 0, p.u, p.v, 0.0f, 0.0f});
        }
        // Each face has its own texture, so its triangles must go out before the next SetTexture
        // and before the depth states return. A face that is wholly behind submits nothing.
        batch.Submit(device);
        device.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, batch.m_SavedZWrite);
        device.SetRenderState(D3DRENDERSTATE_ZENABLE, batch.m_SavedZEnable);
    }
}

// Turns a polygon given vertex by vertex into a triangle list fanned around its first vertex at
// m_First. Vertices 0 to 4 become the triples 0 1 2, 2 0 3 and 3 0 4, nine entries in all.
void CWarpVertexBatch::Add(const CWarpD3DVertex& vertex) {
    const bool first3 = m_Count - m_First < 3;
    // A later vertex takes two copies beside itself.
    if (m_Count + (first3 ? 1 : 3) > kCapacity) return;
    if (first3) {
        m_Vertices[m_Count++] = vertex;
        return;
    }
    const CWarpD3DVertex previous = m_Vertices[m_Count - 1];
    m_Vertices[m_Count++] = previous;
    m_Vertices[m_Count++] = m_Vertices[m_First];
    m_Vertices[m_Count++] = vertex;
}

void CWarpVertexBatch::Submit(IDirect3DDevice3& device) {
    if (m_Count > 0)
        device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormat, m_Vertices.data(), m_Count,
                             kDrawFlags);
    Empty();
}

// Creates two sets of six faces, staging for loading and display for drawing, so a load does not
// disturb the images being shown. The lists hold pointers to this object's own members, so a scene
// must stay where it was constructed.
CWarpScene::CWarpScene(const char* directory, const CPixelFormat& depthFormat, bool cache,
                       bool filter, const CRect* viewport, uint32_t faceWidth, uint32_t faceHeight)
    : m_Cache(cache), m_Filter(filter), m_SoftwareCube(512), m_Direct3DCube(512),
      m_FaceCameras(512), m_FaceWidth(faceWidth), m_FaceHeight(faceHeight),
      m_DepthFormat(depthFormat), m_Directory(directory != nullptr ? directory : "") {
    // Rectangles are inclusive, hence the minus one: a 640 by 480 display gives right 639 and
    // bottom 479.
    m_Viewport = viewport != nullptr
                     ? *viewport
                     : CRect(0, 0, int32_t(DisplayWidth) - 1, int32_t(DisplayHeight) - 1);
    const uint32_t width = uint32_t(m_Viewport.Width()), height = uint32_t(m_Viewport.Height());
    m_ScreenMask.Resize(width, height);
    m_Renderer.SetViewport(m_Viewport);
    if (!SoftwareDisplayFlag)
        if (IDirect3DDevice3* device = GetDirect3DDevice()) device->SetViewport(m_Viewport);
    m_DepthBuffer.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
    // The depth pass writes only the dirty cells, and a mesh may reach past its box's cells: the
    // rest holds the farthest depth (0) from the start, not what the allocation left there.
    ClearImage(m_DepthBuffer, 0);
    if (SoftwareWarpFlag) m_OwnSurface.Create(width, height, ScreenPixelFormat, 0, 1);
    for (int face = 0; face < 6; ++face) {
        if (!SoftwareWarpFlag)
            m_FaceSurfaces[face].Initialize(512, 512, ScreenPixelFormat,
                                            kSurfaceTexture | kSurfaceManaged);
        // Falls back to a plain image when there is no surface, either because the software path
        // is in use or because creating it failed. m_DisplayFaceList hides the difference from the
        // copying and locking code.
        if (m_FaceSurfaces[face].GetSurface()) {
            m_DisplayFaceList[face] = &m_FaceSurfaces[face];
            m_FaceTextures[face] = m_FaceSurfaces[face].GetTexture();
        } else {
            m_DisplayFaces[face].Create(512, 512, ScreenPixelFormat, 0, 1);
            m_DisplayFaceList[face] = &m_DisplayFaces[face];
        }
        m_StagingFaces[face].Create(512, 512, ScreenPixelFormat, 0, 1);
        m_DisplayDepths[face].Create(512, 512, depthFormat, 0, 1);
        m_StagingDepths[face].Create(512, 512, depthFormat, 0, 1);
        m_StagingFaceList[face] = &m_StagingFaces[face];
        m_DisplayDepthList[face] = &m_DisplayDepths[face];
        m_StagingDepthList[face] = &m_StagingDepths[face];
        m_FaceDepths[face].Setup(128);
        m_FaceDepths[face].SetScale(512, 512);
    }
}

CWarpScene::~CWarpScene() {
    // Without the cache the current panorama is in no list and is owned here. With it the list
    // owns every panorama, and deleting m_Current as well would free it twice.
    if (!m_Cache) delete m_Current;
    m_Current = nullptr;
    m_Panoramas.DeleteAll();
}

// Finds or creates the panorama, loads it and makes it current. Without the cache nothing is ever
// listed, so each call builds a new one, even for the name already shown. On failure it returns
// false with the camera and the current panorama untouched.
bool CWarpScene::SetWarp(const char* name, CCamera& camera) {
    CWarp* warp = static_cast<CWarp*>(m_Panoramas.FindByName(name, nullptr, true, true));
    std::unique_ptr<CWarp> created;
    if (warp == nullptr) {
        CWarpTargets targets;
        targets.faceImages = m_StagingFaceList;
        targets.depthImages = m_StagingDepthList;
        targets.faceDepths = m_FaceDepths;
        targets.faceFormat = ScreenPixelFormat;
        targets.depthFormat = m_DepthFormat;
        targets.width = m_FaceWidth;
        targets.height = m_FaceHeight;
        targets.directory = m_Directory.c_str();
        const bool fifteen = ScreenPixelFormat.GetCode() == CPixelFormat::CodeR5G5B5;
        created = std::make_unique<CWarp>(name, targets, fifteen ? 15 : 16);
        warp = created.get();
    }
    // A panorama that fails to load is dropped whole: it neither joins the list nor replaces
    // what the display set shows.
    if (!warp->Load()) return false;
    // The list takes ownership if the cache is on; otherwise m_Current does, further down. The
    // pointer is released only after a successful load, so a failed one is destroyed on return.
    if (created) {
        if (m_Cache) m_Panoramas.Insert(created.get(), nullptr);
        created.release();
        m_FacesChanged = true;
    }

    camera.m_Frame.SetPosition(RootFrame(), CVector3(warp->m_ViewX, warp->m_ViewY, warp->m_ViewZ));
    // DrawDepth only rotates between face and view space, which holds only while both cameras
    // share this position.
    m_FaceCameras.GetFrame().SetPosition(RootFrame(), camera.m_Frame.GetPosition(RootFrame()));

    if (m_Current != nullptr && m_Current != warp) {
        // A cached panorama that is left keeps its packed picture if it has one and otherwise goes
        // back to empty. Without the cache it is deleted right after.
        m_Current->SetState(m_Current->PictureChunk(0) != nullptr ? CWarp::kPacked : CWarp::kEmpty);
        if (!m_Cache) {
            delete m_Current;
            m_Current = nullptr;
        }
        m_FacesChanged = true;
    }
    m_Current = warp;
    return true;
}

// Returns true when this call only copied newly loaded faces and drew nothing, so the caller has
// to call again to get a picture. False means that it drew or had nothing to draw.
bool CWarpScene::Draw(CCamera& camera, CImage* target) {
    if (SoftwareWarpFlag) return DrawSoftware(camera, SoftwareDisplayFlag ? &m_OwnSurface : target);
    return DrawDirect3D(camera);
}

bool CWarpScene::DrawSoftware(CCamera& camera, CImage* target) {
    if (m_Current == nullptr) return false;
    if (m_FacesChanged) {
        CopyFaces();
        return true;
    }
    if (target == nullptr) return false;
    m_Renderer.m_FilterFlag = m_Filter;
    CScopedLock lock(target, kImageLockWrite);
    m_Renderer.SetTarget(target);
    // A depth buffer still bound would keep Select from recognising the colour pass.
    m_Renderer.SetDepthBuffer(nullptr);
    // Also restores the full clip and leaves mask mode, which a depth pass may have changed. It
    // must precede Begin, which only narrows the clip.
    m_Renderer.SetViewport(m_Viewport);
    m_Renderer.Begin();
    m_SoftwareCube.DrawColour(m_Renderer, camera, m_DisplayFaceList);
    m_Renderer.End();
    return false;
}

bool CWarpScene::DrawDirect3D(CCamera& camera) {
    if (m_Current == nullptr) return false;
    if (m_FacesChanged) {
        CopyFaces();
        return true;
    }
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (device == nullptr) return false;
    device->SetViewport(m_Viewport);
    m_Batch.Empty();
    device->BeginScene();
    m_Direct3DCube.DrawDirect3D(m_Batch, *device, camera, m_FaceTextures);
    m_Batch.Submit(*device);
    device->EndScene();
    return false;
}

void CWarpScene::DrawDepth(CCamera& camera, CImage* target) {
    if (m_Current == nullptr) return;
    // Unlike Draw, this copies the new faces and goes on to draw in the same call. A Draw that
    // follows then finds no copy pending and draws at once.
    if (m_FacesChanged) CopyFaces();
    if (SoftwareDisplayFlag)
        DrawDepthToBuffer(camera);
    else
        DrawDepthToSurface(camera, target);
}

// Common path of the three depth targets, which differ in image, mask and lock bits. The colour
// target is removed so that Select sees a pure depth pass, and the lock is taken before Begin
// reads the pixel pointer.
void CWarpScene::DrawDepthInto(CCamera& camera, CImage& depth, const CDirtyMask& mask,
                               uint32_t lockBits) {
    m_Renderer.SetTarget(nullptr);
    m_Renderer.SetDirtyMask(mask);
    CScopedLock lock(&depth, lockBits);
    m_Renderer.SetDepthBuffer(&depth);
    m_Renderer.Begin();
    m_SoftwareCube.DrawDepth(m_Renderer, camera, m_DisplayDepthList, m_FaceCameras);
    m_Renderer.End();
    // Unbinds the caller's image, so the renderer does not keep a pointer to it after the call.
    m_Renderer.SetDepthBuffer(nullptr);
}

void CWarpScene::DrawDepthToBuffer(CCamera& camera) {
    DrawDepthInto(camera, m_DepthBuffer, m_ScreenMask, kImageLockWrite);
}

void CWarpScene::DrawDepthToSurface(CCamera& camera, CImage* target) {
    // A display without a depth surface has nothing to receive the depth.
    if (target == nullptr) return;
    DrawDepthInto(camera, *target, m_ScreenMask, kImageLockWrite);
}

// Uses the shadow mask in place of the screen mask. It copies no pending faces, so after SetWarp a
// Draw or DrawDepth must come first for the new panorama's depth to be used.
void CWarpScene::RenderToSurface(CCamera& camera, CImage* target) {
    if (target == nullptr) return;
    DrawDepthInto(camera, *target, m_ShadowMask, 0xA0000000);
}

// Colour and depth are copied together, so both passes show the same panorama. The flag is cleared
// last, once all six faces are done.
void CWarpScene::CopyFaces() {
    for (int face = 0; face < 6; ++face) {
        CopyImage(*m_DisplayFaceList[face], m_StagingFaces[face]);
        CopyImage(m_DisplayDepths[face], m_StagingDepths[face]);
    }
    m_FacesChanged = false;
}

// Holds all display images locked across several draws, during which CScopedLock leaves them
// alone. Pair it with UnlockFaces.
void CWarpScene::LockFaces() {
    for (int face = 0; face < 6; ++face) {
        m_DisplayFaceList[face]->LockAs(0x30000000, 0);
        m_DisplayDepthList[face]->LockAs(0x30000000, 0);
    }
}

void CWarpScene::UnlockFaces() {
    for (int face = 0; face < 6; ++face) {
        for (CImage* image : {m_DisplayFaceList[face], m_DisplayDepthList[face]}) {
            // The lock-state bits are cleared before Unlock, in the same order as in CScopedLock.
            image->m_Flags &= kImageUnlockMask;
            image->Unlock();
        }
    }
}

// Sizes the mask used by RenderToSurface only; the screen mask gets its size from the viewport in
// the constructor.
void CWarpScene::SetShadowMaskSize(uint32_t width, uint32_t height) {
    m_ShadowMask.Resize(width, height);
}

bool CWarpScene::Step() {
    return true;
}
