#pragma once

#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "entities/world_object.h"

// A fixed camera of a module: a projection camera placed where its panorama was rendered, with
// the two flags the scripts change. Named after its letter and number ("C03" is camera 3).
class GCamera : public CWorldObject {
public:
    static constexpr int32_t kFov = 76;

    // Active, neither fixed nor locked, 76 degrees over 640 x 480, near 1.5, far 100000, the
    // frame at the given world pose.
    GCamera(const char* name, const CVector3& position, const CQuat& orientation, int module);
    // A full copy.
    CNamedObject* Clone() const override;
    // The camera's block: "Class", "ID  ", "Active", "Fixed", "Locked".
    bool Save() const;
    // The picture size, centre, viewport and the projection of the field of view over it.
    void SetPicture(int32_t width, int32_t height);

    CCamera m_Camera;
    uint8_t m_Fixed = 0;
    uint8_t m_Locked = 0;
    int32_t m_Fov = kFov; // degrees
    int32_t m_Width = 640;
    int32_t m_Height = 480;

private:
    GCamera(const char* name, int id, int key) : CWorldObject(name, id, key) {}
};
