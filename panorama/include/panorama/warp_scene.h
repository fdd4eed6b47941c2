#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine3d/camera.h"
#include "foundation/object_list.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/rect.h"
#include "panorama/dirty_mask.h"
#include "panorama/warp.h"
#include "panorama/warp_cameras.h"
#include "panorama/warp_depth.h"
#include "panorama/warp_renderer.h"
#include "platform/direct3d_device.h"
#include "platform/surface.h"

// A pre-transformed Direct3D vertex as the panorama hands it over (format 0x2C4).
struct CWarpD3DVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(CWarpD3DVertex) == 40);

// The Direct3D faces' vertices, gathered polygon by polygon as a triangle list: the first three
// vertices of a polygon form a triangle and each further one adds (previous, first, new). A face
// makes at most nine; the batch holds a few faces' worth and ignores vertices beyond that.
class CWarpVertexBatch {
public:
    static constexpr uint32_t kCapacity = 64;
    static constexpr uint32_t kVertexFormat = 0x2C4;
    static constexpr uint32_t kDrawFlags = 0x18; // extents not updated, vertices not lit

    void Empty() { m_Count = m_First = 0; }
    void BeginPolygon() { m_First = m_Count; }
    void Add(const CWarpD3DVertex& vertex);
    // Draws what the batch holds as one triangle list, then empties it.
    void Submit(IDirect3DDevice3& device);

    std::array<CWarpD3DVertex, kCapacity> m_Vertices{};
    uint32_t m_Count = 0;
    uint32_t m_First = 0;
    // The depth states a face turns off while it draws, put back after it.
    uint32_t m_SavedZWrite = 0;
    uint32_t m_SavedZEnable = 0;
};

// The cube geometry of the panorama: eight corners at half size 10 around the camera, the faces'
// corners and their texture coordinates, and the view-space corners of the current draw.
class CWarpCube {
public:
    explicit CWarpCube(uint32_t faceSize);

    // The six faces' colour for the view camera, through the warp renderer.
    void DrawColour(CWarpRenderer& renderer, CCamera& camera, CImage* const* faces);
    // The six faces' depth, turned into the view camera's depth.
    void DrawDepth(CWarpRenderer& renderer, CCamera& camera, CImage* const* depths,
                   CWarpCameras& faceCameras);
    // The six faces' colour through the Direct3D device, each face a triangle list textured
    // with its picture alone, depth test and write off while it draws.
    void DrawDirect3D(CWarpVertexBatch& batch, IDirect3DDevice3& device, CCamera& camera,
                      IDirect3DTexture2* const* textures);

    struct CProjected {
        float x, y, w;
    };
    CVector3 m_Corners[8];
    CVector3 m_ViewCorners[8];
    CProjected m_Projected[8];
    uint32_t m_CornerFlags[8];
    float m_TexCoords[24][2];
    uint16_t m_FaceCorners[24];

    // Rotates the corners into the view camera's axes and flags those behind the near plane.
    void RotateCorners(CCamera& camera);
    // A vertex of a face's polygon: screen position, 1/z and the face's texture coordinates.
    struct CFaceVertex {
        float x, y, w, u, v;
    };
    static constexpr int kMaxFaceVertices = 8;
    // The clipped polygon of a face (at most five vertices); 0 when all its corners lie behind
    // the near plane.
    int BuildFace(int face, CCamera& camera, CFaceVertex* polygon);
    // Queues the clipped polygon of a face; false when all its corners lie behind the near plane.
    bool QueueFace(int face, CCamera& camera);
};

// The panorama of the module the player is in: the pictures and depths of the current cube
// panorama, the panoramas loaded so far, the face depth pyramids, the dirty masks and the face
// cameras. A panorama loads into the staging set; the next draw copies it into the display set
// and reports that the faces changed, so that decor can be drawn into them before they show.
class CWarpScene {
public:
    CWarpScene(const char* directory, const CPixelFormat& depthFormat, bool cache, bool filter,
               const CRect* viewport, uint32_t faceWidth, uint32_t faceHeight);
    CWarpScene(const CWarpScene&) = delete;
    CWarpScene& operator=(const CWarpScene&) = delete;
    ~CWarpScene();

    bool SetWarp(const char* name, CCamera& camera);
    bool Draw(CCamera& camera, CImage* target);
    bool DrawSoftware(CCamera& camera, CImage* target);
    bool DrawDirect3D(CCamera& camera);
    void DrawDepth(CCamera& camera, CImage* target);
    void DrawDepthToBuffer(CCamera& camera);
    void DrawDepthToSurface(CCamera& camera, CImage* target);
    void RenderToSurface(CCamera& camera, CImage* target);
    void CopyFaces();
    void LockFaces();
    void UnlockFaces();
    void SetShadowMaskSize(uint32_t width, uint32_t height);
    bool Step();

    CWarp* GetCurrent() const { return m_Current; }
    bool FacesChanged() const { return m_FacesChanged; }
    const CRect& GetViewport() const { return m_Viewport; }

    bool m_Cache;
    CRect m_Viewport;
    bool m_Filter;
    CWarpCube m_SoftwareCube;
    CWarpRenderer m_Renderer;
    CMemoryImage m_DisplayDepths[6];
    CMemoryImage m_StagingDepths[6];
    CDirtyMask m_ScreenMask;
    CDirtyMask m_ShadowMask;
    // The display faces: textures of the Direct3D device on a Direct3D panorama, memory
    // pictures for the software warp (and where no DirectDraw object can make the surfaces).
    CDirectDrawSurface m_FaceSurfaces[6];
    CMemoryImage m_DisplayFaces[6];
    IDirect3DTexture2* m_FaceTextures[6] = {};
    CWarpVertexBatch m_Batch;
    CWarpCube m_Direct3DCube;
    CMemoryImage m_StagingFaces[6];
    CMemoryImage m_OwnSurface;
    CMemoryImage m_DepthBuffer;
    CObjectList m_Panoramas;
    CWarp* m_Current = nullptr;
    CWarpCameras m_FaceCameras;
    CImage* m_DisplayDepthList[6];
    CImage* m_StagingDepthList[6];
    CWarpDepth m_FaceDepths[6];
    CImage* m_DisplayFaceList[6];
    CImage* m_StagingFaceList[6];
    bool m_FacesChanged = false;
    uint32_t m_FaceWidth, m_FaceHeight;
    CPixelFormat m_DepthFormat;
    std::string m_Directory;

private:
    void DrawDepthInto(CCamera& camera, CImage& depth, const CDirtyMask& mask, uint32_t lockBits);
};
