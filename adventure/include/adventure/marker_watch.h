#pragma once

#include "foundation/anim_marker_callback.h"

#include <memory>

class CWorldServices;

// An object of the engine called back when an entity's automaton reaches a watched state: events,
// dialog topics and combats. The world keeps the watchers after their owner may be gone (a
// chapter closes while a hero is mid-animation), so each watcher reaches its owner through a
// token that dies with the owner, and a late call does nothing.
class CMarkerOwner {
public:
    CMarkerOwner() : m_Token(std::make_shared<CMarkerOwner*>(this)) {}
    CMarkerOwner(const CMarkerOwner&) = delete;
    CMarkerOwner& operator=(const CMarkerOwner&) = delete;
    virtual ~CMarkerOwner() = default;

    virtual bool OnMarker(int code) = 0;

    // Files a watcher for the state on the entity with that code; the world's answer.
    bool WatchState(CWorldServices& world, int entity, const char* state, int code);

private:
    std::shared_ptr<CMarkerOwner*> m_Token;
};

// The watcher itself: calls its owner's OnMarker with its code.
class CAdvMarkerCallback : public CAnimMarkerCallback {
public:
    CAdvMarkerCallback(int code, const char* state, std::weak_ptr<CMarkerOwner*> owner)
        : CAnimMarkerCallback(code, state, 0, nullptr, 0, 0, 0), m_Owner(std::move(owner)) {}
    void Call(int entity, const char* entityName, int argument) override;

private:
    std::weak_ptr<CMarkerOwner*> m_Owner;
};
