#pragma once

#include <cstdint>

#include "engine3d/frame.h"
#include "foundation/named_object.h"

// A named object shared by name between several owners (animation cache entries, automaton
// resources, models); the owners raise and lower the use count themselves.
class CSharedObject : public CNamedObject {
public:
    CSharedObject(const char* name, int id, int key = 0) : CNamedObject(name, id, key) {}
    CSharedObject(int id, int key) : CNamedObject(id, key) {}

    int32_t m_UseCount = 0;
};

// Anything that lives in a module of the world: it can be switched off and knows its module.
class CWorldObject : public CSharedObject {
public:
    CWorldObject(const char* name, int id, int key = 0) : CSharedObject(name, id, key) {}
    // A copy of every field of this part (name, id, key, data word, use count, active, module).
    CNamedObject* Clone() const override;
    virtual void SetActive(bool active) { m_Active = active ? 1 : 0; }

    uint8_t m_Active = 1;
    int32_t m_Module = 0; // saved as "Mod"
};

// A world object placed by its own frame, a child of the root frame when built.
class CFrameObject : public CWorldObject {
public:
    CFrameObject(const char* name, int id, int key = 0) : CWorldObject(name, id, key) {}
    // A new frame object with the fields above and a copy of the frame.
    CNamedObject* Clone() const override;
    virtual CFrame& GetFrame() { return m_Frame; }

    CFrame m_Frame;
    uint8_t m_FrameFlag = 1;
};
