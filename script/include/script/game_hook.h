#pragma once

#include "foundation/named_object.h"

#include <cstdint>

// A named callback object with an owner and a keep flag. Whoever calls one removes and deletes it
// after the call unless the keep flag is set. Each subclass adds its own call operation.
class CGameHook : public CNamedObject {
public:
    CGameHook(const char* name, int id, int key, void* owner, bool keep)
        : CNamedObject(name, id, key), m_pOwner(owner), m_bKeep(keep) {}

    void* m_pOwner;
    bool m_bKeep;
};

// A hook of the interpreter: quest begin and end hooks answer true to go on; CTR hooks are told
// the sequence's id. The key orders a hook list (descending); the quest filter -1 takes every
// quest.
class CInterpHook : public CGameHook {
public:
    CInterpHook(const char* name, int key, int questFilter, bool keep)
        : CGameHook(name, 0, key, nullptr, keep), m_QuestFilter(questFilter) {}

    virtual bool CallQuest(unsigned quest, unsigned side, unsigned volume) {
        (void)quest;
        (void)side;
        (void)volume;
        return true;
    }
    virtual void CallCtr(uint32_t ctr) { (void)ctr; }

    int m_QuestFilter;
};

class CWaitNode;

// The watcher a synchronisation wait hands to the object manager: its call marks the wait as
// fired. The manager calls it once and then deletes it (the keep flag is clear).
class CSyncWatcher : public CGameHook {
public:
    CSyncWatcher(const char* name, int id, CWaitNode* target)
        : CGameHook(name, id, 0, nullptr, false), m_pTarget(target) {}

    void Call();
    // The world let the watcher go without calling it: the wait files its watch again.
    void Drop();

    CWaitNode* m_pTarget;
    bool m_bWide = false;  // SYNCSTATE
    bool m_bBegin = false; // SYNCSTATE
    uint32_t m_Effect = 0; // SYNCFX
    double m_Time = -1.0;  // SYNCFX: seconds, -1.0 for the end of the effect
};
