/*
 * Saves and restores a BJInfo record as one keyed archive block. Positions and rotations are
 * floats in memory and whole thousandths in the archive: ToThousandths converts on the way out and
 * ReadThousandths converts back. Save goes on through its writes after one fails and reports the
 * combined result. Restore takes what it finds and leaves the other fields as they were, except
 * the module, which falls back to 1.
 */
#include "adventure/bj_info.h"

#include "archive_util.h"
#include "foundation/archive.h"

#include <cmath>

BJInfo::BJInfo() : CNamedObject(static_cast<int>(kNone), static_cast<int>(kNone)) {}

// Cuts toward zero and does not round: 1.2345 gives 1234, and -0.0005 gives 0.
int BJInfo::ToThousandths(float value) {
    // A float times 1000 is exact in a double; values beyond the integer range stop at its ends.
    double scaled = std::trunc(static_cast<double>(value) * 1000.0);
    // NaN compares false with both limits below, so it needs its own test before the cast, which
    // is undefined for it.
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(scaled);
}

namespace {

bool WriteFrame(const char* trans, const char* rotat, const CEntityFrame& frame) {
    const float* p = frame.m_Position;
    const float* q = frame.m_Rotation;
    bool ok = CArchiveWriter::WriteInt3(trans, BJInfo::ToThousandths(p[0]),
                                        BJInfo::ToThousandths(p[1]), BJInfo::ToThousandths(p[2]));
    // The rotation is written before ok is looked at, so a failed position does not suppress it.
    return CArchiveWriter::WriteInt4(rotat, BJInfo::ToThousandths(q[0]),
                                     BJInfo::ToThousandths(q[1]), BJInfo::ToThousandths(q[2]),
                                     BJInfo::ToThousandths(q[3])) &&
           ok;
}

bool ReadUIntText(CArchiveReader& reader, const char* key, unsigned& value, CString& text) {
    CKeywordArg args[2];
    int count = 0;
    if (!reader.FindKeyValues(key, "us", args, count)) return false;
    if (count == 2) {
        value = args[0].m_UInt;
        text = args[1].m_pString;
    }
    // Reached with a wrong count too, so the text is released on both paths.
    CArchiveReader::FreeValues(args, "us");
    return count == 2;
}

void ReadThousandths(CArchiveReader& reader, const char* key, float* out, int n) {
    // The type letters, the expected count and the loop must agree on n, which is 3 for a position
    // and 4 for a rotation.
    const char* types = n == 3 ? "ddd" : "dddd";
    CKeywordArg args[4];
    int count = 0;
    if (!reader.FindKeyValues(key, types, args, count) || count != n) return;
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(args[i].m_Int) * 0.001f;
}

} // namespace

bool BJInfo::Save() const {
    // Keys are padded to eight characters here, while Restore asks for the bare first word.
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class   ", "BJInfo") && ok;
    ok = CArchiveWriter::WriteUInt("Event   ", GetEvent()) && ok;
    ok = CArchiveWriter::WriteUInt("Sub     ", GetSub()) && ok;
    ok = CArchiveWriter::WriteUIntString("Player  ", m_Player, m_PlayerName.c_str()) && ok;
    ok = WriteFrame("PlTrans ", "PlRotat ", m_PlayerFrame) && ok;
    ok = CArchiveWriter::WriteUIntString("NPC     ", m_NPC, m_NPCState.c_str()) && ok;
    ok = WriteFrame("NPCTrans", "NPCRotat", m_NPCFrame) && ok;
    ok = CArchiveWriter::WriteBool("NPCDead ", m_NPCDead) && ok;
    ok = CArchiveWriter::WriteBool("Fight   ", m_Fight) && ok;
    ok = CArchiveWriter::WriteBool("CTR     ", m_CTR) && ok;
    ok = CArchiveWriter::WriteUInt3("Scenario", m_Scenario[0], m_Scenario[1], m_Scenario[2]) && ok;
    ok = CArchiveWriter::WriteUInt("Target  ", m_Target) && ok;
    ok = CArchiveWriter::WriteUInt("Area    ", m_Area) && ok;
    ok = CArchiveWriter::WriteUInt("Module  ", m_Module) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

bool BJInfo::Restore(CArchiveReader& reader) {
    unsigned value = 0;
    if (ReadArchiveUInt(reader, "Event", value)) SetEvent(value);
    if (ReadArchiveUInt(reader, "Sub", value)) SetSub(value);
    ReadUIntText(reader, "Player", m_Player, m_PlayerName);
    ReadUIntText(reader, "NPC", m_NPC, m_NPCState);
    ReadArchiveUInt(reader, "Target", m_Target);
    ReadArchiveUInt(reader, "Area", m_Area);
    if (!ReadArchiveUInt(reader, "Module", m_Module)) m_Module = 1;
    ReadArchiveBool(reader, "Fight", m_Fight);
    ReadArchiveBool(reader, "CTR", m_CTR);
    CKeywordArg args[3];
    int count = 0;
    if (reader.FindKeyValues("Scenario", "uuu", args, count) && count == 3) {
        for (int i = 0; i < 3; ++i) m_Scenario[i] = args[i].m_UInt;
    }
    ReadThousandths(reader, "PlTrans", m_PlayerFrame.m_Position, 3);
    ReadThousandths(reader, "PlRotat", m_PlayerFrame.m_Rotation, 4);
    ReadThousandths(reader, "NPCTrans", m_NPCFrame.m_Position, 3);
    ReadThousandths(reader, "NPCRotat", m_NPCFrame.m_Rotation, 4);
    ReadArchiveBool(reader, "NPCDead", m_NPCDead);
    return true;
}
