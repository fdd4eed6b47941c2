#pragma once

#include "adventure/link.h"

#include <vector>

// One participant of a fight: the inventory object that selects it, the combat it starts and the
// object handed to that combat.
struct CEventObjNode {
    unsigned m_ID = kAdvNone;
    unsigned m_Combat = kAdvNone;
    unsigned m_Object = kAdvNone;
};

// A fight definition: the objects the player may fight with, mapped to combats.
class AdvFight : public AdvLink {
public:
    AdvFight(unsigned scope, unsigned id, unsigned area, std::vector<CEventObjNode> participants)
        : AdvLink(scope, id, area), m_Participants(std::move(participants)) {}
    const std::vector<CEventObjNode>& GetParticipants() const { return m_Participants; }

private:
    std::vector<CEventObjNode> m_Participants;
};

// A combat as the engine sequences it; the combat system derives the real one.
class CCombat : public AdvLink {
public:
    CCombat(unsigned scope, unsigned id, unsigned area) : AdvLink(scope, id, area) {}
    virtual void Begin(unsigned object) = 0;
    // False once the combat has ended.
    virtual bool CheckEnd() = 0;
    virtual void ResetDeadFighters() = 0;
    // The next dead fighter, kAdvNone at the end.
    virtual unsigned NextDeadFighter() = 0;
    virtual bool IsFighterDead(unsigned fighter) = 0;
    virtual bool IsDone() const = 0;
    virtual unsigned GetCount() const = 0;
};
