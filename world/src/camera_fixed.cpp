/*
 * Builds, copies and saves a camera object that is placed in the root frame. The constructor
 * passes a default 640 by 480 picture to SetPicture, which derives the centre, viewport and field
 * of view.
 */
#include "world/camera_fixed.h"

#include <cstdlib>

#include "foundation/archive.h"

// The id is the number after the first character of the name, so "C12" gives 12; a null or empty
// name gives 0.
GCamera::GCamera(const char* name, const CVector3& position, const CQuat& orientation, int module)
    : CWorldObject(name, name && name[0] ? std::atoi(name + 1) : 0) {
    m_Active = 1;
    m_Module = module;
    m_Camera.SetNear(1.5f);
    m_Camera.SetFar(100000.0f);
    SetPicture(640, 480);
    m_Camera.m_Frame.SetPosition(RootFrame(), position);
    m_Camera.m_Frame.SetOrientation(RootFrame(), orientation);
}

void GCamera::SetPicture(int32_t width, int32_t height) {
    m_Width = width;
    m_Height = height;
    m_Camera.SetCentre(static_cast<float>(width / 2), static_cast<float>(height / 2));
    m_Camera.SetViewport(CRect(0, 0, width - 1, height - 1));
    // m_Fov is in degrees and the last factor is 1/180, so 90 becomes about 1.571. A later change
    // to m_Fov needs another call to reach m_Camera.
    const double radians = m_Fov * 3.14159265358979323846 * 0.005555555555555556;
    m_Camera.SetFov(static_cast<float>(radians), width, height, m_Camera.m_AspectX,
                    m_Camera.m_AspectY);
}

CNamedObject* GCamera::Clone() const {
    auto* copy = new GCamera(GetName(), GetId(), GetKey());
    copy->m_Flag = m_Flag;
    copy->m_UseCount = m_UseCount;
    copy->m_Active = m_Active;
    copy->m_Module = m_Module;
    copy->m_Camera = m_Camera;
    copy->m_Fixed = m_Fixed;
    copy->m_Locked = m_Locked;
    copy->m_Fov = m_Fov;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    return copy;
}

// Each write stands to the left of "&& ok" so that it runs even after an earlier failure and the
// block is still closed.
bool GCamera::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "GCamera") && ok;
    ok = CArchiveWriter::WriteInt("ID  ", GetId()) && ok;
    ok = CArchiveWriter::WriteBool("Active", m_Active != 0) && ok;
    ok = CArchiveWriter::WriteBool("Fixed", m_Fixed != 0) && ok;
    ok = CArchiveWriter::WriteBool("Locked", m_Locked != 0) && ok;
    return CArchiveWriter::EndBlock() && ok;
}
