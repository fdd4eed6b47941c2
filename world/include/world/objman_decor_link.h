/*
 * Adapts CDecMan to the CObjManDecor interface, so the object manager depends on the abstract
 * queries and not on the decor manager's own type. Calls go from the object manager through the
 * interface to the one CDecMan given at construction. The link has no other data member, so it
 * keeps no results between calls.
 */
#pragma once

#include "world/objman_decor.h"

class CDecMan;

// The decor manager as the object manager reaches it: every call forwards to the decor manager,
// and a dying entity's shapes are forgotten by the collision scenes of the current area and of
// the areas kept in the cache.
class CObjManDecorLink : public CObjManDecor {
public:
    // Only binds the reference: the caller keeps ownership, and the decor manager must outlive
    // this link.
    explicit CObjManDecorLink(CDecMan& decor) : m_Decor(decor) {}

    // This group, with GetModuleID and IsModuleLinked below, overrides queries inherited through
    // CObjManDecor from CDecorQueries, so a signature change has to start there.
    bool GetAreaID(int& id) override;
    CFrameObject* FindPositionBox(int id, int module) override;
    bool GetModuleFrame(int module, CFrame*& frame, float& intensity) override;
    bool TestShadowMap(int module, const CVector3& point) override;
    bool GetSoundDist(float& minimum, float& maximum, int module) override;
    int GetAmbientEnv(int module) override;
    CCollisionWorld* GetCollisionMesh(int module) override;
    CWaypointRoutes* GetWaypoints() override;

    int GetAreaKind() override;
    // The const here and on IsModuleLinked is part of the overridden signature; without it the
    // override would not compile.
    bool GetModuleID(int& id) const override;
    bool IsModuleLinked(int a, int m) const override;
    void ResetCollisionContacts() override;
    void ForgetEntityShapes(const CFrame& frame) override;
    bool ExitToZI(int triggerId, int zi, int entryBox, int& arrivalBox) override;
    bool ExitToZIByTrigger(ExitTrig& trigger, int& arrivalBox) override;
    bool ExitToLand(int landscape, int entryBox, int& arrivalBox) override;
    bool ReturnToLand(ExitTrig& trigger, int& arrivalBox) override;
    void TakeZIParent() override;
    void NotifyTeleport(ExitTrig& trigger) override;
    void SetCurrentModule(int module) override;
    ExitTrig* FindZIExitContaining(CEntite& entity) override;
    ExitTrig* FindLandReturnContaining(CEntite& entity) override;
    ExitTrig* FindTeleportContaining(CEntite& entity) override;
    ExitTrig* FindModuleExitContaining(CEntite& entity) override;
    DecBox* FindEntryBox(int id, int module) override;
    DecBox* FirstPositionBox(int module) override;
    DecBox* FirstEntryBox(int module) override;
    Trigger* FindGameTrigger(int id, int module) override;
    bool IsInGameTrigger(CEntite& entity, int id) override;
    ExitTrig* FindVirtTrig(int id) override;
    bool GetDoorAngle(int module, int& angle) override;
    const CObjectList* GetFixedDecorObjects() override;
    bool GetMapPosition(const CVector3& point, const CQuat& orientation, int width, int height,
                        float& x, float& y, float& heading, bool wholeArea) override;

private:
    // Being a reference, it cannot be rebound, so a link cannot be reassigned to another manager.
    CDecMan& m_Decor;
};
