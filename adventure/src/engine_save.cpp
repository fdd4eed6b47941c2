/*
 * Writes the adventure state into the "Adv" section of a save and brings it back. Each kind of
 * link has its own named linker block, and Restore asks for these blocks in the order Save wrote
 * them, so a change to one side needs the same change on the other. Restoring a character leaves
 * part of the work undone and notes it in m_ApplyFlags. ApplyPersos then brings the world in line
 * for the current area, above all the effects tied to each character.
 */
#include "adventure/engine.h"

#include "adventure/decor_links.h"
#include "adventure/door.h"
#include "adventure/effect_link.h"
#include "adventure/fight.h"
#include "adventure/perso.h"
#include "archive_util.h"

#include <map>
#include <utility>

// Hands every link of every area to the callback, which must fit the link type held in this list,
// because the casts are unchecked. The call stands to the left of ok so that one failed link does
// not keep the later ones from being written.
bool CAEngine::SaveLinks(const CObjectList& list, bool (*save)(const AdvLink*)) {
    bool ok = true;
    for (CNamedObject* area : list) {
        for (AdvLink* link : static_cast<LinkArea*>(area)->Collect()) ok = save(link) && ok;
    }
    return ok;
}

namespace {

// Fits only lists whose links are LinkSwitch objects; Save uses it for the seven lists in its
// switches table.
bool SaveSwitch(const AdvLink* link) {
    return static_cast<const LinkSwitch*>(link)->Save();
}

// Leaves the block open on purpose: the caller writes the links into it and then calls EndBlock.
// If the block cannot be begun, no class name is written.
bool OpenLinker(const char* className) {
    return CArchiveWriter::BeginBlock() && CArchiveWriter::WriteString("Class", className);
}

} // namespace

bool CAEngine::Save() {
    // Every write counts: a save with a missing part must not be reported as written.
    bool ok = CArchiveWriter::BeginSection("Adv");
    ok = CArchiveWriter::WriteUInt("Quest", m_Quest) && ok;
    ok = CArchiveWriter::WriteUInt("Chapt", m_Chapter) && ok;
    ok = CArchiveWriter::WriteUInt("Area", m_Area) && ok;
    ok = CArchiveWriter::WriteBool("Paladin", m_Paladin) && ok;
    // A server failure ends the save at once, unlike a failed write elsewhere, which only clears
    // ok and lets the following blocks be written.
    if (!m_pServer->Save()) return false;

    ok = OpenLinker("FloatFX") && ok;
    // The scope is not taken from the node but from the index of the list that holds it, so each
    // effect is written with 0, 1 or 2.
    for (unsigned scope = 0; scope < 3; ++scope) {
        for (CNamedObject* node : m_FloatFX[scope]) {
            ok = CArchiveWriter::BeginBlock() && ok;
            ok = CArchiveWriter::WriteString("Class", "FX") && ok;
            ok = CArchiveWriter::WriteUInt("ID   ", static_cast<unsigned>(node->GetId())) && ok;
            ok = CArchiveWriter::WriteUInt("Scope", scope) && ok;
            ok = CArchiveWriter::EndBlock() && ok;
        }
    }
    ok = CArchiveWriter::EndBlock() && ok;

    ok = OpenLinker("PLinker") && ok;
    ok = SaveLinks(m_Persos,
                   [](const AdvLink* link) { return static_cast<const Perso*>(link)->Save(); }) &&
         ok;
    ok = CArchiveWriter::EndBlock() && ok;

    ok = OpenLinker("DLinker") && ok;
    ok = SaveLinks(m_DoorLinks,
                   [](const AdvLink* link) { return static_cast<const AdvDoor*>(link)->Save(); }) &&
         ok;
    ok = CArchiveWriter::EndBlock() && ok;

    // These lists share one record format and differ only in the linker name. Each name must match
    // the one Restore passes to RestoreLinks, since a linker that cannot be entered makes the
    // whole load fail.
    const std::pair<const char*, const CObjectList*> switches[] = {
        {"CoLinker", &m_ColliLinks},    {"EZILinker", &m_ExitZILinks},
        {"EMoLinker", &m_ExitModLinks}, {"ELaLinker", &m_ExitLandLinks},
        {"ETeLinker", &m_ExitTelLinks}, {"ODLinker", &m_ObjDecLinks},
        {"SDLinker", &m_DecSndLinks},
    };
    for (const auto& [linker, list] : switches) {
        ok = OpenLinker(linker) && ok;
        ok = SaveLinks(*list, SaveSwitch) && ok;
        ok = CArchiveWriter::EndBlock() && ok;
    }

    ok = OpenLinker("FXLinker") && ok;
    ok = SaveLinks(m_FXLinks,
                   [](const AdvLink* link) { return static_cast<const AdvFX*>(link)->Save(); }) &&
         ok;
    ok = CArchiveWriter::EndBlock() && ok;

    // Combats keep whether they were fought and how often; the scripts test it after a load.
    ok = OpenLinker("Combats") && ok;
    ok = SaveLinks(m_Combats,
                   [](const AdvLink* link) { return static_cast<const CCombat*>(link)->Save(); }) &&
         ok;
    ok = CArchiveWriter::EndBlock() && ok;
    return ok;
}

// Replays one linker block through a setter of the engine, so a loaded link takes the same path as
// any other call of that setter. Nested blocks of another class are passed over, while a matching
// block that lacks a field makes the restore fail.
bool CAEngine::RestoreLinks(CArchiveReader& reader, const char* linker, const char* tag,
                            bool (CAEngine::*set)(unsigned, unsigned, unsigned, bool)) {
    if (!EnterBlock(reader, linker)) return false;
    // The mark remembers the place just inside the linker block. The nested walk moves the reader
    // on, and PopMark brings it back, so SkipBlock below leaves the right block however far the
    // walk got.
    reader.PushMark();
    bool ok = ForEachNestedBlock(reader, [&](const CString& className) {
        if (!(className == tag)) return true;
        unsigned id = 0;
        unsigned area = 0;
        unsigned scope = 0;
        int signedScope = 0;
        bool active = false;
        if (!ReadArchiveUInt(reader, "ID", id) || !ReadArchiveUInt(reader, "Area", area) ||
            !ReadArchiveBool(reader, "Active", active)) {
            return false;
        }
        // Most blocks write their scope signed; 0..2 reads either way.
        if (!ReadArchiveUInt(reader, "Scope", scope)) {
            if (!ReadArchiveInt(reader, "Scope", signedScope)) return false;
            // A negative scope wraps in this cast, so -1 reaches the setter as the largest
            // unsigned value.
            scope = static_cast<unsigned>(signedScope);
        }
        (this->*set)(scope, id, area, active);
        return true;
    });
    reader.PopMark();
    return ok && reader.SkipBlock();
}

// Puts each door back by calling the normal door operations instead of writing its fields. Lock
// state and open state are separate, so a door may come back locked and closed, or unlocked and
// closed, and so on.
bool CAEngine::RestoreDoors(CArchiveReader& reader) {
    if (!EnterBlock(reader, "DLinker")) return false;
    reader.PushMark();
    bool ok = ForEachNestedBlock(reader, [&](const CString& className) {
        if (!(className == "AdvDoor")) return true;
        unsigned id = 0;
        unsigned area = 0;
        unsigned scope = 0;
        bool locked = false;
        bool closed = false;
        // All five values are read before the first door call, so an incomplete record leaves its
        // own door untouched. Doors from earlier records keep their restored state even though the
        // load then fails.
        if (!ReadArchiveUInt(reader, "ID", id) || !ReadArchiveUInt(reader, "Area", area) ||
            !ReadArchiveBool(reader, "Locked", locked) ||
            !ReadArchiveBool(reader, "Closed", closed) ||
            !ReadArchiveUInt(reader, "Scope", scope)) {
            return false;
        }
        if (locked)
            LockDoor(scope, id, area);
        else
            UnlockDoor(scope, id, area);
        if (closed)
            CloseDoor(scope, id, area, true);
        else
            OpenDoor(scope, id, area, true);
        return true;
    });
    reader.PopMark();
    return ok && reader.SkipBlock();
}

// Restores each character's own state, then settles the difference between the area it is linked
// to now and the area in the save. What has to be done depends on whether its entity is in the
// world and whether the saved area is the current one.
bool CAEngine::RestorePersos(CArchiveReader& reader) {
    if (!EnterBlock(reader, "PLinker")) return false;
    reader.PushMark();
    bool ok = ForEachNestedBlock(reader, [&](const CString& className) {
        unsigned id = 0;
        // A block of another class, one without an ID, or one for a character the engine does not
        // have is skipped without failing the load. Once the character is found, a missing Area or
        // Scope is an error.
        if (!(className == "Perso") || !ReadArchiveUInt(reader, "ID", id)) return true;
        Perso* perso = FindPerso(id);
        if (!perso) return true;
        unsigned saved = 0;
        unsigned scope = 0;
        if (!ReadArchiveUInt(reader, "Area", saved) || !ReadArchiveUInt(reader, "Scope", scope)) {
            return false;
        }
        if (!perso->Restore(reader)) return false;
        unsigned area = perso->GetArea();
        // The character is already in the right area, so no link moves and only the world part is
        // left to apply.
        if (saved == area) {
            perso->m_ApplyFlags = Perso::kApplyWorld;
            return true;
        }
        GetLinkArea(m_Persos, saved);
        int entity = static_cast<int>(id);
        // The entity is loaded but belongs elsewhere. Its effects are unloaded before the entity
        // they hang on, and the records in Effects() stay, which lets ApplyPersos load those
        // effects again.
        if (m_World.FindEntity(entity)) {
            if (perso->m_FXP != kAdvNone) m_World.UnloadFX(perso->m_FXP);
            for (CNamedObject* record : perso->Effects()) {
                m_World.UnloadFX(static_cast<unsigned>(record->GetId()));
            }
            m_World.UnloadEntity(0, entity);
            if (MoveLink(m_Persos, perso, area, saved, true)) {
                perso->m_ApplyFlags = Perso::kApplyWorld | Perso::kApplyHeld | Perso::kApplyTarget;
            }
        } else if (saved == m_Area) {
            // The entity is not loaded, but the save puts it in the current area. With m_Area 4, a
            // character linked to area 2 and saved in 4 is moved from 2 to 4, then loaded and
            // applied on the spot.
            if (MoveLink(m_Persos, perso, area, saved, true)) {
                perso->Load(saved);
                perso->m_ApplyFlags = Perso::kApplyWorld | Perso::kApplyTarget;
                perso->Apply();
                // The Apply above has dealt with the world and target parts, so the flags are set
                // anew for the next Apply: the held part, plus the world part again if the entity
                // has an alter ego.
                perso->m_ApplyFlags = m_World.HasAlterEgo(entity)
                                          ? Perso::kApplyWorld | Perso::kApplyHeld
                                          : Perso::kApplyHeld;
            }
        } else {
            // Neither loaded nor due in the current area: moving the link is enough, and nothing
            // is loaded.
            MoveLink(m_Persos, perso, area, saved, true);
        }
        return true;
    });
    reader.PopMark();
    return ok && reader.SkipBlock();
}

// Stops at the first required block that is missing or fails, and whatever was restored before
// that point stays changed. A caller that gets false therefore has a partly loaded engine.
bool CAEngine::Restore(CArchiveReader& reader) {
    if (!reader.FindSection("Adv")) return false;
    unsigned area = 0;
    if (!ReadArchiveUInt(reader, "Area", area)) return false;
    // Must be set before RestorePersos, which compares each saved area with m_Area to decide
    // whether to load the character.
    m_Area = area;

    if (!EnterBlock(reader, "SrvEvt")) return false;
    reader.PushMark();
    bool served = m_pServer->Restore(reader);
    reader.PopMark();
    if (!served || !reader.SkipBlock()) return false;

    // The block has to be present, but its records are passed over here.
    if (!EnterBlock(reader, "FloatFX") || !reader.SkipBlock()) return false;
    if (!RestorePersos(reader)) return false;
    if (!RestoreDoors(reader)) return false;
    if (!RestoreLinks(reader, "CoLinker", "LinkColliObj", &CAEngine::SetColliObjLink) ||
        !RestoreLinks(reader, "EZILinker", "LinkExitZI", &CAEngine::SetExitZILink) ||
        !RestoreLinks(reader, "EMoLinker", "LinkExitMod", &CAEngine::SetExitModLink) ||
        !RestoreLinks(reader, "ELaLinker", "LinkExitLand", &CAEngine::SetExitLandLink) ||
        !RestoreLinks(reader, "ETeLinker", "LinkExitTel", &CAEngine::SetExitTelLink) ||
        !RestoreLinks(reader, "ODLinker", "LinkObjDec", &CAEngine::SetObjDecLink) ||
        !RestoreLinks(reader, "SDLinker", "LinkDecSnd", &CAEngine::SetDecSndLink)) {
        return false;
    }

    if (!EnterBlock(reader, "FXLinker")) return false;
    reader.PushMark();
    bool ok = ForEachNestedBlock(reader, [&](const CString& className) {
        unsigned id = 0;
        if (className == "AdvFX" && ReadArchiveUInt(reader, "ID", id)) {
            // The result of the link's own restore is not looked at, and an effect the engine does
            // not know is skipped, so neither makes the load fail.
            if (AdvFX* link = FindFX(id)) link->Restore(reader);
        }
        return true;
    });
    reader.PopMark();
    if (!ok || !reader.SkipBlock()) return false;

    // Older saves end here and keep the combats as the scripts built them.
    reader.PushMark();
    if (!EnterBlock(reader, "Combats")) {
        reader.PopMark();
        return true;
    }
    reader.PopMark();
    // The first entry was only a probe. PopMark has put the reader back in front of the block, so
    // it is entered again before the walk.
    EnterBlock(reader, "Combats");
    reader.PushMark();
    ok = ForEachNestedBlock(reader, [&](const CString& className) {
        unsigned id = 0;
        if (!(className == "Combat") || !ReadArchiveUInt(reader, "ID", id)) return true;
        CCombat* combat = FindCombat(id);
        if (!combat) return true;
        // Starts from the combat's current values, which serve as the fallback when the record
        // lacks one of the two fields.
        bool done = combat->IsDone();
        unsigned count = combat->GetCount();
        ReadArchiveBool(reader, "Done", done);
        ReadArchiveUInt(reader, "Count", count);
        combat->RestoreState(done, count);
        return true;
    });
    reader.PopMark();
    return ok && reader.SkipBlock();
}

// Handles only the characters of the current area. For each it applies the flags left by the
// restore, reloads missing effects, and then changes the effect links from what they were before
// the load to what the save says. The item and interface lists are cleared at the end even if the
// area has no links.
bool CAEngine::ApplyPersos() {
    if (LinkArea* container = FindLinkArea(m_Persos, m_Area)) {
        for (AdvLink* link : container->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            int entity = static_cast<int>(perso->GetID());
            perso->Apply();
            if (perso->m_FXP != kAdvNone) {
                if (!m_World.IsFXLoaded(perso->m_FXP)) {
                    m_World.LoadFXOnEntity(perso->m_FXP, entity, 0);
                }
                if (perso->m_FXPStarted)
                    m_World.StartFX(perso->m_FXP);
                else
                    m_World.StopFX(perso->m_FXP);
            }
            for (CNamedObject* record : perso->Effects()) {
                unsigned fx = static_cast<unsigned>(record->GetId());
                if (!m_World.IsFXLoaded(fx)) {
                    m_World.LoadLinkedFX(fx, entity, record->GetName() ? record->GetName() : "",
                                         true);
                }
            }
            // Bound before the restore: effect -> {scope, frame}.
            std::map<unsigned, std::pair<unsigned, CString>> noted;
            // Empties Effects() while noting what was bound. The frame name is copied first
            // because the record may be gone after UnlinkFX, and each pass must remove the head or
            // the loop would not end.
            while (CNamedObject* record = perso->Effects().GetHead()) {
                unsigned fx = static_cast<unsigned>(record->GetId());
                CString frame(record->GetName() ? record->GetName() : "");
                unsigned scope = 0;
                if (!perso->UnlinkFX(fx, scope)) {
                    // The world refused: the record goes anyway so the loop ends.
                    scope = static_cast<unsigned>(record->GetKey());
                    delete record;
                }
                noted.emplace(fx, std::make_pair(scope, frame));
            }
            // Binds the effects the save lists, taking each from those just unbound or from the
            // floating ones. Say 7 and 9 were bound, 12 floats, and the save lists 9 and 12: 9 is
            // bound again, 12 leaves the floating list, and 7 remains in noted. An effect found in
            // neither place is skipped.
            for (CNamedObject* pending : perso->PendingEffects()) {
                unsigned fx = static_cast<unsigned>(pending->GetId());
                unsigned scope = static_cast<unsigned>(pending->GetKey());
                const char* frame = pending->GetName() ? pending->GetName() : "";
                auto found = noted.find(fx);
                if (found != noted.end()) {
                    noted.erase(found);
                } else if (CNamedObject* floating =
                               GetFloatList(scope).FindById(static_cast<int>(fx))) {
                    delete floating;
                } else {
                    continue;
                }
                perso->AddLinkedFX(fx, frame, true);
                if (pending->m_Flag)
                    perso->StartFX(fx, false);
                else
                    perso->StopFX(fx, false);
            }
            // Whatever is left was bound before the load but not in the save, so it becomes a
            // floating effect of its scope. One already in the list is not added twice, and one
            // already loaded only gets a record.
            for (auto& [fx, entry] : noted) {
                CObjectList& list = GetFloatList(entry.first);
                if (list.FindById(static_cast<int>(fx))) continue;
                if (!m_World.IsFXLoaded(fx))
                    LoadFloatFX(entry.first, fx);
                else
                    list.Insert(
                        new CNamedObject(static_cast<int>(fx), static_cast<int>(entry.first)));
            }
        }
    }
    m_ItemsGiven.DeleteAll();
    m_ItemsTaken.DeleteAll();
    m_ItemStates.DeleteAll();
    m_InterfaceCommands.DeleteAll();
    RefreshItemStates();
    return true;
}
