#pragma once

#include <cstdint>

#include "entities/skeleton.h"
#include "entities/world_object.h"

class CAutomate;
class CAutomateRes;

// The displayable side of an entity: its mesh parts and bones on frames, and the source of its
// animations. What the entities read of it; the builders fill it.
class GModelBase : public CFrameObject {
public:
    GModelBase(const char* name, int id, int32_t sizePercent, CAutomateRes* resource,
               int32_t radius, int32_t module, uint8_t shade, uint8_t shadow, bool active,
               uint8_t textureMemory)
        : CFrameObject(name, id), m_SizePercent(sizePercent), m_pAutomateRes(resource),
          m_Radius(static_cast<float>(radius)), m_ShadowFlag(shadow),
          m_TextureMemory(textureMemory) {
        m_Module = module;
        m_Active = active ? 1 : 0;
        m_FrameFlag = shade;
    }

    virtual bool HasNoOwnAnimation() const { return true; }
    virtual bool IsGModel() const { return false; }
    virtual CAutomate* GetAutomate() const { return nullptr; }
    virtual int GetAnimKey() const { return -1; }
    // Default turn rates of the entities built on the model, in radians per second.
    virtual float GetRotation() const { return 1.5707964f; }
    virtual float GetRotationC() const { return 0.5235988f; }

    CSkeleton m_PartsSkeleton;    // the entities' first skeleton
    CSkeleton m_AnimatedSkeleton; // the entities' second skeleton
    int32_t m_Flags = -1;
    int32_t m_SizePercent;
    CAutomateRes* m_pAutomateRes;
    float m_Radius;
    uint8_t m_ShadowFlag;
    uint8_t m_TextureMemory;
};
