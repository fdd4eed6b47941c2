/*
 * Switches parts of an area on and off: collision objects, decor sounds, decor and exits. Each
 * link keeps its own m_Active and touches the world only while its area is the current one. For
 * another area SetActive just records the state, and Apply hands it to the world when called with
 * that area current. The derived classes supply the world calls.
 */
#include "adventure/decor_links.h"

#include "adventure/world_services.h"
#include "foundation/archive.h"

LinkSwitch::LinkSwitch(unsigned scope, unsigned id, unsigned area, CWorldServices& world)
    : AdvLink(scope, id, area), m_World(world) {
    m_Active = true;
}

bool LinkSwitch::IsAreaCurrent() const {
    unsigned area = 0;
    // When the world cannot give its area, the link counts as elsewhere and only records.
    return m_World.GetAreaID(area) && area == m_Area;
}

bool LinkSwitch::SetActive(bool active) {
    // A refused switch leaves m_Active as it was, so the link does not claim a state the world did
    // not take.
    if (IsAreaCurrent() && !Switch(active)) return false;
    m_Active = active;
    return true;
}

bool LinkSwitch::Apply() {
    // The result is dropped: Apply answers true even when the world refuses.
    SetActive(IsActive());
    return true;
}

bool LinkSwitch::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class ", GetTag()) && ok;
    ok = CArchiveWriter::WriteUInt("ID    ", GetID()) && ok;
    // The bits are the same either way: 0xFFFFFFFF goes out as -1 for a signed scope and as
    // 4294967295 otherwise.
    ok = (SignedScope() ? CArchiveWriter::WriteInt("Scope ", static_cast<int>(GetScope()))
                        : CArchiveWriter::WriteUInt("Scope ", GetScope())) &&
         ok;
    ok = CArchiveWriter::WriteUInt("Area  ", m_Area) && ok;
    ok = CArchiveWriter::WriteBool("Active", IsActive()) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

LinkColliObj::LinkColliObj(unsigned scope, unsigned id, unsigned area, CWorldServices& world)
    : LinkSwitch(scope, id, area, world) {
    // The world's present state replaces the default of true, but only for the current area.
    if (IsAreaCurrent()) m_Active = m_World.IsColliObjActive(id);
}

bool LinkColliObj::Switch(bool on) {
    return m_World.SetColliObjActive(GetID(), on);
}

LinkDecSnd::LinkDecSnd(unsigned scope, unsigned id, unsigned area, CWorldServices& world)
    : LinkSwitch(scope, id, area, world) {
    if (IsAreaCurrent()) m_Active = m_World.IsDecorSoundActive(id);
}

bool LinkDecSnd::Switch(bool on) {
    return m_World.SetDecorSoundActive(GetID(), on);
}

LinkObjDec::LinkObjDec(unsigned scope, unsigned id, unsigned area, CWorldServices& world)
    : LinkSwitch(scope, id, area, world) {
    if (IsAreaCurrent()) m_Active = m_World.IsDecorActive(id);
}

bool LinkObjDec::Switch(bool on) {
    return m_World.SetDecorActive(GetID(), on);
}

LinkExit::LinkExit(unsigned scope, unsigned id, unsigned area, CWorldServices& world)
    : LinkSwitch(scope, id, area, world) {
    // An exit of the current area starts as off without asking its trigger.
    if (IsAreaCurrent()) m_Active = false;
}

// The exit classes from here on differ only in which family of world triggers their id addresses.
bool LinkExitZI::IsEnabled() {
    return m_World.IsZITriggerEnabled(GetID());
}
bool LinkExitZI::Enable() {
    return m_World.EnableZITrigger(GetID(), true);
}
bool LinkExitZI::Disable() {
    return m_World.EnableZITrigger(GetID(), false);
}

bool LinkExitMod::IsEnabled() {
    return m_World.IsModuleTriggerEnabled(GetID());
}
bool LinkExitMod::Enable() {
    return m_World.EnableModuleTrigger(GetID(), true);
}
bool LinkExitMod::Disable() {
    return m_World.EnableModuleTrigger(GetID(), false);
}

bool LinkExitLand::IsEnabled() {
    return m_World.IsLandTriggerEnabled(GetID());
}
bool LinkExitLand::Enable() {
    return m_World.EnableLandTrigger(GetID(), true);
}
bool LinkExitLand::Disable() {
    return m_World.EnableLandTrigger(GetID(), false);
}

bool LinkExitTel::IsEnabled() {
    return m_World.IsTeleportTriggerEnabled(GetID());
}
bool LinkExitTel::Enable() {
    return m_World.EnableTeleportTrigger(GetID(), true);
}
bool LinkExitTel::Disable() {
    return m_World.EnableTeleportTrigger(GetID(), false);
}
