#pragma once

#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "entities/world_link.h"

class CEntite;
class CFrame;
class CObjectList;
class DecBox;
class ExitTrig;
class Trigger;

// The decor manager as the object manager uses it: the entities' queries, the area changes the
// player's exits carry out and the lookups of boxes and triggers. The decor manager implements
// it; tests use a recording fake. Module -1 means every module of the current area for the
// finders (the current one first) and the current module for the per-module queries.
class CObjManDecor : public CDecorQueries {
public:
    // 2 landscape, 3 interior zone (ZI); 0 without a current area.
    virtual int GetAreaKind() = 0;
    // Every module's collision scene forgets the entity shapes registered this frame.
    virtual void ResetCollisionContacts() = 0;
    // Every collision scene of every area held forgets the shapes registered on the frame: an
    // entity's frames die with it, and a scene must not read them afterwards.
    virtual void ForgetEntityShapes(const CFrame& frame) = 0;

    // The area changes; each gives the arrival entry box id. They raise their errors when the
    // destination or its entry box is missing.
    virtual bool ExitToZI(int triggerId, int zi, int entryBox, int& arrivalBox) = 0;
    virtual bool ExitToZIByTrigger(ExitTrig& trigger, int& arrivalBox) = 0;
    virtual bool ExitToLand(int landscape, int entryBox, int& arrivalBox) = 0;
    virtual bool ReturnToLand(ExitTrig& trigger, int& arrivalBox) = 0;
    // The current ZI's PARENT value, when it has one, becomes the parent landscape (the return
    // target of the ZI).
    virtual void TakeZIParent() = 0;
    virtual void NotifyTeleport(ExitTrig& trigger) = 0;
    virtual void SetCurrentModule(int module) = 0;

    // The first trigger of that kind of the entity's module that contains the entity, or null.
    virtual ExitTrig* FindZIExitContaining(CEntite& entity) = 0;
    virtual ExitTrig* FindLandReturnContaining(CEntite& entity) = 0;
    virtual ExitTrig* FindTeleportContaining(CEntite& entity) = 0;
    virtual ExitTrig* FindModuleExitContaining(CEntite& entity) = 0;

    virtual DecBox* FindEntryBox(int id, int module) = 0;
    virtual DecBox* FirstPositionBox(int module) = 0;
    virtual DecBox* FirstEntryBox(int module) = 0;
    virtual Trigger* FindGameTrigger(int id, int module) = 0;
    // Whether the game trigger with that id (any module) is in the entity's module and contains
    // the entity.
    virtual bool IsInGameTrigger(CEntite& entity, int id) = 0;
    // A landscape's virtual trigger; null in a ZI.
    virtual ExitTrig* FindVirtTrig(int id) = 0;
    // The module's DOORANGLE; false when it has none.
    virtual bool GetDoorAngle(int module, int& angle) = 0;
    // The current area's merged fixed decor records (CDecorRecord), or null without an area.
    virtual const CObjectList* GetFixedDecorObjects() = 0;
    // The map projection of a world point and orientation on a map of w x h pixels: the point's
    // pixel and the heading in radians (0 to 2 pi); false without a module.
    virtual bool GetMapPosition(const CVector3& point, const CQuat& orientation, int width,
                                int height, float& x, float& y, float& heading, bool wholeArea) = 0;
};
