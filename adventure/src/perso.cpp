/*
 * Keeps the adventure's record of a character: its wanted world state, what it holds, its
 * inventories and its effects. The record can exist without a loaded entity, so methods such as
 * MoveToBox and SetFXP store the value and touch the world only when the entity is there. Load
 * brings the entity in and raises three flags, and Apply then pushes the stored state in three
 * groups, clearing each flag as it goes. Snapshot takes finished effects and the entity's name
 * back from the world. Save and Restore carry the record through an archive.
 */
#include "adventure/perso.h"

#include "adventure/world_services.h"
#include "archive_util.h"
#include "as_id.h"

#include <map>

namespace {

// Effects are plain named objects: the id is the effect, the key its scope, the name its frame,
// and m_Flag is 1 while it counts as started.
CNamedObject* MakeEffectRecord(unsigned fx, unsigned scope, const char* frame, bool started) {
    auto* record = new CNamedObject(frame, AsId(fx), AsId(scope));
    record->m_Flag = started ? 1 : 0;
    return record;
}

} // namespace

// Makes a new node each time without looking for the item first, while Remove deletes a single
// node per call.
bool Inventaire::Add(unsigned item) {
    m_Items.Insert(new CNamedObject(AsId(item), 0));
    return true;
}

bool Inventaire::Remove(unsigned item) {
    CNamedObject* node = m_Items.FindById(AsId(item));
    if (!node) return false;
    delete node;
    return true;
}

bool Inventaire::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    // The write stands before "&& ok" so that it still runs after an earlier failure. With the
    // operands swapped, one failed write would skip the rest, including the block ends.
    ok = CArchiveWriter::WriteString("Class", "Inventaire") && ok;
    ok = CArchiveWriter::WriteUInt("ID", GetKind()) && ok;
    for (CNamedObject* node : m_Items) {
        ok = CArchiveWriter::BeginBlock() && ok;
        ok = CArchiveWriter::WriteString("Class", "Node") && ok;
        ok = CArchiveWriter::WriteUInt("ID   ", static_cast<unsigned>(node->GetId())) && ok;
        ok = CArchiveWriter::EndBlock() && ok;
    }
    return CArchiveWriter::EndBlock() && ok;
}

bool Inventaire::Restore(CArchiveReader& reader) {
    m_Items.DeleteAll();
    return ForEachNestedBlock(reader, [&](const CString& nodeClass) {
        unsigned item = 0;
        if (nodeClass == "Node" && ReadArchiveUInt(reader, "ID", item)) Add(item);
        return true;
    });
}

Perso::Perso(unsigned scope, unsigned id, unsigned area, unsigned box, unsigned accessG,
             unsigned accessD, bool active, bool visible, bool colliD, CWorldServices& world)
    : AdvLink(scope, id, area), m_Box(box), m_AccessG(accessG), m_AccessD(accessD),
      m_Visible(visible), m_ColliD(colliD), m_World(world) {
    m_Active = active;
}

// The held objects and the own effect are unloaded whenever the world still has them, but the
// linked effects only if the entity is loaded. The entity goes last, after what is attached to it.
// The world must outlive this record.
Perso::~Perso() {
    if (m_AccessG != kAdvNone && m_World.FindEntity(AsId(m_AccessG))) {
        m_World.UnloadEntity(4, AsId(m_AccessG));
    }
    if (m_AccessD != kAdvNone && m_World.FindEntity(AsId(m_AccessD))) {
        m_World.UnloadEntity(4, AsId(m_AccessD));
    }
    if (m_FXP != kAdvNone && m_World.IsFXLoaded(m_FXP)) m_World.UnloadFX(m_FXP);
    if (IsLoaded()) {
        for (CNamedObject* record : m_Effects) {
            unsigned fx = static_cast<unsigned>(record->GetId());
            if (m_World.IsFXLoaded(fx)) m_World.UnloadFX(fx);
        }
        m_World.UnloadEntity(0, Entity());
    }
}

bool Perso::IsLoaded() const {
    return m_World.FindEntity(Entity());
}

// Also false when the world cannot name its area, so the slot methods then only change the record.
bool Perso::IsAreaCurrent() const {
    unsigned area = 0;
    return m_World.GetAreaID(area) && area == m_Area;
}

bool Perso::Load(unsigned area) {
    if (!m_World.LoadPerso(GetID(), m_Box, area, -1)) return false;
    for (unsigned object : {m_AccessG, m_AccessD}) {
        if (object != kAdvNone && !m_World.FindEntity(AsId(object)) &&
            !m_World.LoadObjet(object, -1, -1)) {
            return false;
        }
    }
    // Raised only once the entity and both held objects are in, so a false return gives Apply no
    // new work.
    m_ApplyFlags = kApplyWorld | kApplyHeld | kApplyTarget;
    return true;
}

// Switching off stops the effects and marks them as not started. Switching on again does not
// restart them.
bool Perso::SetActive(bool active) {
    m_Active = active;
    if (active) return true;
    if (m_FXP != kAdvNone && m_FXPStarted) {
        if (m_World.IsFXLoaded(m_FXP)) m_World.StopFX(m_FXP);
        m_FXPStarted = false;
    }
    for (CNamedObject* record : m_Effects) {
        unsigned fx = static_cast<unsigned>(record->GetId());
        if (m_World.IsFXLoaded(fx)) m_World.StopFX(fx);
        record->m_Flag = 0;
    }
    return true;
}

// Returns false and keeps the flags while the entity is not loaded, so the work waits for a later
// call. Once a group is pushed its flag is cleared, and further calls do not repeat it until Load
// raises it again.
bool Perso::Apply() {
    if (!IsLoaded()) return false;
    int id = Entity();
    if (m_ApplyFlags & kApplyWorld) {
        // The world is told only about a difference, so an entity already in the wanted state is
        // not activated or shown twice.
        bool active = m_World.IsActive(id);
        if (!m_Active && active) m_World.SetActive(id, false);
        if (m_Active && !active) m_World.SetActive(id, true);
        bool visible = m_World.IsVisible(id);
        if (!m_Visible && visible) m_World.SetVisible(id, false);
        if (m_Visible && !visible) m_World.SetVisible(id, true);
        m_World.SetCollideDecor(id, m_ColliD);
        m_World.SetCollideEntities(id, m_ColliO);
        // A dead character is put back in the state recorded by SetDead before it is marked dead,
        // and its box collision is not switched on.
        if (m_Dead) {
            m_World.SetState(id, m_DeadState.c_str());
            m_World.SetDead(id);
        } else if (m_ColliB) {
            m_World.SetCollideBoxes(id, true);
        }
        m_ApplyFlags &= ~kApplyWorld;
    }
    if (m_ApplyFlags & kApplyHeld) {
        if (m_AccessG != kAdvNone && m_LinkG) m_World.AttachObject(id, m_AccessG, 0);
        if (m_AccessD != kAdvNone && m_LinkD) m_World.AttachObject(id, m_AccessD, 1);
        if (m_AccessT != kAdvNone && m_LinkT) m_World.AttachObject(id, m_AccessT, 3);
        m_ApplyFlags &= ~kApplyHeld;
    }
    // While the character is dead this flag stays raised. Event 28 is sent even when there is no
    // target.
    if ((m_ApplyFlags & kApplyTarget) && !m_Dead) {
        if (m_Target != kAdvNone) m_World.TargetObj(id, m_Target, 1, 30);
        m_World.SendEvent(28, id);
        m_ApplyFlags &= ~kApplyTarget;
    }
    return true;
}

// Puts an object in a slot. Outside the current area only the record changes, and Apply attaches
// the object after the next Load. Inside it, the object is loaded if needed and attached at once.
// With object 5 linked, asking for 5 again does nothing, while asking for 8 loads 8, detaches 5
// and attaches 8. A failed load returns before the slot is touched.
bool Perso::SetSlot(unsigned& access, bool& link, unsigned object, int index) {
    bool current = IsAreaCurrent();
    if (access == kAdvNone) {
        if (current && !m_World.FindEntity(AsId(object)) && !m_World.LoadObjet(object, -1, -1)) {
            return false;
        }
        link = true;
        access = object;
        if (!current) return true;
    } else {
        if (link && object == access) return true;
        if (!current) {
            link = true;
            access = object;
            return true;
        }
        // Another object replaces the held one: the new one is loaded first (as for an empty
        // slot) and the old one let go, so the hand never holds two objects. The old one stays
        // loaded: it may be an access object, and the head is never unloaded.
        if (!m_World.FindEntity(AsId(object)) && !m_World.LoadObjet(object, -1, -1)) return false;
        // After ClearSlot the slot still names an object but link is false, and there is nothing
        // left to detach.
        if (link && object != access) m_World.DetachObject(Entity(), index);
        link = true;
        access = object;
    }
    m_World.AttachObject(Entity(), object, index);
    return true;
}

// Only the link is dropped. The object id stays in the slot, so the destructor can still unload a
// hand's object and Save still writes it.
bool Perso::ClearSlot(unsigned& access, bool& link, int index) {
    if (access == kAdvNone || !link) return false;
    link = false;
    if (IsAreaCurrent()) m_World.DetachObject(Entity(), index);
    return true;
}

// Without an entity the box is just kept, and the next Load places the character there.
bool Perso::MoveToBox(unsigned box) {
    m_Box = box;
    return IsLoaded() ? m_World.MoveToBox(Entity(), box, 1) : true;
}

// The state name is taken now, while the entity still has it, because Apply needs it to rebuild
// the pose after a reload.
void Perso::SetDead() {
    m_Dead = true;
    if (IsLoaded()) m_World.GetStateName(Entity(), m_DeadState);
}

// An entity that is not loaded counts as done, so nobody waits for a turn that cannot happen.
bool Perso::IsOrientDone() const {
    return !IsLoaded() || !m_World.IsTurning(Entity());
}

bool Perso::TurnToTarget() {
    if (m_Target == kAdvNone) return true;
    return m_World.TargetObj(Entity(), m_Target, 0, 15);
}

bool Perso::SetFXP(unsigned fx) {
    if (!IsLoaded()) {
        m_FXP = fx;
        return true;
    }
    if (m_FXP != kAdvNone) m_World.UnloadFX(m_FXP);
    if (!m_World.LoadFXOnEntity(fx, Entity(), 0)) return false;
    m_FXP = fx;
    return true;
}

// An effect the world already has is linked to the entity instead of being loaded again, and flag
// then plays no part. The record is added only if the world call succeeded. It takes the
// character's own scope, where LinkFX takes the caller's.
bool Perso::AddLinkedFX(unsigned fx, const char* frame, bool flag) {
    if (IsLoaded()) {
        bool ok = m_World.IsFXLoaded(fx) ? m_World.LinkFX(fx, Entity(), frame, 1)
                                         : m_World.LoadLinkedFX(fx, Entity(), frame, flag);
        if (!ok) return false;
    }
    m_Effects.Insert(MakeEffectRecord(fx, GetScope(), frame, false));
    return true;
}

bool Perso::LinkFX(unsigned scope, unsigned fx, const char* frame) {
    if (IsLoaded() && !m_World.LinkFX(fx, Entity(), frame, 1)) return false;
    m_Effects.Insert(MakeEffectRecord(fx, scope, frame, false));
    return true;
}

// The world goes first, so a refused unlink leaves the record in place. The scope is read before
// the record is deleted and is handed back only on success.
bool Perso::UnlinkFX(unsigned fx, unsigned& scope) {
    CNamedObject* record = m_Effects.FindById(AsId(fx));
    if (!record) return false;
    if (IsLoaded() && !m_World.UnlinkFX(fx)) return false;
    scope = static_cast<unsigned>(record->GetKey());
    delete record;
    return true;
}

// With own set, the started mark is m_FXPStarted; otherwise it is the flag of the linked record,
// which must exist. An effect that is not loaded is simply marked as started, while a refused
// start clears the mark.
bool Perso::StartFX(unsigned fx, bool own) {
    if (own) {
        if (m_World.IsFXLoaded(fx)) {
            m_FXPStarted = m_World.StartFX(fx);
            return m_FXPStarted;
        }
        m_FXPStarted = true;
        return true;
    }
    CNamedObject* record = m_Effects.FindById(AsId(fx));
    if (!record) return false;
    if (m_World.IsFXLoaded(fx) && !m_World.StartFX(fx)) {
        record->m_Flag = 0;
        return false;
    }
    record->m_Flag = 1;
    return true;
}

// Unlike a refused start, a refused stop leaves the mark as it was.
bool Perso::StopFX(unsigned fx, bool own) {
    if (own) {
        if (m_World.IsFXLoaded(fx) && !m_World.StopFX(fx)) return false;
        m_FXPStarted = false;
        return true;
    }
    CNamedObject* record = m_Effects.FindById(AsId(fx));
    if (!record) return false;
    if (m_World.IsFXLoaded(fx) && !m_World.StopFX(fx)) return false;
    record->m_Flag = 0;
    return true;
}

// Effects that ended by themselves lose their started mark here. Those not loaded keep theirs, as
// the world cannot tell how far they got.
void Perso::Snapshot() {
    if (m_FXP != kAdvNone && m_World.IsFXLoaded(m_FXP) && m_World.IsFXDone(m_FXP)) {
        m_FXPStarted = false;
    }
    for (CNamedObject* record : m_Effects) {
        unsigned fx = static_cast<unsigned>(record->GetId());
        if (m_World.IsFXLoaded(fx) && m_World.IsFXDone(fx)) record->m_Flag = 0;
    }
    CString name;
    if (m_World.GetEntityName(Entity(), name)) SetName(name.c_str());
}

Inventaire* Perso::FindInventory(unsigned kind) const {
    return static_cast<Inventaire*>(m_Inventories.FindById(AsId(kind)));
}

bool Perso::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class    ", "Perso") && ok;
    ok = CArchiveWriter::WriteUInt("ID       ", GetID()) && ok;
    ok = CArchiveWriter::WriteUInt("Scope    ", GetScope()) && ok;
    ok = CArchiveWriter::WriteUInt("Area     ", m_Area) && ok;
    ok = CArchiveWriter::WriteBool("Active   ", IsActive()) && ok;
    ok = CArchiveWriter::WriteBool("Visible  ", m_Visible) && ok;
    ok = CArchiveWriter::WriteBool("ColliD   ", m_ColliD) && ok;
    ok = CArchiveWriter::WriteBool("ColliO   ", m_ColliO) && ok;
    ok = CArchiveWriter::WriteBool("ColliB   ", m_ColliB) && ok;
    ok = CArchiveWriter::WriteBool("Dead     ", m_Dead) && ok;
    ok = CArchiveWriter::WriteString("DeadState", m_DeadState.c_str()) && ok;
    ok = CArchiveWriter::WriteUInt("AccessG  ", m_AccessG) && ok;
    ok = CArchiveWriter::WriteBool("LinkG    ", m_LinkG) && ok;
    ok = CArchiveWriter::WriteUInt("AccessD  ", m_AccessD) && ok;
    ok = CArchiveWriter::WriteBool("LinkD    ", m_LinkD) && ok;
    ok = CArchiveWriter::WriteUInt("AccessT  ", m_AccessT) && ok;
    ok = CArchiveWriter::WriteBool("LinkT    ", m_LinkT) && ok;
    for (CNamedObject* inventory : m_Inventories) {
        ok = static_cast<Inventaire*>(inventory)->Save() && ok;
    }
    for (CNamedObject* record : m_Effects) {
        unsigned fx = static_cast<unsigned>(record->GetId());
        // A running effect that has played out is saved as not started.
        if (record->m_Flag && m_World.IsFXLoaded(fx)) record->m_Flag = !m_World.IsFXDone(fx);
        ok = CArchiveWriter::BeginBlock() && ok;
        ok = CArchiveWriter::WriteString("Class  ", "FX") && ok;
        ok = CArchiveWriter::WriteInt("ID     ", record->GetId()) && ok;
        ok = CArchiveWriter::WriteString("Frame  ", record->GetName() ? record->GetName() : "") &&
             ok;
        ok = CArchiveWriter::WriteInt("Scope  ", record->GetKey()) && ok;
        ok = CArchiveWriter::WriteBool("Started", record->m_Flag != 0) && ok;
        ok = CArchiveWriter::EndBlock() && ok;
    }
    // A local copy, because this const method cannot change m_FXPStarted. The linked records above
    // are reached through pointers, so their flags can be updated.
    bool started = m_FXPStarted;
    if (m_FXP != kAdvNone && started && m_World.IsFXLoaded(m_FXP) && m_World.IsFXDone(m_FXP)) {
        started = false;
    }
    ok = CArchiveWriter::BeginBlock() && ok;
    ok = CArchiveWriter::WriteString("Class  ", "FXP") && ok;
    // Written even when there is no own effect. Restore recognises kAdvNone and skips the block.
    ok = CArchiveWriter::WriteUInt("ID     ", m_FXP) && ok;
    ok = CArchiveWriter::WriteBool("Started", started) && ok;
    ok = CArchiveWriter::EndBlock() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

bool Perso::Restore(CArchiveReader& reader) {
    bool flag = false;
    // Goes through SetActive, so that restoring an inactive character also stops its effects.
    if (ReadArchiveBool(reader, "Active", flag)) SetActive(flag);
    ReadArchiveBool(reader, "Visible", m_Visible);
    ReadArchiveBool(reader, "ColliD", m_ColliD);
    ReadArchiveBool(reader, "ColliO", m_ColliO);
    ReadArchiveBool(reader, "ColliB", m_ColliB);
    ReadArchiveBool(reader, "Dead", m_Dead);
    ReadArchiveText(reader, "DeadState", m_DeadState);
    ReadArchiveUInt(reader, "AccessG", m_AccessG);
    ReadArchiveBool(reader, "LinkG", m_LinkG);
    ReadArchiveUInt(reader, "AccessD", m_AccessD);
    ReadArchiveBool(reader, "LinkD", m_LinkD);
    ReadArchiveUInt(reader, "AccessT", m_AccessT);
    ReadArchiveBool(reader, "LinkT", m_LinkT);

    // The n-th saved inventory of a kind refills the record's n-th inventory of that kind,
    // which is created when the reloaded scripts did not make it: the player's items are kept.
    std::map<unsigned, int> seen; // kind -> blocks of that kind read so far
    bool pendingCleared = false;
    return ForEachNestedBlock(reader, [&](const CString& className) {
        unsigned id = kAdvNone;
        bool hasId = ReadArchiveUInt(reader, "ID", id);
        if (className == "Inventaire") {
            if (!hasId) return true;
            int index = seen[id]++;
            Inventaire* inventory = nullptr;
            int n = 0;
            for (CNamedObject* node : m_Inventories) {
                // The id is tested first, so n counts only inventories of this kind.
                if (static_cast<unsigned>(node->GetId()) == id && n++ == index) {
                    inventory = static_cast<Inventaire*>(node);
                    break;
                }
            }
            // n is now the number of inventories of this kind. With one present and index 1, n is
            // 1 and the first pass makes the wanted one; with none present, the first pass makes
            // number 0 and the second number 1.
            while (!inventory) {
                auto* made = new Inventaire(id);
                m_Inventories.Insert(made);
                if (n++ == index) inventory = made;
            }
            return inventory->Restore(reader);
        }
        if (className == "FX") {
            // The effect id is written signed.
            int signedId = 0;
            if (!hasId && ReadArchiveInt(reader, "ID", signedId)) {
                id = static_cast<unsigned>(signedId);
                hasId = true;
            }
            // Cleared once, at the first effect block, so the blocks that follow add to the list.
            // An archive without such blocks leaves the pending effects alone.
            if (!pendingCleared) {
                m_Pending.DeleteAll();
                pendingCleared = true;
            }
            unsigned scope = 0;
            CString frame;
            if (hasId && ReadArchiveUInt(reader, "Scope", scope) &&
                ReadArchiveText(reader, "Frame", frame)) {
                bool started = false;
                ReadArchiveBool(reader, "Started", started);
                // Restored effects wait in m_Pending; nothing is loaded and m_Effects is not
                // touched.
                m_Pending.Insert(MakeEffectRecord(id, scope, frame.c_str(), started));
            }
            return true;
        }
        if (className == "FXP" && hasId && id != kAdvNone) {
            SetFXP(id);
            ReadArchiveBool(reader, "Started", m_FXPStarted);
        }
        return true;
    });
}
