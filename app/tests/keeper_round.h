#pragma once

// The hero walked by the arrow keys a quarter turn round the intro's keeper while the keeper's
// conversation is open, and stopped beside him: the keeper is to turn to him as he goes.
#include "game_player.h"

#include "adventure/event.h"
#include "foundation/task.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace game_play {

// A new game from the login screen, its opening walk skipped, played on at frames of `frameMs`
// from the intro on.
inline void NewGameAtThePace(CPlayer& player, int frameMs) {
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    player.Add(
        "the play's pace", [] { return Game() && Game()->GetState() == CGame::kIntro; },
        [&player, frameMs] { player.SetFrameLengths({frameMs}); });
}

// Where an entity stands on the ground and the way it looks.
struct CGroundSpot {
    float x = 0, z = 0, fx = 0, fz = 0;
};

inline CGroundSpot GroundSpotOf(int entity) {
    CEntite* found = Objects() ? Objects()->FindEntity(entity) : nullptr;
    if (!found) return {};
    const CVector3 at = Where(*found);
    const CVector3 forward =
        found->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    return {at.x, at.z, forward.x, forward.z};
}

// The signed angle in degrees from where `a` looks to the way to `b`.
inline float DegreesOff(int a, int b) {
    const CGroundSpot from = GroundSpotOf(a), to = GroundSpotOf(b);
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) * 57.29578f;
}

// What the walk round found.
struct CRoundSeen {
    // How far round the keeper the hero went, in degrees, and where he stopped.
    float round = 0.0f, distance = 0.0f;
    // The keeper's angle off the hero once the hero stood, and after the wait.
    float offAtStop = 0.0f, offAfter = 0.0f;
    // The conversation's status through the walk: the lowest and the highest seen.
    unsigned lowest = ~0u, highest = 0;
    // Milliseconds from the hero's stop until the keeper faced him within the tolerance (-1:
    // never within the wait).
    int facedAfter = -1;
    int waitedMs = 0;
};

// Prints each look's reading of the keeper and the hero when OATHVALE_TRACE_KEEPER is set.
inline void TraceTheKeeper() {
    static int look = 0;
    if (!std::getenv("OATHVALE_TRACE_KEEPER") || !Objects() || !KeeperDialog()) return;
    CEntite* keeper = Objects()->FindEntity(CGame::kFriend);
    CEntite* hero = Objects()->FindEntity(CGame::kHero);
    if (!keeper || !hero) return;
    std::string events;
    for (CNamedObject* node : keeper->m_Events) events += std::to_string(node->GetId()) + " ";
    float distance = 0.0f;
    World()->GetDistance(CGame::kHero, CGame::kFriend, distance);
    const CGroundSpot h = GroundSpotOf(CGame::kHero);
    std::printf("[%4d %8.3f s] status %u d %.2f keeper %-14s off %6.1f events [%s] | hero (%.2f, "
                "%.2f) %-30s off %6.1f standby %d\n",
                look++, GetClockTime(), KeeperDialog()->m_Status, distance,
                keeper->m_AnimName.c_str(), DegreesOff(CGame::kFriend, CGame::kHero),
                events.c_str(), h.x, h.z, hero->m_AnimName.c_str(),
                DegreesOff(CGame::kHero, CGame::kFriend), World()->IsStandby(-1));
}

// The steps: once the keeper's conversation is open and the hero stands, the hero walks by the
// keys to points 1.2 units from the keeper, 30, 60 and 90 degrees round from where he stood, lets
// go there and stands; the keeper is then watched for `waitMs` of the play.
inline void WalkRoundTheKeeper(CPlayer& player, CRoundSeen& seen, int waitMs) {
    struct CWalk {
        int leg = -1;
        uint32_t held = 0;
        float cx = 0, cz = 0, start = 0;
        double stood = -1.0;
    };
    auto walk = std::make_shared<CWalk>();
    player.Add(
        "the keeper's conversation open",
        [] {
            return KeeperDialog() && KeeperDialog()->m_Status == 1 && World()->IsStandby(-1) &&
                   World()->IsStandby(CGame::kFriend);
        },
        [walk] {
            const CGroundSpot k = GroundSpotOf(CGame::kFriend), h = GroundSpotOf(CGame::kHero);
            walk->cx = k.x;
            walk->cz = k.z;
            walk->start = std::atan2(h.z - k.z, h.x - k.x);
            walk->leg = 1;
        });
    player.Add(
        "a quarter turn round the keeper",
        [&player, &seen, walk, waitMs] {
            TraceTheKeeper();
            const unsigned status = KeeperDialog()->m_Status;
            seen.lowest = std::min(seen.lowest, status);
            seen.highest = std::max(seen.highest, status);
            const auto hold = [&](uint32_t key) {
                if (key == walk->held) return;
                if (walk->held) player.Press(walk->held, false);
                if (key) player.Press(key, true);
                walk->held = key;
            };
            if (walk->leg <= 3) {
                const float a = walk->start + float(walk->leg) * 30.0f * 0.017453293f;
                const float x = walk->cx + 1.2f * std::cos(a), z = walk->cz + 1.2f * std::sin(a);
                const CGroundSpot h = GroundSpotOf(CGame::kHero);
                const float dx = x - h.x, dz = z - h.z;
                if (std::hypot(dx, dz) < 0.3f) {
                    ++walk->leg;
                    return false;
                }
                const float off =
                    std::atan2(h.fz * dx - h.fx * dz, h.fx * dx + h.fz * dz) * 57.29578f;
                hold(std::fabs(off) <= 15.0f ? kUpKey : off > 0 ? kRightKey : kLeftKey);
                return false;
            }
            hold(0);
            // The hero ends his step, then stands.
            if (walk->stood < 0.0) {
                if (!World()->IsStandby(-1)) return false;
                walk->stood = GetClockTime();
                const CGroundSpot h = GroundSpotOf(CGame::kHero);
                const float now = std::atan2(h.z - walk->cz, h.x - walk->cx);
                float round = std::fabs(now - walk->start) * 57.29578f;
                if (round > 180.0f) round = 360.0f - round;
                seen.round = round;
                World()->GetDistance(CGame::kHero, CGame::kFriend, seen.distance);
                seen.offAtStop = std::fabs(DegreesOff(CGame::kFriend, CGame::kHero));
            }
            const int stoodMs = static_cast<int>((GetClockTime() - walk->stood) * 1000.0);
            const float off = std::fabs(DegreesOff(CGame::kFriend, CGame::kHero));
            if (seen.facedAfter < 0 && off <= 30.0f) seen.facedAfter = stoodMs;
            seen.offAfter = off;
            seen.waitedMs = stoodMs;
            return stoodMs >= waitMs;
        },
        [] {});
}

} // namespace game_play

namespace game_play {

// What a second talk found: where the hero talked first, where he stood once past the keeper's
// reach and the conversation's status then, what the game's tests read at the second press, and
// whether each press was answered.
struct CSecondTalkSeen {
    bool firstAnswered = false, secondAnswered = false;
    float talkedAt = 0.0f, stoodAt = 0.0f;
    unsigned statusBack = ~0u;
    std::string press = "no press";
};

// The steps: the keeper talked to where the hero stands (Space, then Enter through the lines);
// the hero leaves by `awayKey` (Up: turned about first; Down: stepped back) and lets go as soon as
// he is past 2.00 units; once he stands he goes round outside the reach, `round` degrees from
// where he talked, comes in until he is within 1.30 units, faces the keeper by the turn keys, waits
// two seconds and presses Space once.
inline void TalkToTheKeeperTwice(CPlayer& player, CSecondTalkSeen& seen, uint32_t awayKey,
                                 float round) {
    struct CWay {
        uint32_t held = 0;
        int phase = 0, leg = 0;
        double since = 0.0;
        float cx = 0, cz = 0, start = 0;
        unsigned lines = 0;
    };
    auto way = std::make_shared<CWay>();
    const auto hold = [&player, way](uint32_t key) {
        if (key == way->held) return;
        if (way->held) player.Press(way->held, false);
        if (key) player.Press(key, true);
        way->held = key;
    };
    const auto steer = [hold](float x, float z) {
        const CGroundSpot h = GroundSpotOf(CGame::kHero);
        const float dx = x - h.x, dz = z - h.z;
        const float off = std::atan2(h.fz * dx - h.fx * dz, h.fx * dx + h.fz * dz) * 57.29578f;
        hold(std::fabs(off) <= 15.0f ? kUpKey : off > 0 ? kRightKey : kLeftKey);
        return std::hypot(dx, dz);
    };
    player.Add(
        "the keeper's conversation open",
        [] {
            return KeeperDialog() && KeeperDialog()->m_Status == 1 && World()->IsStandby(-1) &&
                   World()->IsStandby(CGame::kFriend);
        },
        [&player] { player.Key(kSpaceKey); });
    player.Add(
        "the keeper talked to twice",
        [&player, &seen, way, hold, steer, awayKey, round] {
            TraceTheKeeper();
            const unsigned status = KeeperDialog()->m_Status;
            const double now = GetClockTime();
            float distance = 0.0f;
            World()->GetDistance(CGame::kHero, CGame::kFriend, distance);
            switch (way->phase) {
            case 0: // the first talk's lines, moved on by Enter, until it waits again
                if (status == 5) {
                    seen.firstAnswered = true;
                    if (++way->lines % 4 == 0) player.Key(kEnterKey);
                    return false;
                }
                if (!seen.firstAnswered) return false;
                if (status != 1 || !World()->IsStandby(-1)) return false;
                seen.talkedAt = distance;
                way->phase = awayKey == kUpKey ? 1 : 2;
                return false;
            case 1: { // turned about
                const CGroundSpot h = GroundSpotOf(CGame::kHero);
                const CGroundSpot k = GroundSpotOf(CGame::kFriend);
                if (steer(2.0f * h.x - k.x, 2.0f * h.z - k.z) > 0.0f && way->held == kUpKey)
                    way->phase = 2;
                return false;
            }
            case 2: // out past the reach
                if (static_cast<unsigned>(distance * 100.0f) >= 200u) {
                    hold(0);
                    way->phase = 3;
                    return false;
                }
                hold(awayKey);
                return false;
            case 3: // the hero ends his step and stands
                if (!World()->IsStandby(-1)) return false;
                seen.stoodAt = distance;
                seen.statusBack = status;
                {
                    const CGroundSpot k = GroundSpotOf(CGame::kFriend);
                    const CGroundSpot h = GroundSpotOf(CGame::kHero);
                    way->cx = k.x;
                    way->cz = k.z;
                    way->start = std::atan2(h.z - k.z, h.x - k.x);
                }
                way->phase = 4;
                way->leg = 1;
                return false;
            case 4: { // round outside the reach, by 30 degrees a leg, then in
                const int legs = static_cast<int>(std::fabs(round) / 30.0f);
                if (way->leg > legs) {
                    // In to the keeper until within 1.30 as the game reads it; the hero ends the
                    // step he is in.
                    if (static_cast<unsigned>(distance * 100.0f) < 130u) {
                        hold(0);
                        way->phase = 5;
                        return false;
                    }
                    steer(way->cx, way->cz);
                    return false;
                }
                const float a = way->start +
                                float(way->leg) * 30.0f * 0.017453293f * (round < 0 ? -1.0f : 1.0f);
                if (steer(way->cx + 2.6f * std::cos(a), way->cz + 2.6f * std::sin(a)) < 0.3f)
                    ++way->leg;
                return false;
            }
            case 5: { // faced by taps, a look between them
                if (!World()->IsStandby(-1)) return false;
                if (now < way->since) return false;
                const float off = DegreesOff(CGame::kHero, CGame::kFriend);
                if (std::fabs(off) <= 20.0f) {
                    way->phase = 6;
                    way->since = now + 2.0;
                    return false;
                }
                const uint32_t key = off > 0 ? kRightKey : kLeftKey;
                player.Later([&player, key] { player.Press(key, true); });
                player.Later([&player, key] { player.Press(key, false); });
                way->since = now + 0.4;
                return false;
            }
            case 6: // two seconds, then the press
                if (now < way->since) return false;
                {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "pressed at %.2f units, status %u, the keeper %.0f deg off the "
                                  "hero, the hero %.0f deg off the keeper",
                                  distance, status, DegreesOff(CGame::kFriend, CGame::kHero),
                                  DegreesOff(CGame::kHero, CGame::kFriend));
                    seen.press = text;
                }
                player.Key(kSpaceKey);
                way->phase = 7;
                way->since = now + 1.0;
                return false;
            default: // answered within a second
                if (status == 5) {
                    seen.secondAnswered = true;
                    return true;
                }
                return now >= way->since;
            }
        },
        [] {});
}

} // namespace game_play
