/*
 * Clones world objects: each Clone builds a new object from name, id and key, then fills the
 * shared fields through one helper, so both classes copy them alike; the caller receives the new
 * object.
 */
#include "entities/world_object.h"

namespace {

void CopyWorldFields(const CWorldObject& source, CWorldObject& copy) {
    copy.m_Flag = source.m_Flag;
    copy.m_UseCount = source.m_UseCount;
    copy.m_Active = source.m_Active;
    copy.m_Module = source.m_Module;
}

} // namespace

CNamedObject* CWorldObject::Clone() const {
    auto* copy = new CWorldObject(GetName(), GetId(), GetKey());
    CopyWorldFields(*this, *copy);
    return copy;
}

CNamedObject* CFrameObject::Clone() const {
    auto* copy = new CFrameObject(GetName(), GetId(), GetKey());
    CopyWorldFields(*this, *copy);
    copy->m_Frame = m_Frame;
    copy->m_FrameFlag = m_FrameFlag;
    return copy;
}
