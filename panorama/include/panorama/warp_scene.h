#pragma once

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
    CMemoryImage m_DisplayFaces[6];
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
