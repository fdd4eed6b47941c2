#pragma once

// The hero put down where a play wants him, as a test sets its scene.
#include "game_player.h"

#include <cmath>

namespace game_play {

// The hero put down at (x, z), turned toward (tx, tz) and then `turn` degrees further.
inline void PlaceHero(float x, float z, float tx, float tz, float turn) {
    constexpr float kDegree = 0.017453293f;
    CEntite* hero = Objects()->FindEntity(CGame::kHero);
    const CQuat now = hero->m_pPositionFrame->GetOrientation(RootFrame());
    const CVector3 forward = now.Rotate(CVector3(0.0f, 0.0f, -1.0f));
    // A turn by `a` about the vertical takes the front (0, 0, -1) to (-sin a, 0, -cos a).
    const float have = std::atan2(-forward.x, -forward.z);
    const float want = std::atan2(x - tx, z - tz) + turn * kDegree;
    const CQuat turned = CQuat::FromAxisAngle({0.0f, 1.0f, 0.0f}, want - have) * now;
    Objects()->SetEntityFrame(CGame::kHero, {x, Where(*hero).y, z}, turned);
    Objects()->SyncEntityFrame(CGame::kHero);
}

} // namespace game_play
