#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine3d/quat.h"
#include "engine3d/vector3.h"
#include "foundation/string.h"

class CFrame;
struct CDbAnimation;

struct CPosKey {
    float time = 0.0f;
    CVector3 value;
};
struct CRotKey {
    float time = 0.0f;
    CQuat value;
};
struct CScaleKey {
    float time = 0.0f;
    float value = 1.0f;
};

// The rotation, position, scale and event keys of one animation, in the file's (ascending) order.
struct CKeyTracks {
    CString name;
    uint32_t length = 0; // ticks, as in the file
    std::vector<CPosKey> positionKeys;
    std::vector<CRotKey> rotationKeys;
    std::vector<CScaleKey> scaleKeys;
    std::multimap<float, CString> eventKeys; // equal times keep their insertion order
};

void BuildKeyTracks(const CDbAnimation& animation, CKeyTracks& tracks);

enum : uint32_t { kTrackRotation = 1, kTrackPosition = 2, kTrackScale = 4 };

// Writes the tracks' values at the time into the frame's local transform; parts is a set of
// kTrackRotation, kTrackPosition, kTrackScale, 0 meaning all three. An empty track leaves its part
// as it is.
void ApplyKeyTracks(const CKeyTracks& tracks, float time, CFrame& frame, uint32_t parts);

CVector3 LerpPosKey(const CPosKey& a, const CPosKey& b, float time);
CQuat SlerpRotKey(const CRotKey& a, const CRotKey& b, float time);
float LerpScaleKey(const CScaleKey& a, const CScaleKey& b, float time);
