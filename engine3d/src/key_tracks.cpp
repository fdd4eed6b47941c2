/*
 * Turns an animation record into tracks of timed keys and poses a frame from them. BuildKeyTracks
 * fills a CKeyTracks, and ApplyKeyTracks evaluates its tracks at one time and sets the frame
 * relative to its parent. Times stay in the record's ticks throughout. Keys must come in ascending
 * time, because the lookup is a binary search and nothing here sorts them.
 */
#include "engine3d/key_tracks.h"

#include <algorithm>

#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "space_helpers.h"

namespace {

float Fraction(float a, float b, float time) {
    return (time - a) / (b - a);
}

// The key's value at or after the last key, at or before the first, or between two keys.
template <typename Key, typename Between>
auto Evaluate(const std::vector<Key>& keys, float time, Between between) {
    // Needs at least one key, which ApplyKeyTracks checks. Blending happens only strictly between
    // two keys, so Fraction does not divide by zero: keys at 10 and 20 give 0.5 at time 15, while
    // times 5 and 25 return the first and last value.
    const auto it = std::lower_bound(keys.begin(), keys.end(), time,
                                     [](const Key& key, float t) { return key.time < t; });
    if (it == keys.end()) return keys.back().value;
    if (it->time == time || it == keys.begin()) return it->value;
    return between(*(it - 1), *it, time);
}

} // namespace

CVector3 LerpPosKey(const CPosKey& a, const CPosKey& b, float time) {
    const float f = Fraction(a.time, b.time, time);
    return {a.value.x + (b.value.x - a.value.x) * f, a.value.y + (b.value.y - a.value.y) * f,
            a.value.z + (b.value.z - a.value.z) * f};
}

CQuat SlerpRotKey(const CRotKey& a, const CRotKey& b, float time) {
    return CQuat::Slerp(a.value, b.value, Fraction(a.time, b.time, time));
}

float LerpScaleKey(const CScaleKey& a, const CScaleKey& b, float time) {
    // Keys of -1 and 1 blend to 0 halfway, so the blend has to pass through ZeroToOne even though
    // the keys already did.
    return ZeroToOne(a.value + (b.value - a.value) * Fraction(a.time, b.time, time));
}

void BuildKeyTracks(const CDbAnimation& animation, CKeyTracks& tracks) {
    tracks.name = animation.name;
    tracks.length = animation.frameCount;
    tracks.rotationKeys.clear();
    tracks.positionKeys.clear();
    tracks.scaleKeys.clear();
    tracks.eventKeys.clear();
    const auto time = [](uint32_t ticks) { return static_cast<float>(ticks); };
    // A single key in one of these three lists selects the whole set. The linear lists are then
    // ignored, even for a channel that ends up without keys.
    if (!animation.rotKeys.empty() || !animation.posKeys.empty() || !animation.scaleKeys.empty()) {
        for (const CDbRotKey& key : animation.rotKeys)
            tracks.rotationKeys.push_back({time(key.time), key.rotation});
        for (const CDbPosKey& key : animation.posKeys)
            tracks.positionKeys.push_back({time(key.time), key.position});
        for (const CDbScaleKey& key : animation.scaleKeys)
            tracks.scaleKeys.push_back({time(key.time), ZeroToOne(key.scale.x)});
    } else {
        for (const CDbLinearRotKey& key : animation.linearRotKeys)
            tracks.rotationKeys.push_back({time(key.time), key.rotation});
        for (const CDbLinearVecKey& key : animation.linearPosKeys)
            tracks.positionKeys.push_back({time(key.time), key.value});
        for (const CDbLinearVecKey& key : animation.linearScaleKeys)
            tracks.scaleKeys.push_back({time(key.time), ZeroToOne(key.value.x)});
    }
    for (const CDbEventKey& key : animation.eventKeys)
        tracks.eventKeys.emplace(time(key.time), key.name);
}

// A parts of 0 means all three channels. A frame without a parent is left untouched, and so is a
// channel whose track is empty.
void ApplyKeyTracks(const CKeyTracks& tracks, float time, CFrame& frame, uint32_t parts) {
    if (parts == 0) parts = kTrackRotation | kTrackPosition | kTrackScale;
    CFrame* parent = frame.GetParent();
    if (!parent) return;
    if ((parts & kTrackRotation) && !tracks.rotationKeys.empty())
        frame.SetOrientation(*parent, Evaluate(tracks.rotationKeys, time, SlerpRotKey));
    if ((parts & kTrackPosition) && !tracks.positionKeys.empty())
        frame.SetPosition(*parent, Evaluate(tracks.positionKeys, time, LerpPosKey));
    if ((parts & kTrackScale) && !tracks.scaleKeys.empty())
        frame.SetScale(*parent, Evaluate(tracks.scaleKeys, time, LerpScaleKey));
}
