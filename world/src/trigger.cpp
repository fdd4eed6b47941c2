/*
 * Places boxes in the world and tests whether a frame's position lies inside a trigger's volume. A
 * box keeps its placement in m_BoxFrame, and Contains moves the tested point into that frame
 * before asking the volume. Copying goes in layers: a Clone makes a bare object with the same
 * name, id and key, and the field copiers then fill in the rest.
 */
#include "world/trigger.h"

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "world/decor_point.h"

DecBox::DecBox(const char* name, int id, CFrame& frame, int module, bool frameFlag, bool active)
    : CFrameObject(name, id) {
    // Must come first, because the three setters below read the world values that this refreshes.
    frame.UpdateWorld();
    m_Frame.SetPosition(RootFrame(), frame.GetWorldPosition());
    m_Frame.SetOrientation(RootFrame(), frame.GetWorldRotation());
    m_Frame.SetScale(RootFrame(), frame.GetWorldScale());
    m_BoxFrame = m_Frame;
    m_Module = module;
    m_FrameFlag = frameFlag ? 1 : 0;
    m_Active = active ? 1 : 0;
}

void DecBox::CopyBoxFields(const DecBox& source) {
    m_Flag = source.m_Flag;
    m_UseCount = source.m_UseCount;
    m_Active = source.m_Active;
    m_Module = source.m_Module;
    m_Frame = source.m_Frame;
    m_BoxFrame = source.m_BoxFrame;
    m_FrameFlag = source.m_FrameFlag;
}

CNamedObject* DecBox::Clone() const {
    auto* copy = new DecBox(GetName(), GetId(), GetKey());
    copy->CopyBoxFields(*this);
    return copy;
}

Trigger::Trigger(const char* name, int id, const CVector3& position, const CQuat& orientation,
                 float scale, int module, bool active)
    : DecBox(name, id, 0) {
    m_Frame.SetPosition(RootFrame(), position);
    m_Frame.SetOrientation(RootFrame(), orientation);
    m_Frame.SetScale(RootFrame(), scale);
    // Contains reads m_BoxFrame and not m_Frame, so this copy has to follow the three setters.
    m_BoxFrame = m_Frame;
    m_Module = module;
    m_Active = active ? 1 : 0;
}

void Trigger::CopyTriggerFields(const Trigger& source) {
    CopyBoxFields(source);
    m_Volume = source.m_Volume;
    // Cloning the next part clones its own followers in turn, so the copy owns a separate chain:
    // A-B-C gives A'-B'-C'.
    if (source.m_pNextVolume)
        m_pNextVolume.reset(static_cast<Trigger*>(source.m_pNextVolume->Clone()));
}

CNamedObject* Trigger::Clone() const {
    auto* copy = new Trigger(GetName(), GetId(), GetKey());
    copy->CopyTriggerFields(*this);
    return copy;
}

bool Trigger::Save() {
    bool ok = CArchiveWriter::BeginBlock();
    // The call stands before "&& ok" so that a failed write does not skip the later ones, and
    // EndBlock still runs.
    ok = CArchiveWriter::WriteString("Class", "Trigger") && ok;
    ok = CArchiveWriter::WriteInt("ID  ", GetId()) && ok;
    ok = CArchiveWriter::WriteBool("Active", m_Active != 0) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

void Trigger::BuildVolume(std::span<const CVector3> points) {
    m_Volume.Build(points);
    if (m_Volume.m_Planes.empty()) {
        DebugStream() << "Trigger " << (GetName() ? GetName() : "") << ": volume impossible ("
                      << points.size() << " points), il contient tout\n";
    }
}

// Takes ownership of part and hangs it on the end of the chain. The return value is the former
// last trigger: with A-B, adding C returns B.
Trigger* Trigger::AddVolume(Trigger* part) {
    Trigger* last = this;
    while (last->m_pNextVolume) last = last->m_pNextVolume.get();
    last->m_pNextVolume.reset(part);
    return last;
}

bool Trigger::Contains(CFrame& reference) {
    if (!m_Active) return false;
    reference.UpdateWorld();
    return m_Volume.Contains(PointInFrame(m_BoxFrame, reference.GetWorldPosition()));
}

ExitTrig::ExitTrig(const Trigger& source, int destinationArea, int destinationBox,
                   bool keepPosition)
    : Trigger(source.GetName(), source.GetId(), source.GetKey()),
      m_DestinationArea(destinationArea), m_DestinationBox(destinationBox),
      m_KeepPosition(keepPosition ? 1 : 0) {
    CopyTriggerFields(source);
}

ExitTrig::ExitTrig(int id, bool active, int destinationArea, int destinationBox)
    : Trigger("VirtTrig", id, 0), m_DestinationArea(destinationArea),
      m_DestinationBox(destinationBox) {
    m_Module = 0;
    m_Active = active ? 1 : 0;
    m_FrameFlag = active ? 1 : 0;
}
