#include "panorama/warp_cameras.h"

#include <numbers>

namespace {

struct CFaceAxis {
    CVector3 direction, up;
};

// World axes of the scene: y points down. Face 0 looks along +z.
constexpr CFaceAxis kFaceAxes[6] = {
    {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
};

// A single-precision constant times pi: just over a quarter turn, so that the face's edge
// texels fall inside the view.
constexpr float kFaceFovTurns = 0.5012458562850952f;

} // namespace

CWarpCameras::CWarpCameras(uint32_t size) {
    for (int face = 0; face < 6; ++face) {
        m_FaceOrientations[face].SetIdentity();
        m_FaceOrientations[face] = CQuat::FromLookAt(kFaceAxes[face].direction, kFaceAxes[face].up);
    }
    const int32_t side = int32_t(size);
    m_Camera.SetCentre(float(size / 2), float(size / 2));
    m_Camera.SetViewport(CRect(0, 0, side - 1, side - 1));
    m_Camera.SetFov(std::numbers::pi_v<float> * kFaceFovTurns, side, side, side, side);
    m_Camera.SetNear(1.0f);
}

CCamera& CWarpCameras::GetFaceCamera(int face) {
    if (face != m_CurrentFace && face >= 0 && face < 6) {
        m_Camera.m_Frame.SetOrientation(RootFrame(), m_FaceOrientations[face]);
        m_CurrentFace = face;
    }
    return m_Camera;
}
