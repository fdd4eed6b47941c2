#pragma once

#include "adventure/world_services.h"
#include "foundation/named_object.h"

#include <cstdint>
#include <memory>

// The situation when a game-database entry unlocks, as the engine fills it.
struct BJInfo {
    unsigned m_Event = kBJNone;
    unsigned m_Sub = kBJNone;
    int m_Player = -1;
    unsigned m_NPC = kBJNone;
    CEntityFrame m_PlayerFrame;
    CEntityFrame m_NPCFrame;
    bool m_NPCDead = false;
    bool m_Fight = false;
    bool m_CTR = false;
    bool m_Scenario = false;
    unsigned m_Quest = kBJNone;
    unsigned m_Chapter = kBJNone;
    CString m_PlayerName;
    CString m_NPCName;
    static constexpr unsigned kBJNone = 0x08888888u;
};

// An engine message: the kind (1 to 17) is the id, then four argument words. A kind-6 message
// owns its situation record; moving the message moves the record with it.
class CSrvEvtMsg : public CNamedObject {
public:
    CSrvEvtMsg(int kind, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4 = 0)
        : CNamedObject(kind, 0), m_Arg{a1, a2, a3, a4} {}
    int GetKind() const { return GetId(); }
    uint32_t m_Arg[4];
    std::unique_ptr<BJInfo> m_pInfo;
};
