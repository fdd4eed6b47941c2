/*
 * Plays an entity's sounds through numbered groups of voices in a sound bank. LoadSounds turns the
 * definitions of three levels into these groups and attaches to each voice a cue with its
 * probability, volume, state and a delay or loop flag. UpdateSounds then walks the groups and
 * compares the cues with the entity's animation names and change flags, so these must be set for
 * the step before it runs. StopSounds silences the groups, ReleaseSounds removes them, and
 * RefreshSoundDistances adjusts or reloads them. The calls after loading find the groups from
 * m_SoundBaseId, which LoadSounds sets.
 */
#include <cstdint>
#include <limits>

#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/entity_script.h"
#include "entities/entity_sound.h"
#include "entities/world_link.h"
#include "foundation/errors.h"
#include "foundation/random.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"

namespace {

// Held in 64 bits so that a base plus an offset can be compared with it before being narrowed to a
// 32-bit id.
constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
// Group blocks of an entity: ambient, weighted set, state groups, state sets, synchronised.
constexpr int kWeighted = 1, kStates = 100, kStateSets = 200, kAtStart = 300, kAtEnd = 301;
// Used when there is no m_pDecMan or it gives no distances for the module.
constexpr float kDefaultMinDistance = 3.0f, kDefaultMaxDistance = 30.0f;

// Sounds are loaded at set-up only when a bank and definitions were given.
bool HasSounds(const CEntite& entity) {
    // LoadSounds clears m_pSoundBank when the ids do not fit, and the other sound methods then
    // return at once.
    if (!entity.m_pSoundBank) return false;
    for (const CObjectList* list : entity.m_pSoundDefs)
        if (list) return true;
    return false;
}

// Callers use the result without a test, so a voice put in one of the entity's groups must carry a
// cue, as load in LoadSounds ensures.
CSoundCue* CueOf(CNamedObject* voice) {
    return static_cast<CSoundCue*>(static_cast<CSndVoice*>(voice)->m_pAttachment);
}

// A roll of 0 to scale - 1 from the entities' generator, as the game's rand() gave it.
int Roll(int scale) {
    return static_cast<int>(float(EntityRandom().Next()) * 0.000030518509f * float(scale));
}

// The source's largest distance is the maximum / 32; the minimum is not used.
void SetDistances(CSndVoice& voice, float maximum) {
    if (auto* voice3D = dynamic_cast<CSndVoice3D*>(&voice))
        voice3D->SetMaxDistance(0.0f, maximum, false);
}

void Follow(CSndVoice& voice, const CVector3& position) {
    if (auto* voice3D = dynamic_cast<CSndVoice3D*>(&voice)) voice3D->SetPosition(position, true);
}

// Takes a 64-bit id so that callers can add offsets without overflow. An id outside 32 bits gives
// null, just like a missing group.
CSndGroup* FindGroup(CSndBank& bank, int64_t id) {
    if (id < std::numeric_limits<int32_t>::min() || id > kLargest) return nullptr;
    return static_cast<CSndGroup*>(bank.m_Groups.FindById(static_cast<int>(id)));
}

// Ambient logic: a sure sound without delay loops; the others are tried once per delay.
void RunAmbient(CSndVoice& voice, CSoundCue& cue, double seconds, const CVector3& position) {
    if (!cue.m_Enabled) return;
    // Probability 100 without a delay means a continuous sound: it is looped, and started again
    // here whenever something has stopped it.
    if (cue.m_Probability == 100 && cue.m_Value == 0) {
        if (!voice.IsPlaying()) {
            Follow(voice, position);
            voice.SetVolume(cue.m_Volume);
            voice.Play(1);
        }
    } else if (!voice.IsPlaying()) {
        // The timer advances while the voice is silent, so the delay runs from the end of one
        // sound to the next try.
        cue.m_Timer += seconds;
        // Whole seconds are compared: with m_Value 5, a timer of 4.9 waits and 5.0 tries. The
        // timer is cleared before the roll, so a failed roll costs a full new delay.
        if (static_cast<int64_t>(cue.m_Timer) >= cue.m_Value) {
            cue.m_Timer = 0.0;
            // The bound is included: a probability of 30 passes on rolls 0 to 30.
            if (Roll(100) <= cue.m_Probability) {
                Follow(voice, position);
                voice.SetVolume(cue.m_Volume);
                voice.Play(0);
            }
        }
    }
    if (voice.IsPlaying()) Follow(voice, position);
}

// Plays one voice of the group at a time. While it sounds it is just moved; once it ends, its
// delay is waited out and a roll picks the next voice by range. With ranges 0 to 50, 50 to 80 and
// 80 to 95, a roll of 60 picks the second voice and a roll of 96 picks none.
void RunSelector(CSndBank& bank, CSyncSoundSelector& selector, double seconds,
                 const CVector3& position) {
    CSndGroup* group = FindGroup(bank, selector.GetId());
    if (!group) return;
    if (selector.m_CurrentVoice >= 0) {
        auto* voice = static_cast<CSndVoice*>(group->m_Voices.FindById(selector.m_CurrentVoice));
        if (voice && voice->IsPlaying()) {
            Follow(*voice, position);
            return;
        }
        // The delay belongs to the voice that has just finished, so it is read before that voice
        // is forgotten. A voice no longer in the group gives no delay.
        selector.m_Delay = voice ? CueOf(voice)->m_Value : 0;
        selector.m_CurrentVoice = -1;
    }
    selector.m_Timer += seconds;
    // Unlike in RunAmbient, the truncated timer must exceed the delay: a delay of 2 lasts until
    // the timer reaches 3.0.
    if (static_cast<int64_t>(selector.m_Timer) <= selector.m_Delay) return;
    // Cleared before the draw, so a roll that hits no enabled range waits for m_Delay again.
    selector.m_Timer = 0.0;
    const int c = Roll(99);
    for (CNamedObject* node : group->m_Voices) {
        CSoundCue& cue = *CueOf(node);
        if (!cue.m_Enabled || c < cue.m_RangeStart || c >= cue.m_RangeEnd) continue;
        auto& voice = *static_cast<CSndVoice*>(node);
        Follow(voice, position);
        voice.SetVolume(cue.m_Volume);
        voice.Play(0);
        selector.m_CurrentVoice = node->GetId();
        return;
    }
}

// m_Delay is kept, so when the selector runs again it first waits out the delay of the last voice
// that finished.
void StopSelector(CSndBank& bank, CSyncSoundSelector& selector) {
    if (CSndGroup* group = FindGroup(bank, selector.GetId()))
        if (auto* voice = group->m_Voices.FindById(selector.m_CurrentVoice))
            static_cast<CSndVoice*>(voice)->Stop();
    selector.m_Timer = 0.0;
    selector.m_CurrentVoice = -1;
}

} // namespace

// For kSoundSync the two flags become 0 or 1, and a value other than 1 counts as 0. The other
// kinds keep their delay in m_Third, which ends up in the cue's m_Value.
CEntitySoundDef::CEntitySoundDef(const CEntitySoundValues& values, int kind)
    : CNamedObject(values.file.c_str(), values.id, 0), m_File(values.file), m_Volume(values.volume),
      m_Probability(values.probability), m_State(values.state) {
    if (kind == kSoundSync) {
        m_AtStart = values.atStart == 1 ? 1 : 0;
        m_Loop = values.loop == 1 ? 1 : 0;
    } else {
        m_Third = values.delay;
    }
}

// A ground of 0 to 5 adds an underscore and one letter: "step" with ground 2 becomes "step_P".
// Outside that range the name stays as it is.
CString SoundVariantName(const char* name, int ground) {
    CString variant(name ? name : "");
    if (ground < 0 || ground > 5) return variant;
    variant += '_';
    variant += "HTPNCM"[ground];
    return variant;
}

bool CEntite::LoadSounds() {
    if (!HasSounds(*this)) return false;
    // Entities are 2000 ids apart, with the upper half for m_AlterEgo: entity 12 starts at 24000,
    // or at 25000 with that flag. The product can exceed 32 bits, hence the wider type.
    const int64_t base = int64_t(GetId()) * 2000 + (m_AlterEgo ? 1000 : 0);
    // Counts the kSoundStatEx definitions as an upper bound for the state sets, since definitions
    // of the same state share one set.
    int stateNames = 0;
    for (int level = 0; level < 3; ++level)
        if (const CObjectList* list = m_pSoundDefs[level * kSoundKindCount + kSoundStatEx])
            stateNames += list->GetCount();
    // Every group id the entity can use must be a 32-bit id.
    if (base < std::numeric_limits<int32_t>::min() || base + kStateSets + stateNames > kLargest ||
        base + kAtEnd > kLargest) {
        WarningMessage("CEntite::LoadSounds():\nentite #%d: identifiants de sons hors limites, "
                       "entite sans sons",
                       GetId());
        m_pSoundBank = nullptr;
        return false;
    }
    m_SoundBaseId = static_cast<int32_t>(base);
    CSndBank& bank = *m_pSoundBank;
    float minimum = kDefaultMinDistance, maximum = kDefaultMaxDistance;
    if (!m_pDecMan || !m_pDecMan->GetSoundDist(minimum, maximum, m_Module)) {
        // Set again because a failed call may already have written to them.
        minimum = kDefaultMinDistance;
        maximum = kDefaultMaxDistance;
    }
    // Remembered so that RefreshSoundDistances can tell when the loaded variants no longer fit.
    m_SoundGround = m_pDecMan ? m_pDecMan->GetAmbientEnv(m_Module) : 0;
    // Tries the variant for the ground first, then the plain file. Null means that neither loaded,
    // and the definition is then skipped. The caller fills m_Value, as its meaning depends on the
    // kind of sound.
    auto load = [&](int group, const CEntitySoundDef& def) -> CSndVoice* {
        CSndVoice* voice = bank.AddGroupVoice3D(
            group, SoundVariantName(def.m_File.c_str(), m_SoundGround).c_str(), def.GetId(), true);
        if (!voice) voice = bank.AddGroupVoice3D(group, def.m_File.c_str(), def.GetId(), true);
        if (!voice) return nullptr;
        SetDistances(*voice, maximum);
        auto* cue = new CSoundCue;
        cue->m_Probability = def.m_Probability;
        cue->m_Volume = def.m_Volume;
        cue->m_State = def.m_State;
        voice->m_pAttachment = cue;
        return voice;
    };
    auto each = [&](int kind, auto&& action) {
        for (int level = 0; level < 3; ++level)
            if (const CObjectList* list = m_pSoundDefs[level * kSoundKindCount + kind])
                for (CNamedObject* node : *list) action(*static_cast<CEntitySoundDef*>(node));
    };
    // Lays the ranges end to end with the end excluded: probabilities 50 and 30 give 0 to 50 and
    // 50 to 80. A file that failed to load takes no range, so the next one moves down.
    auto weigh = [&](CSndVoice* voice, CSyncSoundSelector& selector, const CEntitySoundDef& def) {
        if (!voice) return;
        CSoundCue& cue = *CueOf(voice);
        cue.m_RangeStart = selector.m_Total;
        cue.m_RangeEnd = selector.m_Total + def.m_Probability;
        selector.m_Total += def.m_Probability;
        cue.m_Value = def.m_Third;
    };

    bank.AddGroup(GetName() ? GetName() : "", m_SoundBaseId);
    each(kSoundGlob, [&](const CEntitySoundDef& def) {
        if (CSndVoice* voice = load(m_SoundBaseId, def)) CueOf(voice)->m_Value = def.m_Third;
    });

    bool weighted = false;
    each(kSoundGlobEx, [&](const CEntitySoundDef&) { weighted = true; });
    if (weighted) {
        auto selector = std::make_unique<CSyncSoundSelector>(GetName(), m_SoundBaseId + kWeighted);
        bank.AddGroup(GetName() ? GetName() : "", selector->GetId());
        each(kSoundGlobEx, [&](const CEntitySoundDef& def) {
            weigh(load(selector->GetId(), def), *selector, def);
        });
        m_pSoundSelector = std::move(selector);
    }

    // Ids are handed out without gaps, because the loops in UpdateSounds, StopSounds and
    // ReleaseSounds end at the first missing id. Offsets 100 to 199 hold a hundred states; a
    // definition for a further state is skipped.
    int nextState = m_SoundBaseId + kStates;
    each(kSoundStat, [&](const CEntitySoundDef& def) {
        CSndGroup* group = nullptr;
        for (int id = m_SoundBaseId + kStates; id < nextState && !group; ++id) {
            CSndGroup* candidate = FindGroup(bank, id);
            if (candidate && def.m_State == candidate->GetName()) group = candidate;
        }
        if (!group) {
            // The state groups end before the state sets' block.
            if (nextState >= m_SoundBaseId + kStateSets) return;
            bank.AddGroup(def.m_State.c_str(), nextState);
            group = FindGroup(bank, nextState++);
        }
        if (CSndVoice* voice = load(group->GetId(), def)) CueOf(voice)->m_Value = def.m_Third;
    });

    int nextSet = m_SoundBaseId + kStateSets;
    each(kSoundStatEx, [&](const CEntitySoundDef& def) {
        CSyncSoundSelector* selector = nullptr;
        for (CNamedObject* node : m_AnimSoundGroups)
            if (static_cast<CSyncSoundSelector*>(node)->m_State == def.m_State)
                selector = static_cast<CSyncSoundSelector*>(node);
        if (!selector) {
            // The selector and its bank group must have the same id, since RunSelector and
            // StopSelector find the group through the selector.
            selector = new CSyncSoundSelector(def.m_State.c_str(), nextSet++);
            selector->m_State = def.m_State;
            m_AnimSoundGroups.Insert(selector);
            bank.AddGroup(def.m_State.c_str(), selector->GetId());
        }
        weigh(load(selector->GetId(), def), *selector, def);
    });

    bank.AddGroup(GetName() ? GetName() : "", m_SoundBaseId + kAtStart);
    bank.AddGroup(GetName() ? GetName() : "", m_SoundBaseId + kAtEnd);
    // In these two groups m_Value holds the loop flag, not a delay.
    each(kSoundSync, [&](const CEntitySoundDef& def) {
        if (CSndVoice* voice = load(m_SoundBaseId + (def.m_AtStart ? kAtStart : kAtEnd), def))
            CueOf(voice)->m_Value = def.m_Loop;
    });
    return true;
}

void CEntite::UpdateSounds(double seconds) {
    if (!HasSounds(*this)) return;
    CSndBank& bank = *m_pSoundBank;
    const CVector3 position = m_BodyFrame.GetPosition(RootFrame());
    const int64_t base = m_SoundBaseId;

    if (CSndGroup* ambient = FindGroup(bank, base))
        for (CNamedObject* voice : ambient->m_Voices)
            RunAmbient(*static_cast<CSndVoice*>(voice), *CueOf(voice), seconds, position);

    if (m_pSoundSelector)
        RunSelector(bank, *static_cast<CSyncSoundSelector*>(m_pSoundSelector.get()), seconds,
                    position);

    for (int64_t id = base + kStates; id < base + kStateSets; ++id) {
        CSndGroup* group = FindGroup(bank, id);
        if (!group) break;
        CNamedObject* first = group->m_Voices.GetHead();
        // The voices of a group share one state, so the first speaks for all. A group whose files
        // all failed has no head and falls through to a loop that does nothing.
        if (first && CueOf(first)->m_State != m_AnimName.c_str()) {
            bank.StopGroup(group->GetId());
            continue;
        }
        for (CNamedObject* voice : group->m_Voices)
            RunAmbient(*static_cast<CSndVoice*>(voice), *CueOf(voice), seconds, position);
    }

    for (CNamedObject* node : m_AnimSoundGroups) {
        auto& selector = *static_cast<CSyncSoundSelector*>(node);
        // Repeated at each update while another state is current, which also holds the selector's
        // timer at zero.
        if (selector.m_State != m_AnimName.c_str())
            StopSelector(bank, selector);
        else
            RunSelector(bank, selector, seconds, position);
    }

    if (CSndGroup* group = FindGroup(bank, base + kAtStart)) {
        for (CNamedObject* node : group->m_Voices) {
            auto& voice = *static_cast<CSndVoice*>(node);
            CSoundCue& cue = *CueOf(node);
            const bool current = cue.m_State == m_AnimName.c_str();
            // A looped voice would not end by itself once its state is left; unlooped voices may
            // finish.
            if (!current && m_StateChanged && cue.m_Value && voice.IsPlaying()) voice.Stop();
            // m_StateChanged is also set when a state repeats itself. The name test then lets a
            // voice that is still sounding carry on, whereas arriving from another state starts it
            // again.
            if (current && m_StateChanged &&
                (!(m_PrevAnimName == m_AnimName.c_str()) || !voice.IsPlaying()) &&
                Roll(100) <= cue.m_Probability) {
                Follow(voice, position);
                voice.SetVolume(cue.m_Volume);
                voice.Play(cue.m_Value ? 1 : 0);
            }
            if (voice.IsPlaying()) Follow(voice, position);
        }
    }

    if (CSndGroup* group = FindGroup(bank, base + kAtEnd)) {
        for (CNamedObject* node : group->m_Voices) {
            auto& voice = *static_cast<CSndVoice*>(node);
            CSoundCue& cue = *CueOf(node);
            // These sounds belong to the state whose animation has just ended, hence the previous
            // name. The roll comes last, so the generator advances just for matching cues.
            if (m_AnimEnded && cue.m_State == m_PrevAnimName.c_str() &&
                Roll(100) <= cue.m_Probability) {
                Follow(voice, position);
                voice.SetVolume(cue.m_Volume);
                voice.Play(0);
            }
            if (voice.IsPlaying()) Follow(voice, position);
        }
    }
}

void CEntite::StopSounds() {
    if (!HasSounds(*this)) return;
    CSndBank& bank = *m_pSoundBank;
    const int64_t base = m_SoundBaseId;
    for (int64_t id : {base, base + kWeighted})
        if (FindGroup(bank, id)) bank.StopGroup(int(id));
    for (int64_t id = base + kStates; id < base + kStateSets && FindGroup(bank, id); ++id)
        bank.StopGroup(int(id));
    // Besides stopping the group, this resets the selector, so that it does not take the stopped
    // voice for one that ended by itself.
    for (CNamedObject* node : m_AnimSoundGroups) {
        StopSelector(bank, *static_cast<CSyncSoundSelector*>(node));
        bank.StopGroup(node->GetId());
    }
    for (int64_t id : {base + kAtStart, base + kAtEnd})
        if (FindGroup(bank, id)) bank.StopGroup(int(id));
}

// The bank and the definitions stay set, so LoadSounds can build the groups again afterwards.
void CEntite::ReleaseSounds() {
    if (!HasSounds(*this)) return;
    CSndBank& bank = *m_pSoundBank;
    const int64_t base = m_SoundBaseId;
    for (int64_t id : {base, base + kWeighted})
        if (FindGroup(bank, id)) bank.RemoveGroup(int(id));
    for (int64_t id = base + kStates; id < base + kStateSets && FindGroup(bank, id); ++id)
        bank.RemoveGroup(int(id));
    // The group ids are read from the selectors, so the groups must go before DeleteAll destroys
    // these.
    for (CNamedObject* node : m_AnimSoundGroups) bank.RemoveGroup(node->GetId());
    for (int64_t id : {base + kAtStart, base + kAtEnd})
        if (FindGroup(bank, id)) bank.RemoveGroup(int(id));
    m_pSoundSelector.reset();
    m_AnimSoundGroups.DeleteAll();
}

void CEntite::RefreshSoundDistances() {
    if (!HasSounds(*this)) return;
    const int ground = m_pDecMan ? m_pDecMan->GetAmbientEnv(m_Module) : 0;
    // Another ground calls for other file variants, so the groups are rebuilt; LoadSounds also
    // applies the new distances.
    if (ground != m_SoundGround) {
        ReleaseSounds();
        LoadSounds();
        return;
    }
    float minimum = kDefaultMinDistance, maximum = kDefaultMaxDistance;
    if (!m_pDecMan || !m_pDecMan->GetSoundDist(minimum, maximum, m_Module))
        maximum = kDefaultMaxDistance;
    CSndBank& bank = *m_pSoundBank;
    // Covers offsets 0 to 301, which leaves the groups in the other half of the entity's 2000 ids
    // alone.
    const int64_t first = m_SoundBaseId, last = first + kAtEnd;
    for (CNamedObject* node : bank.m_Groups) {
        if (node->GetId() < first || node->GetId() > last) continue;
        for (CNamedObject* voice : static_cast<CSndGroup*>(node)->m_Voices)
            SetDistances(*static_cast<CSndVoice*>(voice), maximum);
    }
}
