#pragma once

#include "adventure/link.h"
#include "adventure/marker_watch.h"
#include "foundation/string.h"

#include <memory>
#include <vector>

class CAudioServices;
class CSoundBankPort;
class CSoundVoicePort;
class CWorldServices;

// One participant of a fight: the inventory object that selects it, the combat it starts and the
// object handed to that combat (loaded hidden while the definition lives).
struct CEventObjNode {
    unsigned m_ID = kAdvNone;
    unsigned m_Combat = kAdvNone;
    unsigned m_Object = kAdvNone;
    bool m_Loaded = false; // the object was loaded and is unloaded with the definition
};

// A fight definition: the objects the player may fight with, mapped to combats.
class AdvFight : public AdvLink {
public:
    // Without a world nothing is loaded (records made by tests of the engine's sequencing).
    AdvFight(CWorldServices* world, unsigned scope, unsigned id, unsigned area,
             std::vector<CEventObjNode> participants);
    ~AdvFight() override;
    bool IsActive() const override { return true; }
    bool SetActive(bool) override { return true; }
    const std::vector<CEventObjNode>& GetParticipants() const { return m_Participants; }

private:
    CWorldServices* m_pWorld;
    std::vector<CEventObjNode> m_Participants;
};

// One fighter of a combat (an OPPONENT block).
struct CCombatFighter {
    unsigned m_Fighter = kAdvNone;
    unsigned m_Box = kAdvNone;
    unsigned m_LWeapon = kAdvNone;
    unsigned m_RWeapon = kAdvNone;
    CString m_State;
    bool m_Dead = false;
    CString m_Sound;
    int m_Volume = 100;
    bool m_Loaded = false; // the weapons were loaded and are unloaded with the combat
};

// A staged combat: fighters placed on boxes, armed and switched to a combat state, with
// positional sounds and a fixed camera; it ends once every fighter reached the end of its state.
class CCombat : public AdvLink, public CMarkerOwner {
public:
    CCombat(CWorldServices& world, CAudioServices* audio, unsigned scope, unsigned id,
            unsigned area, std::vector<CCombatFighter> fighters, unsigned camera, unsigned target,
            const char* soundFolder);
    ~CCombat() override;

    bool IsActive() const override { return true; }
    bool SetActive(bool) override { return true; }

    // Starts the combat with the chosen participant's object (or none); a running combat
    // ignores it.
    virtual void Begin(unsigned object);
    // True while the combat runs or has not started; false in the frame it ends.
    virtual bool CheckEnd();
    bool FighterDone();
    bool OnMarker(int) override { return FighterDone(); }
    virtual void ResetDeadFighters() { m_DeadCursor = -1; }
    // The next dead fighter, kAdvNone at the end.
    virtual unsigned NextDeadFighter();
    virtual bool IsFighterDead(unsigned fighter);
    virtual bool IsDone() const { return m_Done; }
    virtual unsigned GetCount() const { return m_Count; }
    bool IsRunning() const { return m_Running; }
    int GetRunningFighters() const { return m_RunningFighters; }
    const std::vector<CCombatFighter>& GetFighters() const { return m_Fighters; }

    // The "Combat" block; the engine reads Done and Count back with RestoreState.
    virtual bool Save() const;
    void RestoreState(bool done, unsigned count) {
        m_Done = done;
        m_Count = count;
    }

protected:
    // A combat without world or fighters, for records whose behaviour a test supplies.
    CCombat(unsigned scope, unsigned id, unsigned area);

private:
    struct Voice {
        CSoundVoicePort* m_pVoice;
        int m_Volume;
        CString m_Sound;
    };
    int Hero() const {
        return static_cast<int>(m_Fighters.empty() ? kAdvNone : m_Fighters[0].m_Fighter);
    }

    CWorldServices* m_pWorld = nullptr;
    CAudioServices* m_pAudio = nullptr;
    std::vector<CCombatFighter> m_Fighters;
    unsigned m_Camera = kAdvNone;
    unsigned m_Target = kAdvNone;
    bool m_Running = false;
    bool m_Done = false;
    unsigned m_Count = 0;
    int m_RunningFighters = 0;
    unsigned m_SavedTarget = kAdvNone;
    int m_DeadCursor = -1;
    std::unique_ptr<CSoundBankPort> m_pBank;
    std::vector<Voice> m_Voices;
    CString m_SoundFolder;
};
