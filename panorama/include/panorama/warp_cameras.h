#pragma once

#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/quat.h"

// The six cameras of a cube panorama: one shared camera at the panorama's view position, aimed
// along a face axis on demand, whose field of view (a little over 90 degrees) sees exactly its
// face. The scene moves the camera frame to the view position.
class CWarpCameras {
public:
    explicit CWarpCameras(uint32_t size);
    CWarpCameras(const CWarpCameras&) = delete;
    CWarpCameras& operator=(const CWarpCameras&) = delete;

    // The camera aimed at face 0 to 5; re-aimed only when another face was asked for last.
    CCamera& GetFaceCamera(int face);
    CFrame& GetFrame() { return m_Camera.m_Frame; }
    int CurrentFace() const { return m_CurrentFace; }
    const CQuat& FaceOrientation(int face) const { return m_FaceOrientations[face]; }

private:
    CQuat m_FaceOrientations[6];
    CCamera m_Camera;
    int m_CurrentFace = -1;
};
