/*
 * Passes a watched entity state on to its marker owner, and drops the call once the owner's token
 * has expired.
 */
#include "adventure/marker_watch.h"

#include "adventure/world_services.h"

bool CMarkerOwner::WatchState(CWorldServices& world, int entity, const char* state, int code) {
    return world.AddStateWatch(new CAdvMarkerCallback(code, state, m_Token), entity);
}

void CAdvMarkerCallback::Call(int, const char*, int) {
    if (std::shared_ptr<CMarkerOwner*> owner = m_Owner.lock()) (*owner)->OnMarker(GetCode());
}
