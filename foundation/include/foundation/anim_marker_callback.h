#pragma once

#include "foundation/named_object.h"

// A watcher called back when an entity's automaton reaches a named state or marker: code = the
// id (an entity, event or combat id chosen by the owner), name = the state or animation watched,
// key = the value handed back. Events, combats, the game process and the object manager derive
// from it; the entities fire the ones they hold. Shared here so that none of them links another.
class CAnimMarkerCallback : public CNamedObject {
public:
    CAnimMarkerCallback(int code, const char* state, int value, void* owner, unsigned char flag1,
                        unsigned char flag2, unsigned char flag3)
        : CNamedObject(state, code, value), m_pOwner(owner), m_Flags{flag1, flag2, flag3} {}

    int GetCode() const { return GetId(); }
    int GetValue() const { return GetKey(); }
    void* GetOwner() const { return m_pOwner; }
    unsigned char GetFlag(int index) const { return m_Flags[index]; }

    // Calls the owner back with the value.
    virtual void Call(int entity, const char* entityName, int argument) = 0;

private:
    void* m_pOwner;
    unsigned char m_Flags[3];
};
