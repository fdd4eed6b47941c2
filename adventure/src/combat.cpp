/*
 * Stages fights: the constructors load the objects or weapons hidden, Begin places and arms the
 * fighters and starts their states, camera and sounds, and CheckEnd takes the staging down again.
 * The two are tied by m_RunningFighters, which Begin raises for each fighter it can watch and
 * FighterDone lowers. CheckEnd therefore has to be called repeatedly until it answers false, the
 * one time it ends the fight. AdvFight only keeps its participants loaded for as long as it lives.
 */
#include "adventure/audio_services.h"
#include "adventure/fight.h"
#include "adventure/world_services.h"
#include "as_id.h"
#include "foundation/archive.h"
#include "foundation/errors.h"

#include <cstdio>

namespace {

// Loads the objects in order and hides them; the first refusal stops there and nothing counts
// as loaded.
bool LoadHidden(CWorldServices& world, std::initializer_list<unsigned> objects) {
    for (unsigned object : objects) {
        // An empty slot is not a refusal, so a fighter without weapons still counts as loaded.
        if (object == kAdvNone) continue;
        if (!world.LoadObjet(object, -1, -1)) return false;
        world.SetActive(AsId(object), false);
    }
    return true;
}

} // namespace

AdvFight::AdvFight(CWorldServices* world, unsigned scope, unsigned id, unsigned area,
                   std::vector<CEventObjNode> participants)
    : AdvLink(scope, id, area), m_pWorld(world), m_Participants(std::move(participants)) {
    m_Active = true;
    if (!m_pWorld) return;
    for (CEventObjNode& node : m_Participants)
        node.m_Loaded = LoadHidden(*m_pWorld, {node.m_Object});
}

AdvFight::~AdvFight() {
    if (!m_pWorld) return;
    for (const CEventObjNode& node : m_Participants) {
        // Only what the constructor managed to load is unloaded, so loads and unloads stay matched
        // for each node.
        if (node.m_Loaded && node.m_Object != kAdvNone)
            m_pWorld->UnloadEntity(4, AsId(node.m_Object));
    }
}

CCombat::CCombat(unsigned scope, unsigned id, unsigned area) : AdvLink(scope, id, area) {
    m_Active = true;
}

CCombat::CCombat(CWorldServices& world, CAudioServices* audio, unsigned scope, unsigned id,
                 unsigned area, std::vector<CCombatFighter> fighters, unsigned camera,
                 unsigned target, const char* soundFolder)
    : AdvLink(scope, id, area), m_pWorld(&world), m_pAudio(audio), m_Fighters(std::move(fighters)),
      m_Camera(camera), m_Target(target), m_SoundFolder(soundFolder ? soundFolder : "") {
    m_Active = true;
    for (CCombatFighter& fighter : m_Fighters) {
        fighter.m_Loaded = LoadHidden(world, {fighter.m_LWeapon, fighter.m_RWeapon});
    }
}

CCombat::~CCombat() {
    // The voices come from the bank, so they are stopped in the body, while m_pBank still exists.
    if (m_pBank) {
        for (Voice& voice : m_Voices) voice.m_pVoice->Stop();
    }
    if (!m_pWorld) return;
    for (const CCombatFighter& fighter : m_Fighters) {
        if (!fighter.m_Loaded) continue;
        for (unsigned weapon : {fighter.m_LWeapon, fighter.m_RWeapon}) {
            if (weapon != kAdvNone) m_pWorld->UnloadEntity(4, AsId(weapon));
        }
    }
}

void CCombat::Begin(unsigned object) {
    // A second Begin would file every watcher twice and the count would never come back to 0.
    if (!m_pWorld || m_Running) return;
    CWorldServices& world = *m_pWorld;
    if (m_Fighters.empty()) return;
    // Slot 0 belongs to the player: its id is filled in at each start and replaces whatever the
    // list carried there.
    m_Fighters[0].m_Fighter = static_cast<unsigned>(world.GetPlayerID());
    const int hero = Hero();
    unsigned module = 0;
    world.GetEntityModule(hero, module);
    if (object != kAdvNone) world.AttachObject(hero, object, 1);
    world.Lock(-1, true);
    m_RunningFighters = 0;
    for (const CCombatFighter& fighter : m_Fighters) {
        const int entity = AsId(fighter.m_Fighter);
        world.SetCollideEntities(entity, false);
        world.MoveToBox(entity, fighter.m_Box, 1);
        if (fighter.m_LWeapon != kAdvNone) world.AttachObject(entity, fighter.m_LWeapon, 0);
        if (fighter.m_RWeapon != kAdvNone) world.AttachObject(entity, fighter.m_RWeapon, 1);
        if (!world.IsActive(entity)) world.SetActive(entity, true);
        // A fighter the world does not have would never report the end of its state and would
        // hold the hero for good: it is not waited for.
        if (WatchState(world, entity, fighter.m_State.c_str(), AsId(GetID()))) {
            ++m_RunningFighters;
        } else {
            char text[160];
            std::snprintf(text, sizeof text,
                          "CCombat::Begin() : combattant #%d absent, état '%s' non suivi\n", entity,
                          fighter.m_State.c_str());
            DebugOutput(text);
        }
        // Set after the watch is requested, and also for a fighter that is not waited for.
        world.SetState(entity, fighter.m_State.c_str());
        if (!fighter.m_Sound.IsEmpty() && m_pAudio && m_pAudio->SoundAvailable()) {
            // The bank is made for the first fighter with a sound and shared by the later ones.
            // When it cannot be made, the fight goes on without that sound.
            if (!m_pBank) m_pBank = m_pAudio->CreateBank(m_SoundFolder.c_str());
            CSoundVoicePort* voice =
                m_pBank ? m_pBank->AddVoice3D(fighter.m_Sound.c_str(), kAdvNone) : nullptr;
            if (voice) {
                m_Voices.push_back({voice, fighter.m_Volume, fighter.m_Sound});
                world.PlaceVoiceAt(voice, entity, 0);
            }
        }
    }
    if (m_Camera == kAdvNone) {
        m_SavedTarget = kAdvNone;
    } else {
        int target = -1;
        world.GetTargetID(target);
        // The tracked entity is noted before TrackEntity replaces it, so that CheckEnd can put it
        // back.
        m_SavedTarget = static_cast<unsigned>(target);
        world.TrackEntity(AsId(m_Target));
        world.EnableCamera(m_Camera, AsId(module));
        world.ForceCamera(m_Camera, AsId(module), false);
        world.FixCamera();
    }
    // Voices start only once the fighters and the camera are in place. One that fails to start
    // costs a warning, not the fight.
    for (Voice& voice : m_Voices) {
        voice.m_pVoice->SetVolume(voice.m_Volume);
        if (!voice.m_pVoice->Play(false)) {
            WarningMessage("CCombat::Begin() :\néchec lancement son '%s'...",
                           voice.m_Sound.c_str());
        }
    }
    m_Done = false;
    // If no fighter could be watched, the count is 0 here and the next CheckEnd ends the fight at
    // once.
    m_Running = true;
}

bool CCombat::CheckEnd() {
    // True means that nothing ended in this call. With three watched fighters it stays true until
    // the third FighterDone brings the count to 0.
    if (!m_pWorld || !m_Running || m_RunningFighters != 0) return true;
    CWorldServices& world = *m_pWorld;
    for (Voice& voice : m_Voices) voice.m_pVoice->Stop();
    // The voice pointers are dropped before the bank that supplied them, so none is left dangling.
    m_Voices.clear();
    m_pBank.reset();
    const int hero = Hero();
    unsigned module = 0;
    world.GetEntityModule(hero, module);
    world.DetachObject(hero, 1);
    world.Lock(-1, false);
    for (const CCombatFighter& fighter : m_Fighters) {
        const int entity = AsId(fighter.m_Fighter);
        if (fighter.m_LWeapon != kAdvNone) world.DetachObject(entity, 0);
        if (fighter.m_RWeapon != kAdvNone) world.DetachObject(entity, 1);
        // A fighter marked m_Dead is made dead only now, after its state has played and its
        // weapons are off.
        if (fighter.m_Dead) world.SetDead(entity);
        world.SetCollideEntities(entity, true);
    }
    m_Running = false;
    m_Done = true;
    ++m_Count;
    if (m_Camera != kAdvNone) {
        world.UnlockCamera();
        world.DisableCamera(m_Camera, AsId(module));
        if (m_SavedTarget != kAdvNone) world.TrackEntity(AsId(m_SavedTarget));
    }
    return false;
}

bool CCombat::FighterDone() {
    --m_RunningFighters;
    return true;
}

// Hands out the dead fighters one per call, in list order, by resuming after m_DeadCursor. With
// the cursor at 0 and entries 2 and 4 dead, the calls give entry 2, entry 4, then kAdvNone. The
// cursor moves only on a hit and does not go back, so an earlier entry that dies later is not
// reported.
unsigned CCombat::NextDeadFighter() {
    if (!m_pWorld) return kAdvNone;
    for (int i = m_DeadCursor + 1; i < static_cast<int>(m_Fighters.size()); ++i) {
        if (m_pWorld->IsDead(AsId(m_Fighters[static_cast<std::size_t>(i)].m_Fighter))) {
            m_DeadCursor = i;
            return m_Fighters[static_cast<std::size_t>(i)].m_Fighter;
        }
    }
    return kAdvNone;
}

bool CCombat::IsFighterDead(unsigned fighter) {
    if (!m_pWorld) return false;
    for (const CCombatFighter& entry : m_Fighters) {
        // Only fighters of this combat are looked up; another id gives false whatever its state in
        // the world.
        if (entry.m_Fighter == fighter) return m_pWorld->IsDead(AsId(fighter));
    }
    return false;
}

bool CCombat::Save() const {
    // Only the outcome is saved; the fighters and a fight in progress are not part of the block.
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class ", "Combat") && ok;
    ok = CArchiveWriter::WriteUInt("ID    ", GetID()) && ok;
    ok = CArchiveWriter::WriteBool("Done  ", m_Done) && ok;
    ok = CArchiveWriter::WriteUInt("Count ", m_Count) && ok;
    return CArchiveWriter::EndBlock() && ok;
}
