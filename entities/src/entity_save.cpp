/*
 * Writes an entity's state as one keyword block and reads part of it back. Numbers with fractions
 * travel as integer thousandths, so a restored pose is accurate to about 0.001 per component. Save
 * writes more than Restore takes in, and the key names and value types on both sides have to stay
 * matched, because a key that is absent or of another shape leaves its field as it was. Restore
 * ends by recomputing the shadow state, which depends on the module and position it has just read.
 */
#include <cstdint>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "foundation/archive.h"
#include "foundation/numeric.h"

namespace {

// Saved positions and orientations are thousandths, truncated toward zero; a value past the
// 32-bit range gives the processor's out-of-range integer, never undefined behaviour.
int Thousandths(float value) {
    // For example 1.2345 is saved as 1234 and -1.2345 as -1234.
    return TruncateToInt32(value * 1000.0f);
}

// Succeeds only when the number of values equals the length of the type string, so "ddd" needs
// exactly three. Callers can then index values without checking a count.
bool ReadValues(CArchiveReader& reader, const char* key, const char* types, CKeywordArg* values) {
    int count = 0;
    return reader.FindKeyValues(key, types, values, count) &&
           count == static_cast<int>(std::char_traits<char>::length(types));
}

// "Area", "Mod" and "VFX" are written unsigned, so -1 comes back from 4294967295; a signed
// value reads as well.
bool ReadInt32(CArchiveReader& reader, const char* key, int32_t& value) {
    CKeywordArg values[1];
    if (ReadValues(reader, key, "u", values)) {
        value = static_cast<int32_t>(values[0].m_UInt);
        return true;
    }
    if (!ReadValues(reader, key, "d", values)) return false;
    value = values[0].m_Int;
    return true;
}

} // namespace

bool CEntite::Save() {
    CArchiveWriter::BeginBlock();
    CArchiveWriter::WriteString("Class  ", "Entite");
    CArchiveWriter::WriteUInt("ID     ", static_cast<unsigned>(GetId()));
    // An entity without a name is saved with an empty one, so the key is still written.
    CArchiveWriter::WriteString("Name   ", GetName() ? GetName() : "");
    CArchiveWriter::WriteBool("Active ", m_Active != 0);
    CArchiveWriter::WriteBool("Visible", m_Visible != 0);
    CArchiveWriter::WriteBool("Valid  ", m_Valid != 0);
    CArchiveWriter::WriteBool("RndAni ", m_RndAni != 0);
    CArchiveWriter::WriteBool("ColDec ", m_ColDec != 0);
    CArchiveWriter::WriteBool("ColEnt ", m_ColEnt != 0);
    CArchiveWriter::WriteBool("ColBox ", m_ColBox != 0);
    CArchiveWriter::WriteInt2("Lock   ", m_LockCount, m_UserLockCount);
    CArchiveWriter::WriteUInt("Area   ", static_cast<unsigned>(m_Area));
    CArchiveWriter::WriteUInt("Mod    ", static_cast<unsigned>(m_Module));
    CArchiveWriter::WriteUInt("VFX    ", static_cast<unsigned>(m_VFX));
    CArchiveWriter::WriteBool("RunAni ", m_RunAni != 0);
    CArchiveWriter::WriteBool("Dead   ", m_Dead != 0);
    CArchiveWriter::WriteBool("Pulse  ", m_Pulse != 0);
    // The pose is taken in world space from the position frame, the same frame and space in which
    // Restore sets it.
    const CVector3 position = m_pPositionFrame->GetPosition(RootFrame());
    CArchiveWriter::WriteInt3("Trans", Thousandths(position.x), Thousandths(position.y),
                              Thousandths(position.z));
    const CQuat orientation = m_pPositionFrame->GetOrientation(RootFrame());
    CArchiveWriter::WriteInt4("Orient", Thousandths(orientation.x), Thousandths(orientation.y),
                              Thousandths(orientation.z), Thousandths(orientation.w));
    int slot = 0;
    // The parent is written as an id and slot number, and only if the parent really holds this
    // entity in one of its slots.
    if (m_pParent && m_pParent->FindSlot(this, slot))
        CArchiveWriter::WriteUInt2("Parent", static_cast<unsigned>(m_pParent->GetId()),
                                   static_cast<unsigned>(slot));
    if (GetAutomaton())
        CArchiveWriter::WriteString("AState",
                                    m_AnimLoaded && m_pState ? m_pState->m_Name.c_str() : "");
    CArchiveWriter::EndBlock();
    return true;
}

// Presence, activity, visibility, collisions and carried objects come back through the adventure
// engine's character records; reading them here too would apply them twice.
bool CEntite::Restore(CArchiveReader& reader) {
    CKeywordArg values[4];
    if (ReadValues(reader, "RndAni", "b", values)) m_RndAni = values[0].m_Int == 1 ? 1 : 0;
    // Both counts are saved, but only the second, the user count, is taken back.
    if (ReadValues(reader, "Lock", "dd", values)) m_UserLockCount = values[1].m_Int;
    ReadInt32(reader, "Area", m_Area);
    ReadInt32(reader, "Mod", m_Module);
    ReadInt32(reader, "VFX", m_VFX);
    if (ReadValues(reader, "RunAni", "b", values)) m_RunAni = values[0].m_Int == 1 ? 1 : 0;
    if (ReadValues(reader, "Pulse", "b", values)) m_Pulse = values[0].m_Int == 1 ? 1 : 0;
    if (ReadValues(reader, "Trans", "ddd", values)) {
        const CVector3 position(float(values[0].m_Int) * 0.001f, float(values[1].m_Int) * 0.001f,
                                float(values[2].m_Int) * 0.001f);
        m_pPositionFrame->SetPosition(RootFrame(), position);
        // ResolveCollision starts its next move from this centre; left alone, it would sweep from
        // where the entity stood before the restore.
        m_CollisionCentre = position;
    }
    if (ReadValues(reader, "Orient", "dddd", values))
        m_pPositionFrame->SetOrientation(
            RootFrame(), CQuat(float(values[0].m_Int) * 0.001f, float(values[1].m_Int) * 0.001f,
                               float(values[2].m_Int) * 0.001f, float(values[3].m_Int) * 0.001f));
    CKeywordArg state[1];
    if (ReadValues(reader, "AState", "s", state)) {
        // The name is copied before FreeValues releases the parsed string, since RunAnimation
        // still needs it afterwards.
        const CString name(state[0].m_pString);
        CArchiveReader::FreeValues(state, "s");
        // Pending events belong to the state being left, so they are dropped before the saved
        // animation starts.
        m_Events.DeleteAll();
        RunAnimation(name.c_str(), true);
    }
    if (ReadValues(reader, "Dead", "b", values)) m_Dead = values[0].m_Int == 1 ? 1 : 0;
    m_Settled = 0;
    // This has to follow the reading of "Mod" and "Trans", as the test uses the module and the
    // reference frame's position.
    TestShadowMap();
    return true;
}
