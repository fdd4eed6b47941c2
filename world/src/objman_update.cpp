/*
 * Advances the world by one frame and walks, finds, saves and restores its entities. Update takes
 * the elapsed time, steps the programs, updates the player and carries out area exits, then
 * handles the other entities with their teleports and module exits, stale contacts and effects.
 * The walks go through m_Lists list by list and hand out only what Accepts lets through; callers
 * without a cursor share m_Cursor. The clock methods and TakeElapsed work on the same three
 * fields, m_LastClock, m_PendingTime and m_Paused. Restore depends on the order in which Save
 * writes its blocks.
 */
#include <cmath>

#include "engine3d/frame.h"
#include "entities/entity.h"
#include "entities/fx_manager.h"
#include "entities/program.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "world/object_manager.h"
#include "world/objman_decor.h"
#include "world/trigger.h"

void ObjMan::PauseClock() {
    // Time already run since the last reading is set aside, not lost. With m_LastClock at 10.0 and
    // a pause at 10.5, TakeElapsed gives 0.5 once and then 0 until the clock is resumed.
    m_PendingTime = GetClockTime() - m_LastClock;
    m_Paused = 1;
}

void ObjMan::ResumeClock() {
    // Restarting from now leaves the paused stretch out of the next reading; time still pending is
    // kept and added to it.
    m_LastClock = GetClockTime();
    m_Paused = 0;
}

double ObjMan::TakeElapsed() {
    const double now = GetClockTime();
    const double elapsed = m_Paused ? m_PendingTime : (now - m_LastClock) + m_PendingTime;
    m_PendingTime = 0.0;
    m_LastClock = now;
    return elapsed;
}

bool ObjMan::Accepts(CEntite& entity, const CEntityCursor& cursor, bool visibleOnly,
                     bool includeInactive) {
    int area = 0;
    if (m_pDecMan && m_pDecMan->GetAreaID(area)) {
        if (entity.m_Area != area) return false;
    } else if (entity.m_Area != cursor.module) {
        return false;
    }
    // A module of -1 lifts this test. Otherwise the entity must be in the cursor's module or in
    // one linked to it.
    if (cursor.module != -1 && cursor.module != entity.m_Module &&
        !(m_pDecMan && m_pDecMan->IsModuleLinked(entity.m_Module, cursor.module)))
        return false;
    if (!entity.m_Valid) return false;
    if (!entity.m_Active && !includeInactive) return false;
    if (!entity.m_Visible && visibleOnly) return false;
    return true;
}

CEntite* ObjMan::NextInList(CEntityCursor& cursor, bool visibleOnly, bool skipFixedDecor,
                            bool includeInactive) {
    CObjectList& list = m_Lists[cursor.list];
    if (cursor.list == kFixedDecor && skipFixedDecor) {
        cursor.current = nullptr;
        return nullptr;
    }
    // Resumes after the entity handed out last, which must therefore still be in this list. A null
    // current starts at the head, which is why it is cleared when a list runs out.
    CNamedObject* node = cursor.current ? cursor.current->GetNext() : list.GetHead();
    for (; node; node = node->GetNext()) {
        auto* entity = static_cast<CEntite*>(node);
        if (Accepts(*entity, cursor, visibleOnly, includeInactive)) {
            cursor.current = entity;
            return entity;
        }
    }
    cursor.current = nullptr;
    return nullptr;
}

CEntite* ObjMan::FirstEntity(CEntityCursor& cursor, int module, bool visibleOnly,
                             bool skipFixedDecor, bool includeInactive) {
    cursor.list = 0;
    cursor.current = nullptr;
    cursor.module = module;
    return NextEntity(cursor, module, visibleOnly, skipFixedDecor, includeInactive);
}

CEntite* ObjMan::NextEntity(CEntityCursor& cursor, int module, bool visibleOnly,
                            bool skipFixedDecor, bool includeInactive) {
    // A module of -1 keeps the one FirstEntity stored. cursor.list stays on the list that gave the
    // entity and moves on only when that list is exhausted; past the last list, further calls keep
    // giving null.
    if (module >= 0) cursor.module = module;
    for (; cursor.list >= 0 && cursor.list < kEntityListCount; ++cursor.list)
        if (CEntite* entity = NextInList(cursor, visibleOnly, skipFixedDecor, includeInactive))
            return entity;
    return nullptr;
}

// The overloads without a cursor share m_Cursor, so a second walk started inside the first takes
// over its place. Nested walks need a cursor of their own, as in Update.
CEntite* ObjMan::FirstEntity(int module, bool visibleOnly, bool skipFixedDecor,
                             bool includeInactive) {
    return FirstEntity(m_Cursor, module, visibleOnly, skipFixedDecor, includeInactive);
}

CEntite* ObjMan::NextEntity(int module, bool visibleOnly, bool skipFixedDecor,
                            bool includeInactive) {
    return NextEntity(m_Cursor, module, visibleOnly, skipFixedDecor, includeInactive);
}

CEntite* ObjMan::FirstEntityInList(int list, int module, bool visibleOnly, bool skipFixedDecor,
                                   bool includeInactive) {
    if (list < 0 || list >= kEntityListCount) return nullptr;
    m_Cursor.list = list;
    m_Cursor.current = nullptr;
    m_Cursor.module = module;
    return NextInList(m_Cursor, visibleOnly, skipFixedDecor, includeInactive);
}

CEntite* ObjMan::NextEntityInList(int list, int module, bool visibleOnly, bool skipFixedDecor,
                                  bool includeInactive) {
    // A cursor standing on another list means that a different walk has come between, and this one
    // ends. Callers must stop at the first null: the cleared current would make another call start
    // the list over.
    if (list < 0 || list >= kEntityListCount || m_Cursor.list != list) return nullptr;
    if (module >= 0) m_Cursor.module = module;
    return NextInList(m_Cursor, visibleOnly, skipFixedDecor, includeInactive);
}

CEntite* ObjMan::FindEntity(int id) {
    for (CObjectList& list : m_Lists)
        if (CNamedObject* entity = list.FindById(id)) return static_cast<CEntite*>(entity);
    return nullptr;
}

CEntite* ObjMan::FindEntityOrPlayer(int id) {
    return id == -1 ? GetPlayer() : FindEntity(id);
}

// The player is whoever heads the characters list, so the order of that list matters.
CEntite* ObjMan::GetPlayer() const {
    return static_cast<CEntite*>(m_Lists[kCharacters].GetHead());
}

void ObjMan::PlaceOnBox(CEntite& entity, CFrameObject& box) {
    CFrame& frame = box.GetFrame();
    entity.m_Frame.SetPosition(RootFrame(), frame.GetPosition(RootFrame()));
    entity.m_Frame.SetOrientation(RootFrame(), frame.GetOrientation(RootFrame()));
    entity.PlaceAt(entity.m_Frame, true);
}

// Gives 0 when no exit applies, 1 when the player has arrived and -1 when the exit failed. player
// is a reference because a swap can put another entity in its place. Requested exits come before
// triggers the player stands in.
int ObjMan::PlayerExits(CEntite*& player, bool wasZI) {
    const int kindBefore = m_pDecMan->GetAreaKind();
    int arrival = 0;
    unsigned trigger = 0;
    bool exited = false;
    bool ok = true;
    if (m_PendingExitToZI) {
        trigger = 888888;
        // Cleared before the attempt, so that a failed exit is not tried again on the next frame.
        m_PendingExitToZI = 0;
        ok = m_pDecMan->ExitToZI(0, m_DestinationArea, m_EntryBox, arrival);
        if (ok) m_pDecMan->TakeZIParent();
        exited = true;
    } else if (m_PendingExitToLand) {
        trigger = 888888;
        m_PendingExitToLand = 0;
        ok = m_pDecMan->ExitToLand(m_DestinationArea, m_EntryBox, arrival);
        exited = true;
    } else {
        m_ReturnToSavedPosition = 0;
        if (ExitTrig* exit = m_pDecMan->FindZIExitContaining(*player)) {
            trigger = unsigned(exit->GetId());
            ok = m_pDecMan->ExitToZIByTrigger(*exit, arrival);
            exited = true;
        } else if (wasZI) {
            if (ExitTrig* back = m_pDecMan->FindLandReturnContaining(*player)) {
                trigger = unsigned(back->GetId());
                ok = m_pDecMan->ReturnToLand(*back, arrival);
                exited = true;
            }
        }
    }
    if (!exited) return 0;
    if (!ok) return -1;

    DecBox* box = m_pDecMan->FindEntryBox(arrival, -1);
    if (!box)
        ThrowError("Trigger #%u: boite d'arrivée #%u pas définie...", trigger, unsigned(arrival));
    const bool zi = m_pDecMan->GetAreaKind() == 3;
    // Only crossing into or out of kind 3 swaps the alter ego: 2 to 3 does, 3 to 3 does not. The
    // player is then fetched again, since the swap can change the head of the characters.
    if (zi != (kindBefore == 3) && player->m_AlterEgo) {
        player->RunAnimation("pause", false);
        player->m_Events.DeleteAll();
        SwapAlterEgo(player->GetId(), false);
        player = GetPlayer();
    }
    player->m_Events.DeleteAll();
    PlaceOnBox(*player, *box);
    player->TestShadowMap();
    int area = 0;
    if (m_pDecMan->GetAreaID(area)) {
        player->m_Area = area;
        player->SetModule(box->m_Module);
    }
    if (m_ReturnToSavedPosition) {
        // The saved position overrides the arrival box. The record is deleted last because PlaceAt
        // still needs its frame.
        if (CNamedObject* last = player->m_SavedPositions.GetTail()) {
            player->m_SavedPositions.Remove(last);
            player->PlaceAt(static_cast<CSavedPosition*>(last)->m_Frame, true);
            delete last;
        }
        m_ReturnToSavedPosition = 0;
    }
    player->RunAnimation("pause", false);
    m_PendingTime = 0.0;
    m_pDoorOpening = nullptr;
    return 1;
}

// Returns -1 when the player's update or exit fails, 1 after an area exit and 2 when target passed
// a module exit, which replaces 1. Another entity whose update fails ends the frame at once with
// 0, before contacts and effects are handled.
int ObjMan::Update(CEntite* target) {
    CEntityCursor cursor;
    CEntite* first = FirstEntity(cursor, -1, false, false, false);
    double dt = TakeElapsed();
    m_LastElapsed = dt;
    m_PlayerTeleported = 0;
    if (m_pDecMan) m_pDecMan->ResetCollisionContacts();
    for (CNamedObject* node = m_Programs.GetHead(); node; node = node->GetNext())
        static_cast<AutoProg*>(node)->Step(dt);

    int result = 0;
    if (first && m_pDecMan) {
        if (!first->Update(dt)) return -1;
        const bool wasZI = m_pDecMan->GetAreaKind() == 3;
        const int exits = PlayerExits(first, wasZI);
        if (exits < 0) return -1;
        if (exits == 1) {
            // Restarting the clock keeps the time spent on the exit out of dt, so the remaining
            // entities are not advanced by a long step.
            m_LastClock = GetClockTime();
            dt = TakeElapsed();
            m_LastElapsed = dt;
            result = 1;
        }

        // The entity pass.
        for (CEntite* entity = FirstEntity(cursor, -1, false, false, false); entity;
             entity = NextEntity(cursor, -1, false, false, false)) {
            if (entity != first && !entity->Update(dt)) return 0;
            if (ExitTrig* teleport = m_pDecMan->FindTeleportContaining(*entity)) {
                if (entity == first) {
                    m_pDecMan->NotifyTeleport(*teleport);
                    m_PlayerTeleported = 1;
                }
                DecBox* box = m_pDecMan->FindEntryBox(teleport->m_DestinationBox, -1);
                if (!box)
                    ThrowError("Trigger téléportation #%u: boite de destination #%u pas définie...",
                               unsigned(teleport->GetId()), unsigned(teleport->m_DestinationBox));
                PlaceOnBox(*entity, *box);
            }
            if (entity->m_ModuleExit) {
                if (ExitTrig* exit = m_pDecMan->FindModuleExitContaining(*entity)) {
                    DecBox* box = m_pDecMan->FindEntryBox(exit->m_DestinationBox, -1);
                    if (!box)
                        ThrowError("Trigger #%u: boite de destination #%u pas définie...",
                                   unsigned(exit->GetId()), unsigned(exit->m_DestinationBox));
                    if (!exit->m_KeepPosition) PlaceOnBox(*entity, *box);
                    if (entity == target) {
                        m_pDecMan->SetCurrentModule(box->m_Module);
                        result = 2;
                    }
                    entity->SetModule(box->m_Module);
                }
            }
        }
    }

    // Collision upkeep: the decor collision, then contacts with entities gone or moved away.
    for (CEntite* entity = FirstEntity(cursor, -1, false, false, false); entity;
         entity = NextEntity(cursor, -1, false, false, false)) {
        if (entity->m_ColDec && !entity->m_ColBox) entity->ResolveCollision();
        CFrame& body = entity->GetFrame();
        for (CNamedObject* node = entity->m_Contacts.GetHead(); node;) {
            CNamedObject* next = node->GetNext();
            auto* contact = static_cast<CCollisionContact*>(node);
            CEntite* other = FindEntity(contact->GetId());
            bool drop = other == nullptr;
            if (other && other->m_pReferenceFrame) {
                const CVector3 a = other->m_pReferenceFrame->GetPosition(RootFrame());
                const CVector3 b = body.GetPosition(RootFrame());
                // Distances are compared in thousandths with a margin of 500. For an m_Distance of
                // 1200 the limit is 1700: a gap of 1.625 gives 1625 and keeps the contact, 1.75
                // gives 1750 and drops it.
                const double thousandths =
                    std::trunc(double(std::sqrt(a.Sub(b).LengthSq())) * 1000.0);
                drop = thousandths > double(contact->m_Distance) + 500.0;
            }
            if (drop) delete contact;
            node = next;
        }
    }
    if (m_pFXMan) m_pFXMan->Update(dt);
    return result;
}

bool ObjMan::Save() {
    // In this method each call stands before "&& ok", so it runs even after an earlier failure and
    // opened blocks are still closed.
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "ObjMan") && ok;
    ok = CArchiveWriter::BeginBlock() && ok;
    ok = CArchiveWriter::WriteString("Class", "Alter") && ok;
    for (CNamedObject* node : m_AlterEgos) ok = static_cast<CEntite*>(node)->Save() && ok;
    ok = CArchiveWriter::EndBlock() && ok;
    ok = CArchiveWriter::BeginBlock() && ok;
    ok = CArchiveWriter::WriteString("Class", "Standard") && ok;
    CEntityCursor cursor;
    // Inactive entities are included here, unlike in the walks of Update, so their state is saved
    // too.
    for (CEntite* entity = FirstEntity(cursor, -1, false, false, true); entity;
         entity = NextEntity(cursor, -1, false, false, true))
        ok = entity->Save() && ok;
    ok = CArchiveWriter::EndBlock() && ok;
    if (m_pFXMan) ok = m_pFXMan->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

bool ObjMan::Restore(CArchiveReader& reader) {
    CString className;
    unsigned id = 0;
    if (!reader.NextObject(false, className, id) || !(className == "Alter")) return false;
    while (reader.NextObject(true, className, id)) {
        if (className == "Entite") {
            CKeywordArg value[1];
            int count = 0;
            CString name;
            if (reader.FindKeyValues("Name", "s", value, count) && count == 1) {
                name = value[0].m_pString;
                CArchiveReader::FreeValues(value, "s");
            }
            // An entity saved as an alter ego may by now be the active one. It is then found by
            // name in m_Lists and swapped by id, and it is restored only if the swap really put it
            // among the alter egos; otherwise its block is skipped.
            auto* alter = static_cast<CEntite*>(m_AlterEgos.FindByName(name.c_str()));
            if (!alter) {
                for (CObjectList& list : m_Lists)
                    if (CNamedObject* node = list.FindByName(name.c_str())) {
                        auto* entity = static_cast<CEntite*>(node);
                        if (SwapAlterEgo(int(id), false) && m_AlterEgos.Contains(entity))
                            alter = entity;
                        break;
                    }
            }
            if (alter) alter->Restore(reader);
        }
        if (!reader.SkipBlock()) return false;
    }
    if (!reader.NextObject(false, className, id) || !(className == "Standard")) return false;
    while (reader.NextObject(true, className, id)) {
        if (className == "Entite")
            if (CEntite* entity = FindEntity(int(id))) entity->Restore(reader);
        // Reached for unknown ids too, so a saved entity that is no longer present is passed over
        // without failing the restore.
        if (!reader.SkipBlock()) return false;
    }
    return !m_pFXMan || m_pFXMan->Restore(reader);
}
