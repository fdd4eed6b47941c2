#pragma once

#include <memory>
#include <span>

#include "engine3d/frame.h"
#include "engine3d/hull.h"
#include "entities/world_object.h"

// A box of a module: a named frame where the player arrives (entry boxes) or where characters,
// objects, doors and sounds are placed (position boxes). Entities are placed on the box frame, a
// copy of the object's frame made at creation.
class DecBox : public CFrameObject {
public:
    // Both frames take the frame's world transform, under the root frame.
    DecBox(const char* name, int id, CFrame& frame, int module, bool frameFlag, bool active);
    // A full copy, both frames included.
    CNamedObject* Clone() const override;
    CFrame& GetFrame() override { return m_BoxFrame; }

    CFrame m_BoxFrame;

protected:
    DecBox(const char* name, int id, int key) : CFrameObject(name, id, key) {}
    // Everything but the name, id and key: data word, use count, active, module, both frames
    // and the frame flag.
    void CopyBoxFields(const DecBox& source);
};

// A box with a convex volume in its local coordinates (the box frame with its scale). A trigger
// made of several convex parts chains its further parts, in creation order; it owns them.
class Trigger : public DecBox {
public:
    // The frame is a child of the root frame with that pose; the volume starts empty (it then
    // contains every point, see BuildVolume).
    Trigger(const char* name, int id, const CVector3& position, const CQuat& orientation,
            float scale, int module, bool active);
    // A copy with a deep copy of the chain.
    CNamedObject* Clone() const override;
    virtual bool Save();

    // The volume becomes the hull of the points. A hull that cannot be built leaves the volume
    // empty, which contains every point: the trigger's name goes to the debug output then.
    void BuildVolume(std::span<const CVector3> points);
    // Appends a part at the end of the chain (it is owned from then on); returns the part that
    // was last before.
    Trigger* AddVolume(Trigger* part);
    Trigger* GetNextVolume() const { return m_pNextVolume.get(); }
    // Whether the reference frame's world position lies in this part's volume; an inactive
    // trigger contains nothing. The chain's further parts are not tested.
    bool Contains(CFrame& reference);

    CPolytope m_Volume;

protected:
    Trigger(const char* name, int id, int key) : DecBox(name, id, key) {}
    // Volume and a deep copy of the chain, besides the box fields.
    void CopyTriggerFields(const Trigger& source);

private:
    std::unique_ptr<Trigger> m_pNextVolume;
};

// A trigger that leads somewhere: a module exit, an exit to a ZI, a return to the landscape, a
// teleport, or a landscape's virtual trigger. Its Clone is the trigger's: the copy is a plain
// Trigger without destination.
class ExitTrig : public Trigger {
public:
    // A copy of the trigger, volume and chain included.
    ExitTrig(const Trigger& source, int destinationArea, int destinationBox, bool keepPosition);
    // A landscape's virtual trigger: named "VirtTrig", identity frame, module 0, empty volume;
    // its frame flag follows its active value.
    ExitTrig(int id, bool active, int destinationArea, int destinationBox);

    int m_DestinationArea = 0;
    int m_DestinationBox = 0;
    uint8_t m_KeepPosition = 0;
};
