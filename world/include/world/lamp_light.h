#pragma once

#include <memory>

#include "engine3d/light.h"
#include "entities/world_object.h"

struct CDbLight;

// A light of a module as a world object: the lamps a module names in its decor script and scene
// file, and the ambient light every module has. The renderer feeds its parameters to the
// geometry pipeline.
class GLight : public CWorldObject {
public:
    static constexpr int kAmbientId = 8888;

    // The default ambient light of a module: "Ambient", id 8888, grey ambient, white diffuse
    // and specular, no range.
    GLight();
    // A lamp from a scene light: the name's first letter is followed by the lamp's number (its
    // id). Range and attenuation are cleared whatever the record says, and with them the
    // attenuation bits of the kind; the frame takes the pose given, in world space.
    static std::unique_ptr<GLight> FromData(const char* name, const CVector3& position,
                                            const CQuat& orientation, const CDbLight& record);

    CLight m_Light;

private:
    explicit GLight(const char* name);
};
