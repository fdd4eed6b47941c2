#pragma once

#include "adventure/world_services.h"
#include "foundation/named_object.h"
#include "foundation/string.h"

class CArchiveReader;

// The situation at the moment a game-database entry unlocked, kept so the scene can be replayed:
// which event, sub-event, fight or sequence did it, where the hero and the other character stood
// (frames in world space, not linked into the world), and where the story was.
class BJInfo : public CNamedObject {
public:
    static constexpr unsigned kNone = 0x08888888u;

    BJInfo();

    // Event is the named object's id, Sub its key.
    unsigned GetEvent() const { return static_cast<unsigned>(GetId()); }
    unsigned GetSub() const { return static_cast<unsigned>(GetKey()); }
    void SetEvent(unsigned event) { SetId(static_cast<int>(event)); }
    void SetSub(unsigned sub) { SetKey(static_cast<int>(sub)); }

    // Writes the "BJInfo" block into the open save.
    bool Save() const;
    // Reads the keys of the current block, each only when present; "Module" is 1 without one.
    bool Restore(CArchiveReader& reader);

    // A component stored in thousandths: times 1000 exactly, cut toward zero.
    static int ToThousandths(float value);

    unsigned m_Player = kNone;
    unsigned m_NPC = kNone;
    CEntityFrame m_PlayerFrame;
    CEntityFrame m_NPCFrame;
    bool m_Fight = false;
    bool m_CTR = false;
    // Side (1 paladin), quest, chapter; the middle word none means still to be filled.
    unsigned m_Scenario[3] = {kNone, kNone, kNone};
    CString m_PlayerName;
    CString m_NPCState;
    unsigned m_Target = kNone;
    unsigned m_Area = kNone;
    unsigned m_Module = kNone;
    bool m_NPCDead = false;
};
