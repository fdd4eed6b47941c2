#pragma once

#include "adventure/event.h"
#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

#include <cstdint>
#include <memory>
#include <vector>

class BJInfo;
class CArchiveReader;
class CSoundBankPort;
class CSoundVoicePort;
class CWorldServices;

// One exchange of a topic: the player's line, the speaker's answer and the items given after it.
struct CSubDialEntry {
    unsigned m_PlayerLine = kAdvNone;
    unsigned m_AnswerLine = kAdvNone;
    std::vector<CItemRef> m_Items;
};

// The values of a topic block.
struct SubDialDef {
    unsigned m_ID = 0;
    unsigned m_Type = 0;
    unsigned m_Speaker = kAdvNone;
    std::vector<CSubDialEntry> m_Entries;
    unsigned m_Attack = kAdvNone;
    unsigned m_Fight = kAdvNone;
    unsigned m_TestValue = kAdvNone;
    const char* m_Sound = "";
    unsigned m_Volume = 100;
    unsigned m_FX = kAdvNone;
    unsigned m_DocEntry = kAdvNone;
    unsigned m_GameEntry = kAdvNone;
    bool m_Break = false;
    bool m_Active = true;
    int m_Height = 0; // GIVE
    // USE.
    int m_UseEvent = -1;
    const char* m_EndState = "";
    unsigned m_Object = kAdvNone;
    const char* m_AttachState = "";
    const char* m_DetachState = "";
    bool m_OnObject = false;
    const char* m_FXStartState = "";
    const char* m_FXStopState = "";
    const char* m_VoiceState = "";
    const char* m_FXFrame = "mainD";
};

// A dialog topic: a short scripted exchange of a conversation, run by its dialog event. It acts by
// posting engine messages on its own list and, for GIVE and USE, by driving the player's
// animations, held object, effect and voice. Status 0 idle, 1 the player's line, 2 the answer,
// 4 waiting for the object animation, 5 done.
class SubDial : public CNamedObject, public CMarkerOwner {
public:
    enum Type : unsigned {
        kStand,
        kRetour,
        kFin,
        kSujet,
        kGive,
        kUse,
        kRetTcP,
        kRetTcN,
        kAction,
        kRetActP,
        kRetActN,
        kActObj,
        kRetAobP,
        kRetAobN,
        kTypes
    };
    static constexpr uint32_t kPlayerColour = 0x0088ff88;
    static constexpr uint32_t kAnswerColour = 0x0088ffff;

    SubDial(CWorldServices& world, const SubDialDef& def);
    ~SubDial() override;

    unsigned GetID() const { return static_cast<unsigned>(GetId()); }
    unsigned GetType() const { return static_cast<unsigned>(GetKey()); }
    bool IsActive() const { return m_Flag != 0; }
    void SetActive(bool on) { m_Flag = on ? 1 : 0; }

    virtual bool Start(int player);
    virtual bool Step(int player, float dt, bool advance);
    bool IsOnce() const { return m_Once; }
    virtual bool IsObjectTopic() const { return false; }
    bool OnMarker(int) override { return true; }
    virtual bool SaveExtra() { return true; }
    virtual bool RestoreExtra(CArchiveReader&) { return true; }

    bool Reset();
    bool Finish();
    bool Save();
    // A topic saved mid-exchange has no entry to go on from: it comes back idle.
    bool Restore(CArchiveReader& reader);
    std::unique_ptr<BJInfo> MakeSnapshot(int player) const;
    // The bank and voice of the topic's sound, set when it is attached.
    void AttachSound(CSoundBankPort* bank, unsigned scope);
    CObjectList& Messages() { return m_Messages; }

    std::vector<CSubDialEntry> m_Entries;
    unsigned m_Speaker;
    unsigned m_Attack;
    unsigned m_Fight;
    unsigned m_DocEntry;
    unsigned m_GameEntry;
    unsigned m_TestValue;
    CString m_FXFrame;
    CString m_SoundName;
    unsigned m_Volume;
    unsigned m_FX;
    bool m_Break;
    std::size_t m_Current = 0;
    unsigned m_Status = 0;
    bool m_Once = false;
    bool m_Test = false;
    unsigned m_PlayerLine = kAdvNone;
    unsigned m_AnswerLine = kAdvNone;
    bool m_OptComb = false;
    bool m_FirstEc = false;
    bool m_AttackSent = false;
    unsigned m_Count = 0;
    CSoundBankPort* m_pBank = nullptr;
    CSoundVoicePort* m_pVoice = nullptr;
    unsigned m_VoiceScope = 0;
    bool m_FightOption = true;
    bool m_AttackFlag = true;
    unsigned m_DialogID = kAdvNone;

protected:
    void Post(int kind, uint32_t a, uint32_t b = 0, uint32_t c = 0);
    void PostSnapshot(int player);
    void PostPairs();
    bool HasNext() const { return m_Current + 1 < m_Entries.size(); }
    void PlayVoice();
    void StopFX();
    bool End();
    // After an answer: gives the entry's items, then says the next entry's player line (true) or
    // reaches the end of the lines (false).
    bool NextEntry();

    CWorldServices& m_World;
    CObjectList m_Messages;
};

// RETOUR, FIN, RET_ACT_N, RET_AOB_N: idle again after each run.
class SDRepeatable : public SubDial {
public:
    using SubDial::SubDial;
    bool Step(int player, float dt, bool advance) override;
};

class SDStand : public SubDial {
public:
    using SubDial::SubDial;
};
class SDRetour : public SDRepeatable {
public:
    using SDRepeatable::SDRepeatable;
};
class SDFin : public SDRepeatable {
public:
    using SDRepeatable::SDRepeatable;
};
class SDRetTcP : public SubDial {
public:
    using SubDial::SubDial;
};
class SDRetTcN : public SubDial {
public:
    using SubDial::SubDial;
};
class SDRetActP : public SubDial {
public:
    using SubDial::SubDial;
};
class SDRetActN : public SDRepeatable {
public:
    using SDRepeatable::SDRepeatable;
};
class SDRetAobP : public SubDial {
public:
    using SubDial::SubDial;
};
class SDRetAobN : public SDRepeatable {
public:
    using SDRepeatable::SDRepeatable;
};

class SDSujet : public SubDial {
public:
    using SubDial::SubDial;
    bool Start(int player) override;
    bool Step(int player, float dt, bool advance) override;
};

// ACTION and ACTOBJ carry whether the task was done.
class SDAction : public SubDial {
public:
    using SubDial::SubDial;
    bool SaveExtra() override;
    bool RestoreExtra(CArchiveReader& reader) override;
    bool m_ActDone = false;
};

class SDActObj : public SubDial {
public:
    using SubDial::SubDial;
    bool SaveExtra() override;
    bool m_ActDone = false;
};

class SDGive : public SubDial {
public:
    SDGive(CWorldServices& world, const SubDialDef& def)
        : SubDial(world, def), m_Height(def.m_Height) {}
    bool Start(int player) override;
    bool Step(int player, float dt, bool advance) override;
    bool IsObjectTopic() const override { return true; }
    bool OnMarker(int) override {
        m_GiveDone = true;
        return true;
    }
    int m_Height;
    bool m_GiveDone = false;
    bool m_FXStopped = false;
};

class SDUse : public SubDial {
public:
    SDUse(CWorldServices& world, const SubDialDef& def);
    bool Start(int player) override;
    bool Step(int player, float dt, bool advance) override;
    bool IsObjectTopic() const override { return true; }
    bool OnMarker(int code) override;

    int m_UseEvent;
    CString m_EndState;
    unsigned m_Object;
    CString m_AttachState;
    CString m_DetachState;
    bool m_OnObject;
    CString m_FXStartState;
    CString m_FXStopState;
    CString m_VoiceState;
    bool m_UseDone = false;
    bool m_AttachNow = false;
    bool m_DetachNow = false;
    bool m_FXStartNow = false;
    bool m_FXStopNow = false;
    bool m_VoiceNow = false;

private:
    bool HasUseAnims() const;
    void RunPending(int player);
};

// Makes the topic class of the definition's type (0 to 13); none for another type.
std::unique_ptr<SubDial> MakeSubDial(CWorldServices& world, const SubDialDef& def);
