/*
 * Remembers whether a door is locked and closed, and passes this to the world only when the area
 * the world reports is the door's own. Changes made from another area are just recorded; Apply
 * later sends both states together.
 */
#include "adventure/door.h"

#include "adventure/world_services.h"
#include "foundation/archive.h"

AdvDoor::AdvDoor(unsigned scope, unsigned door, unsigned area, CWorldServices& world)
    : AdvLink(scope, door, area), m_World(world) {}

bool AdvDoor::Apply() {
    unsigned area = 0;
    if (!m_World.GetAreaID(area)) return false;
    // A door of another area has nothing to update, which counts as success.
    if (area != m_Area) return true;
    m_World.LockDoor(GetID(), m_Active);
    // The result comes from OpenDoor alone, and the door moves with the immediate flag set.
    return m_World.OpenDoor(GetID(), !m_Closed, true);
}

bool AdvDoor::SetLocked(bool locked) {
    // Recorded before the area query, so the wish is kept even when the query fails. Open and
    // Close record theirs only after it succeeds.
    m_Active = locked;
    unsigned area = 0;
    if (!m_World.GetAreaID(area)) return false;
    return area == m_Area ? m_World.LockDoor(GetID(), m_Active) : true;
}

bool AdvDoor::Open(bool immediate) {
    unsigned area = 0;
    if (!m_World.GetAreaID(area)) return false;
    m_Closed = false;
    return area == m_Area ? m_World.OpenDoor(GetID(), true, immediate) : true;
}

bool AdvDoor::Close(bool immediate) {
    unsigned area = 0;
    if (!m_World.GetAreaID(area)) return false;
    m_Closed = true;
    return area == m_Area ? m_World.OpenDoor(GetID(), false, immediate) : true;
}

bool AdvDoor::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "AdvDoor") && ok;
    ok = CArchiveWriter::WriteUInt("ID    ", GetID()) && ok;
    ok = CArchiveWriter::WriteUInt("Scope ", GetScope()) && ok;
    ok = CArchiveWriter::WriteUInt("Area  ", m_Area) && ok;
    ok = CArchiveWriter::WriteBool("Locked", m_Active) && ok;
    ok = CArchiveWriter::WriteBool("Closed", m_Closed) && ok;
    return CArchiveWriter::EndBlock() && ok;
}
