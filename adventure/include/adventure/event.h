#pragma once

#include "adventure/link.h"
#include "adventure/marker_watch.h"
#include "foundation/object_list.h"
#include "foundation/random.h"
#include "foundation/string.h"

#include <cstdint>
#include <memory>

class BJInfo;
class CArchiveReader;
class CAudioServices;
class CDialLinesReader;
class CSoundBankPort;
class CSoundVoicePort;
class CWorldServices;
class Perso;

// An inventory item the player applied to the world this frame; {-1, -1} when none.
struct CItemRef {
    int m_Id = -1;
    int m_Kind = -1;
    bool operator==(const CItemRef&) const = default;
};

// Where an event may start: inside a trigger box, or nearer than a distance (hundredths of a
// world unit) to a reference entity, with an orientation test (0 none, 1 AS, 2 TO, 3 FACE).
struct EventTrigger {
    unsigned m_Limit = kAdvNone;
    unsigned m_Reference = kAdvNone;
    unsigned m_Orient = 0;
    bool m_ByDistance = false;
    unsigned m_Last = kAdvNone;
    bool Test(CWorldServices& world, int player) const;
};

// The services every event reaches: the world, the sound system (speech streams), the event
// server's sound bank (none when sound is off) and the server's generator for the start draw.
struct CEventServices {
    CWorldServices& m_World;
    CAudioServices* m_pAudio = nullptr;
    CSoundBankPort* m_pBank = nullptr;
    CRandom* m_pRandom = nullptr;
};

// The values every event block of the scripts can give, named after the fields.
struct EventDef {
    unsigned m_Scope = 2;
    unsigned m_ID = 0;
    unsigned m_Area = 0;
    unsigned m_Camera = kAdvNone;
    bool m_Active = true;
    bool m_NeedsAction = false;
    unsigned m_Comment = kAdvNone;
    const char* m_Sound = "";
    int m_Volume = 100;
    unsigned m_FX = kAdvNone;
    unsigned m_GameBaseEntry = kAdvNone;
    unsigned m_DocBaseEntry = kAdvNone;
    bool m_Persist = false;
    int m_Random = 100;
    int m_Delay = 0;
};

// A game rule of an area: something the player can do there, when it becomes possible and what
// it yields. The kinds give Step, OnMarker and the replay operations; the server owns the events,
// feeds them the player's input every frame and takes the messages they post.
class Event : public AdvLink, public CMarkerOwner {
public:
    enum : int { kInventoryChanged = 2, kRunning = 4, kReplayEnded = 16 };

    Event(const CEventServices& services, const EventDef& def);
    ~Event() override;

    bool IsActive() const override { return m_Active; }
    bool SetActive(bool on) override;
    virtual bool Save();
    // The text argument is not used: an event is enabled when it is active.
    virtual bool IsEnabled(const char*) const { return IsActive(); }
    virtual unsigned GetSubSel() const { return 0; }
    virtual bool IsDialog() const { return false; }
    virtual bool SetSubActive(unsigned, bool) { return false; }
    virtual int Update(Perso* player, CDialLinesReader* lines, float dt, bool action, bool confirm,
                       CItemRef offered);
    virtual int Replay(Perso* player, CDialLinesReader* lines, float dt, unsigned sub,
                       bool notInDialog);
    bool OnMarker(int code) override = 0;
    virtual int Step(Perso* player, CItemRef offered) = 0;
    virtual int ReplayBegin(Perso* player, unsigned sub) = 0;
    virtual int ReplayStep(Perso* player, unsigned sub, bool notInDialog) = 0;
    virtual bool SaveExtra() { return true; }
    virtual bool RestoreExtra(CArchiveReader&) { return true; }

    // Reads "Status", "Count" and "Active" back, each when present, then the kind's extra.
    bool Restore(CArchiveReader& reader);
    bool TestCondition(const EventTrigger* trigger, int player);
    // The start draw: r (0 to 32767) scaled to 0..99 passes unless above the percentage.
    static bool DrawPasses(int r, int random);
    void EndComment(CDialLinesReader* lines, bool force);
    std::unique_ptr<BJInfo> MakeSnapshot(unsigned player) const;

    // The trigger record, replaced by the server's filing.
    void SetTrigger(std::unique_ptr<EventTrigger> trigger) { m_pTrigger = std::move(trigger); }
    const EventTrigger* GetTrigger() const { return m_pTrigger.get(); }
    CObjectList& Messages() { return m_Messages; }

    unsigned m_Comment;
    unsigned m_GameBaseEntry;
    unsigned m_DocBaseEntry;
    bool m_NeedsAction;
    bool m_Persist;
    int m_Random;
    int m_Delay;
    unsigned m_Camera;
    int m_Volume;
    unsigned m_FX;
    CString m_FXFrame;
    unsigned m_ParentID = kAdvNone;
    bool m_CommentPending = false;
    bool m_CommentJustPosted = false;
    float m_Elapsed = -1.0f;
    float m_LastElapsed = 0.0f;
    float m_SinceTest = 0.0f;
    float m_SinceComment = 0.0f;
    unsigned m_Status = 0;
    bool m_CameraForced = false;
    unsigned m_Count = 0;
    CSoundVoicePort* m_pVoice = nullptr;
    bool m_DeactivatePending = false;
    bool m_Forced = false;

protected:
    void Post(int kind, uint32_t a, uint32_t b = 0, uint32_t c = 0);
    void PostComment();
    void ForceCamera();
    void ReleaseCamera();
    void ReleaseAndDisableCamera();
    void AdvanceClock(float dt, float& delta);
    // Shared steps of the kinds.
    bool Owns(Perso* player, int item, int kind) const;
    void PlayVoice();
    void BindFX(int entity);
    void StartFX();
    void StopFX();
    void Complete();
    void Watch(const char* state, int code);
    void Watch(const char* state) { Watch(state, static_cast<int>(GetID())); }
    // The database messages, unless the event runs as a replay; the snapshot's NPC when given.
    void UnlockDatabases(unsigned player, unsigned npc = kAdvNone, bool npcDead = false);
    static unsigned PlayerId(const Perso* player);

    CEventServices m_Services;
    CWorldServices& m_World;
    std::unique_ptr<EventTrigger> m_pTrigger;
    CObjectList m_Messages;
};
