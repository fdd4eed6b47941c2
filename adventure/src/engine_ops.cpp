/*
 * Carries out the operations on characters, inventories, objects, doors, effects and sounds, and
 * runs one audio stream for scripts. The usual pattern is to change the record first and to touch
 * the world only if the record's area is current; ApplyArea brings the rest in when that area is
 * entered. A new link is offered to Place for its area, quest and chapter, and deleted if refused.
 * Changes to the player's items are also posted as messages to lists such as m_ItemsGiven.
 */
#include "adventure/engine.h"

#include "adventure/decor_links.h"
#include "adventure/door.h"
#include "adventure/effect_link.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/sound.h"
#include "as_id.h"

// Outside the current area only the record is made. True means that the record was filed, even if
// loading it now fails.
bool CAEngine::AddPerso(unsigned scope, unsigned id, unsigned box, unsigned area, unsigned accessG,
                        unsigned accessD, bool active, bool visible, bool colliD) {
    auto* perso =
        new Perso(scope, id, area, box, accessG, accessD, active, visible, colliD, m_World);
    if (!GetLinkArea(m_Persos, area).Root().Place(perso, m_Quest, m_Chapter)) {
        delete perso;
        return false;
    }
    if (perso->IsAreaCurrent() && perso->Load(area)) perso->Apply();
    return true;
}

bool CAEngine::RemovePerso(unsigned id) {
    for (CNamedObject* node : m_Persos) {
        LinkScope& root = static_cast<LinkArea*>(node)->Root();
        if (AdvLink* perso = root.Find(id)) {
            // Remove takes the link out of the tree without freeing it, so it is deleted
            // separately.
            root.Remove(perso);
            delete perso;
            return true;
        }
    }
    return false;
}

// The record takes the new value in any case, so a character in another area can get it when
// loaded; the world is told at once only for the current area.
bool CAEngine::SetPersoFlag(unsigned id, PersoFlag flag, bool on) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    bool current = perso->IsAreaCurrent();
    int entity = AsId(id);
    switch (flag) {
    case FlagVisible:
        perso->m_Visible = on;
        if (current) m_World.SetVisible(entity, on);
        break;
    case FlagColliD:
        perso->m_ColliD = on;
        if (current) m_World.SetCollideDecor(entity, on);
        break;
    case FlagColliO:
        perso->m_ColliO = on;
        if (current) m_World.SetCollideEntities(entity, on);
        break;
    case FlagColliB:
        perso->m_ColliB = on;
        if (current) m_World.SetCollideBoxes(entity, on);
        break;
    case FlagActive:
        perso->SetActive(on);
        if (current) m_World.SetActive(entity, on);
        break;
    }
    return true;
}

bool CAEngine::IsPersoActive(unsigned id) {
    Perso* perso = FindPerso(id);
    return perso && perso->IsActive();
}

// Also called by EndCombat for each fighter that fell. The record stays filed, so the character is
// still found by id.
bool CAEngine::KillPerso(unsigned id) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    perso->SetDead();
    if (perso->IsAreaCurrent()) m_World.SetDead(AsId(id));
    return true;
}

bool CAEngine::IsOrientDone(unsigned id) {
    Perso* perso = FindPerso(id);
    return perso && perso->IsOrientDone();
}

// This and the five calls after it return false for an unknown character and otherwise pass on the
// record's own result.
bool CAEngine::PutInLeftHand(unsigned id, unsigned object) {
    Perso* perso = FindPerso(id);
    return perso && perso->SetLeftHand(object);
}
bool CAEngine::ClearLeftHand(unsigned id) {
    Perso* perso = FindPerso(id);
    return perso && perso->ClearLeftHand();
}
bool CAEngine::PutInRightHand(unsigned id, unsigned object) {
    Perso* perso = FindPerso(id);
    return perso && perso->SetRightHand(object);
}
bool CAEngine::ClearRightHand(unsigned id) {
    Perso* perso = FindPerso(id);
    return perso && perso->ClearRightHand();
}
bool CAEngine::PutOnHead(unsigned id, unsigned object) {
    Perso* perso = FindPerso(id);
    return perso && perso->SetHead(object);
}
bool CAEngine::ClearHead(unsigned id) {
    Perso* perso = FindPerso(id);
    return perso && perso->ClearHead();
}

bool CAEngine::MoveToBox(unsigned id, unsigned box) {
    Perso* perso = FindPerso(id);
    return perso && perso->MoveToBox(box);
}

// Stores the target in the record; nothing in the world changes here.
bool CAEngine::SetAATarget(unsigned id, unsigned entity) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    perso->m_Target = entity;
    return true;
}

bool CAEngine::MovePersoToArea(unsigned id, unsigned area) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    // Already being there counts as success. After a failed move, MoveLink may have deleted the
    // record.
    if (perso->GetArea() == area) return true;
    return MoveLink(m_Persos, perso, perso->GetArea(), area, true);
}

bool CAEngine::TakeControl(unsigned id) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    // Read before SetPlayer, which changes the answer.
    int current = GetPlayer();
    // The item panel is cleared only once the world has taken the new character.
    if (!m_World.SetPlayer(AsId(id))) return false;
    if (current >= 0 && static_cast<unsigned>(current) != id)
        Post(m_InterfaceCommands, 15, 6, 0, 0);
    // The new character's items of kinds 0 to 2 are announced as if just given, with a last
    // argument of 1, the same as a quiet GiveToPlayer.
    for (unsigned kind = 0; kind < 3; ++kind) {
        if (Inventaire* inventory = perso->FindInventory(kind)) {
            for (CNamedObject* item : inventory->Items()) {
                Post(m_ItemsGiven, 1, static_cast<uint32_t>(item->GetId()), kind, 1);
            }
        }
    }
    // Works from GetPlayer, so it has to follow SetPlayer.
    RefreshItemStates();
    return true;
}

bool CAEngine::SetTrackedEntity(int entity) {
    return m_World.TrackEntity(entity);
}

bool CAEngine::SendPulse(int pulse, int entity) {
    return m_World.SendEvent(pulse, entity);
}

bool CAEngine::SendPulseByName(const char* name, int entity) {
    return m_World.SendEvent(FindPulseId(name), entity);
}

// Entity -1 stands for the player.
bool CAEngine::SendPlayerPulse(int pulse) {
    return m_World.SendEvent(pulse, -1);
}

bool CAEngine::MoveToObject(int entity, int target) {
    return m_World.PlaceAtEntity(entity, target, true);
}

int CAEngine::FindPulseId(const char* name) {
    return m_World.FindPulseId(name);
}

bool CAEngine::LoadAccess(unsigned scope, unsigned object, bool active) {
    if (scope > 2) return false;
    if (!m_World.LoadObjet(object, -1, -1)) return false;
    if (!active) m_World.SetActive(AsId(object), false);
    // This node is what lets UnloadAccessList unload the object when its scope closes.
    m_Access[scope].Insert(new CNamedObject(AsId(object), 0));
    return true;
}

// scope must be the one given to LoadAccess, or the node stays in its list. The delete relies on a
// node unlinking itself from the list; if none is found, deleting null does nothing.
bool CAEngine::UnloadAccess(unsigned scope, unsigned object) {
    if (scope < 3) delete m_Access[scope].FindById(AsId(object));
    m_World.UnloadEntity(4, AsId(object));
    return true;
}

bool CAEngine::AddInventory(unsigned id, unsigned kind) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    perso->Inventories().Insert(new Inventaire(kind));
    return true;
}

// The interface command goes out for whichever character is named, and also when no such inventory
// existed.
bool CAEngine::DeleteInventory(unsigned id, unsigned kind) {
    Perso* perso = FindPerso(id);
    if (!perso) return false;
    delete perso->FindInventory(kind);
    Post(m_InterfaceCommands, 15, 5, kind, 0);
    return true;
}

bool CAEngine::HasInventory(unsigned id, unsigned kind) {
    Perso* perso = FindPerso(id);
    return perso && perso->FindInventory(kind);
}

bool CAEngine::PutInInventory(unsigned id, unsigned kind, unsigned item) {
    Perso* perso = FindPerso(id);
    Inventaire* inventory = perso ? perso->FindInventory(kind) : nullptr;
    return inventory && inventory->Add(item);
}

// True means that the character has such an inventory, not that the item was in it.
bool CAEngine::RemoveFromInventory(unsigned id, unsigned kind, unsigned item) {
    Perso* perso = FindPerso(id);
    Inventaire* inventory = perso ? perso->FindInventory(kind) : nullptr;
    if (!inventory) return false;
    inventory->Remove(item);
    return true;
}

bool CAEngine::OwnsItem(unsigned id, unsigned kind, unsigned item) {
    Perso* perso = FindPerso(id);
    Inventaire* inventory = perso ? perso->FindInventory(kind) : nullptr;
    return inventory && inventory->Owns(item);
}

int CAEngine::GetInventoryCount(unsigned id, unsigned kind) {
    Perso* perso = FindPerso(id);
    Inventaire* inventory = perso ? perso->FindInventory(kind) : nullptr;
    return inventory ? inventory->GetCount() : 0;
}

// Gives 0 without the inventory and -1 outside its range. With 3 items, n = -1 gives the first, n
// = 1 the third, and n = 2 leads to position 3 and so to -1.
int CAEngine::GetInventoryItem(unsigned id, unsigned kind, int n) {
    Perso* perso = FindPerso(id);
    Inventaire* inventory = perso ? perso->FindInventory(kind) : nullptr;
    if (!inventory) return 0;
    // Position n + 1 counted from 0: every caller asks for position j with n = j - 1.
    long long position = static_cast<long long>(n) + 1;
    if (position < 0 || position >= inventory->GetCount()) return -1;
    return inventory->Items().GetAt(static_cast<int>(position))->GetId();
}

// quiet goes out as the last argument of the message; HandleMessage passes false. Nothing is
// posted if the inventory refuses the item.
bool CAEngine::GiveToPlayer(unsigned kind, unsigned item, bool quiet) {
    if (!PutInInventory(static_cast<unsigned>(GetPlayer()), kind, item)) return false;
    Post(m_ItemsGiven, 1, item, kind, quiet ? 1 : 0);
    RefreshItemStates();
    return true;
}

bool CAEngine::TakeFromPlayer(unsigned kind, unsigned item) {
    if (!RemoveFromInventory(static_cast<unsigned>(GetPlayer()), kind, item)) return false;
    Post(m_ItemsTaken, 2, item, kind, 0);
    return true;
}

// Posts a state for each third-kind item of the player: 5 while the world reports its trigger as
// active, otherwise 1. Without a player or such an inventory nothing is posted.
void CAEngine::RefreshItemStates() {
    int player = GetPlayer();
    if (player < 0) return;
    Perso* perso = FindPerso(static_cast<unsigned>(player));
    Inventaire* inventory =
        perso ? perso->FindInventory(static_cast<unsigned>(m_ThirdKind)) : nullptr;
    if (!inventory) return;
    for (CNamedObject* item : inventory->Items()) {
        unsigned id = static_cast<unsigned>(item->GetId());
        Post(m_ItemStates, 3, id, static_cast<uint32_t>(m_ThirdKind),
             m_World.IsVirtTrigActive(id) ? 5 : 1);
    }
}

// Sets a link on or off, creating it on first use. The search covers the exact scope, so a link
// with the same id at another scope stays as it is and a separate one is made. T has to be the
// link type that the list holds.
template <class T>
bool CAEngine::SetSwitchLink(CObjectList& list, unsigned scope, unsigned id, unsigned area,
                             bool active) {
    LinkArea& container = GetLinkArea(list, area);
    AdvLink* link = container.Root().FindAtLevel(scope, id);
    if (!link) {
        link = new T(scope, id, area, m_World);
        if (!container.Root().Place(link, m_Quest, m_Chapter)) {
            delete link;
            return false;
        }
    }
    link->SetActive(active);
    return true;
}

// This call and the six below it each pair a link type with the list it is filed in; the rest is
// left to SetSwitchLink.
bool CAEngine::SetColliObjLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkColliObj>(m_ColliLinks, scope, id, area, active);
}
bool CAEngine::SetObjDecLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkObjDec>(m_ObjDecLinks, scope, id, area, active);
}
bool CAEngine::SetDecSndLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkDecSnd>(m_DecSndLinks, scope, id, area, active);
}
bool CAEngine::SetExitZILink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkExitZI>(m_ExitZILinks, scope, id, area, active);
}
bool CAEngine::SetExitModLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkExitMod>(m_ExitModLinks, scope, id, area, active);
}
bool CAEngine::SetExitTelLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkExitTel>(m_ExitTelLinks, scope, id, area, active);
}
bool CAEngine::SetExitLandLink(unsigned scope, unsigned id, unsigned area, bool active) {
    return SetSwitchLink<LinkExitLand>(m_ExitLandLinks, scope, id, area, active);
}

// Gives the door's record at this scope and makes it on demand, so a door can be locked or opened
// before it was ever filed. Null means that Place refused the new record.
AdvDoor* CAEngine::GetDoor(unsigned scope, unsigned door, unsigned area) {
    LinkArea& container = GetLinkArea(m_DoorLinks, area);
    if (AdvDoor* found = FindDoorAtScope(scope, door, area)) return found;
    auto* made = new AdvDoor(scope, door, area, m_World);
    if (!container.Root().Place(made, m_Quest, m_Chapter)) {
        delete made;
        return nullptr;
    }
    return made;
}

bool CAEngine::LockDoor(unsigned scope, unsigned door, unsigned area) {
    AdvDoor* found = GetDoor(scope, door, area);
    return found && found->SetLocked(true);
}
bool CAEngine::UnlockDoor(unsigned scope, unsigned door, unsigned area) {
    AdvDoor* found = GetDoor(scope, door, area);
    return found && found->SetLocked(false);
}
bool CAEngine::OpenDoor(unsigned scope, unsigned door, unsigned area, bool immediate) {
    AdvDoor* found = GetDoor(scope, door, area);
    return found && found->Open(immediate);
}
bool CAEngine::CloseDoor(unsigned scope, unsigned door, unsigned area, bool immediate) {
    AdvDoor* found = GetDoor(scope, door, area);
    return found && found->Close(immediate);
}
// Asks without creating a record, unlike the calls above; a door without one counts as unlocked.
bool CAEngine::IsDoorLocked(unsigned door, unsigned area) {
    AdvDoor* found = FindDoorInArea(door, area);
    return found && found->IsLocked();
}

bool CAEngine::LoadFXBox(unsigned scope, unsigned fx, unsigned box, unsigned area, bool active) {
    auto* link = new AdvFX(scope, fx, area, box, active, m_World);
    if (!GetLinkArea(m_FXLinks, area).Root().Place(link, m_Quest, m_Chapter)) {
        delete link;
        return false;
    }
    // Elsewhere the record waits for ApplyArea to load it. In the current area the result is that
    // of the load, and the record stays filed even when the load fails.
    if (GetCurrentArea() == area) return m_World.LoadFXAtBox(fx, box, area, active);
    return true;
}

bool CAEngine::LoadFloatFX(unsigned scope, unsigned fx) {
    if (scope > 2 || !m_World.LoadFloatingFX(fx)) return false;
    // The scope is kept twice: by the choice of list, so that CloseScope unloads the effect, and
    // in the node.
    m_FloatFX[scope].Insert(new CNamedObject(AsId(fx), AsId(scope)));
    return true;
}

bool CAEngine::LoadLinkFX(unsigned, unsigned fx, unsigned character, const char* frame, bool flag) {
    Perso* perso = FindPerso(character);
    return perso && perso->AddLinkedFX(fx, frame, flag);
}

// Moves a floating effect onto a character: the node leaves its scope list, and the character is
// given the scope, which UnlinkFX later uses to put the effect back in a list.
bool CAEngine::LinkFX(unsigned fx, unsigned character, const char* frame) {
    Perso* perso = FindPerso(character);
    if (!perso) return false;
    for (unsigned scope = 0; scope < 3; ++scope) {
        if (CNamedObject* node = m_FloatFX[scope].FindById(AsId(fx))) {
            delete node;
            return perso->LinkFX(scope, fx, frame);
        }
    }
    return false;
}

bool CAEngine::UnlinkFX(unsigned fx, unsigned character) {
    Perso* perso = FindPerso(character);
    unsigned scope = 0;
    if (!perso || !perso->UnlinkFX(fx, scope)) return false;
    // A scope beyond 2 has no list, so list 0 takes the effect.
    m_FloatFX[scope < 3 ? scope : 0].Insert(new CNamedObject(AsId(fx), AsId(scope)));
    return true;
}

bool CAEngine::LoadFX(unsigned, unsigned fx, unsigned character, bool) {
    Perso* perso = FindPerso(character);
    return perso && perso->SetFXP(fx);
}

bool CAEngine::UnloadFX(unsigned fx) {
    for (CNamedObject* node : m_FXLinks) {
        LinkScope& root = static_cast<LinkArea*>(node)->Root();
        if (AdvLink* link = root.Find(fx)) {
            root.Remove(link);
            delete link;
            return true;
        }
    }
    return false;
}

// Looks for a placed effect first. In another area it is just marked, and ApplyArea starts it when
// that area is entered.
bool CAEngine::StartFX(unsigned fx) {
    if (AdvFX* link = FindFX(fx)) {
        link->m_Started = true;
        link->m_Stopped = link->m_Paused = link->m_Resumed = false;
        return GetCurrentArea() == link->GetArea() ? m_World.StartFX(fx) : true;
    }
    // The characters are walked twice, so that a match on m_FXP anywhere wins over an effect
    // carried by an earlier character.
    for (CNamedObject* node : m_Persos) {
        for (AdvLink* link : static_cast<LinkArea*>(node)->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            if (perso->m_FXP == fx) return perso->StartFX(fx, true);
        }
    }
    for (CNamedObject* node : m_Persos) {
        for (AdvLink* link : static_cast<LinkArea*>(node)->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            if (perso->CarriesFX(fx)) return perso->StartFX(fx, false);
        }
    }
    return false;
}

bool CAEngine::StopFX(unsigned fx) {
    if (AdvFX* link = FindFX(fx)) {
        link->m_Stopped = true;
        link->m_Started = link->m_Paused = link->m_Resumed = false;
        return GetCurrentArea() == link->GetArea() ? m_World.StopFX(fx) : true;
    }
    // Unlike StartFX, this searches the characters of the current area alone.
    if (LinkArea* container = FindLinkArea(m_Persos, GetCurrentArea())) {
        for (AdvLink* link : container->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            if (perso->m_FXP == fx) return perso->StopFX(fx, true);
            if (perso->CarriesFX(fx)) return perso->StopFX(fx, false);
        }
    }
    return false;
}

// A placed effect in another area is only marked. Without a placed link the request goes straight
// to the world.
bool CAEngine::PauseFX(unsigned fx) {
    AdvFX* link = FindFX(fx);
    if (link) {
        link->m_Paused = true;
        link->m_Resumed = false;
        if (GetCurrentArea() != link->GetArea()) return true;
    }
    return m_World.PauseFX(fx);
}

bool CAEngine::ResumeFX(unsigned fx) {
    AdvFX* link = FindFX(fx);
    if (link) {
        link->m_Resumed = true;
        link->m_Paused = false;
        if (GetCurrentArea() != link->GetArea()) return true;
    }
    return m_World.ResumeFX(fx);
}

bool CAEngine::IsFXPaused(unsigned fx) {
    AdvFX* link = FindFX(fx);
    return link && link->m_Paused;
}

bool CAEngine::IsFXDone(unsigned fx) {
    AdvFX* link = FindFX(fx);
    return link && link->m_Done;
}

bool CAEngine::LoadSound(unsigned scope, const char* sample, unsigned id) {
    if (scope > 2) return false;
    auto* sound =
        new AdvSound(scope, m_pBank[scope].get(), sample, id, kAdvNone, kAdvNone, false, m_World);
    // Filed before Attach, so the sound stays in its list even if this returns false.
    m_Sound2D[scope].Insert(sound);
    return sound->Attach();
}

bool CAEngine::LoadSound3D(unsigned scope, const char* sample, unsigned id, unsigned box,
                           unsigned area) {
    auto* sound = new AdvSound(scope, GetBank(scope), sample, id, area, box, true, m_World);
    if (!GetLinkArea(m_Sound3D, area).Root().Place(sound, m_Quest, m_Chapter)) {
        delete sound;
        return false;
    }
    // In another area the sound waits, and ApplyArea attaches it on entry.
    return GetCurrentArea() == area ? sound->Attach() : true;
}

// Positional sounds are searched before the scope lists, the same order as in PlaySound and
// StopSound, so a shared id means the positional one.
bool CAEngine::UnloadSound(unsigned id) {
    for (CNamedObject* node : m_Sound3D) {
        LinkScope& root = static_cast<LinkArea*>(node)->Root();
        if (AdvLink* sound = root.Find(id)) {
            root.Remove(sound);
            delete sound;
            return true;
        }
    }
    for (CObjectList& list : m_Sound2D) {
        if (CNamedObject* sound = list.FindById(AsId(id))) {
            delete sound;
            return true;
        }
    }
    return false;
}

bool CAEngine::PlaySound(unsigned id, int volume, bool loop) {
    AdvSound* sound = Find3DSound(id);
    if (!sound) sound = FindScopeSound(id);
    return sound && sound->Play(volume, loop);
}

bool CAEngine::StopSound(unsigned id) {
    AdvSound* sound = Find3DSound(id);
    if (!sound) sound = FindScopeSound(id);
    return sound && sound->Stop();
}

namespace {
// Voices use slot 0, so a line and a script stream do not take each other's place.
constexpr int kScriptSlot = 1;
} // namespace

// Without working streams the call reports success, so a caller can go on in silence.
bool CAEngine::PlayStream(const char* name, int volume) {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return true;
    if (m_pAudio->StreamState(kScriptSlot) == CAudioServices::kStreamPlaying) {
        m_pAudio->StopStream(kScriptSlot, false);
        m_pAudio->DeleteStream(kScriptSlot);
        // Streaming may have stopped working during the stop, so it is asked again.
        if (!m_pAudio->StreamingWorks()) return false;
    }
    // Clears a stream that has finished but still holds the slot.
    m_pAudio->DeleteStream(kScriptSlot);
    CString path = m_SoundFolder;
    path += name ? name : "";
    path += ".qms";
    if (!m_pAudio->OpenSoundStream(kScriptSlot, path.c_str(), 1, volume, 0)) return false;
    return m_pAudio->PlayStream(kScriptSlot);
}

// The stream is not deleted here, which leaves room for a fade; PlayStream or CloseStream frees
// the slot.
bool CAEngine::StopStream(bool fade) {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return true;
    if (m_pAudio->StreamState(kScriptSlot) != CAudioServices::kStreamPlaying) return false;
    return m_pAudio->StopStream(kScriptSlot, fade);
}

// Frees the slot whether or not the stream is still playing; the destructor calls it.
void CAEngine::CloseStream() {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return;
    if (m_pAudio->StreamState(kScriptSlot) == CAudioServices::kStreamPlaying) {
        m_pAudio->StopStream(kScriptSlot, false);
    }
    m_pAudio->DeleteStream(kScriptSlot);
}

bool CAEngine::SetStreamVolume(int volume, bool fade) {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return true;
    if (m_pAudio->StreamState(kScriptSlot) != CAudioServices::kStreamPlaying) return false;
    return m_pAudio->SetStreamVolume(kScriptSlot, volume, fade);
}

// Goes back to the stream's base volume, read from the audio service.
bool CAEngine::RestoreStreamVolume(bool fade) {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) return true;
    if (m_pAudio->StreamState(kScriptSlot) != CAudioServices::kStreamPlaying) return false;
    return m_pAudio->SetStreamVolume(kScriptSlot, m_pAudio->GetStreamBaseVolume(kScriptSlot), fade);
}

// Without working streams the volume is 0 and the call succeeds; with no stream playing it returns
// false and leaves volume as it was.
bool CAEngine::GetStreamVolume(int& volume) {
    if (!m_pAudio || !m_pAudio->StreamingWorks()) {
        volume = 0;
        return true;
    }
    if (m_pAudio->StreamState(kScriptSlot) != CAudioServices::kStreamPlaying) return false;
    volume = static_cast<int>(m_pAudio->GetStreamVolume(kScriptSlot));
    return true;
}
