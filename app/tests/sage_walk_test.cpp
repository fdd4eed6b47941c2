// The hero held on Up close to the ford's sage, as a person holds it: put down within a unit of
// him and turned, Up held two and a half seconds, at the play's frames of 120 ms and at a window's
// 30 and 60 pictures a second. The two collide as upright cylinders of 0.3 units: walked straight
// at him the hero stops 0.6 units from him and walks in place; a turn lets him go on; a little off
// the line he slides round him; facing away he walks free; and without the sage's collision
// nothing stops him, so it is the sage who does.
#include "chapter_steps.h"
#include "game_player.h"
#include "hero_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace sage_walk_test {

using namespace game_play;

constexpr float kDegree = 0.017453293f;
constexpr int kHoldMs = 2500, kSettleMs = 1000, kAfterMs = 800, kAgainMs = 2000;
// The two bodies' radii added: the hero stops this far from the sage.
constexpr float kTouching = 0.6f;

struct CCase {
    const char* name;
    // Units out from the sage, and degrees round him from the point beyond him as the camera
    // sees it (positive anticlockwise seen from above).
    float out, round;
    // The heading: toward the camera, else this many degrees off the line to the sage.
    bool toCamera;
    float off;
    // After the hold, a turn of this many degrees (Left positive) and Up held again.
    float turnAfter;
    // The sage collides with the other people.
    bool sageCollides;
};

struct CResult {
    CCase spot{};
    float startOut = 0.0f, startOff = 0.0f, moved = 0.0f, lastSecond = 0.0f, endOut = 0.0f;
    float nearest = 99.0f, roundMoved = 0.0f, afterTurn = 0.0f;
    CPlace start, end;
    std::string states;
};

// Where the current camera stands on the ground; false without one.
bool CameraGround(float& x, float& z) {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    if (!tracker || !tracker->m_pCurrentCamera) return false;
    const CVector3 at = tracker->m_pCurrentCamera->m_Camera.m_Frame.GetPosition(RootFrame());
    x = at.x;
    z = at.z;
    return true;
}

// The signed degrees from a character's heading to the point (positive to his right).
float OffToward(const CPlace& from, float x, float z) {
    const float dx = x - from.x, dz = z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

float Apart(const CPlace& a, const CPlace& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Each case: the hero put down, a second's wait, Up held, and, for a case that turns, a tap and
// Up held again; what happened is kept.
class CWalkRun {
public:
    CWalkRun(CPlayer& player, std::vector<CCase> cases)
        : m_Player(player), m_Cases(std::move(cases)) {}

    bool Frame() {
        const int ms = m_Player.GetFrameMs();
        m_Now += ms;
        m_PhaseMs += ms;
        if (m_Key && m_Now >= m_KeyUpAt) {
            m_Player.Press(m_Key, false);
            m_Key = 0;
        }
        if (m_Case == m_Cases.size()) return true;
        if (m_PhaseMs > 20000)
            m_Player.Fail(std::string("the case ") + m_Cases[m_Case].name +
                          " does not end (phase " + std::to_string(m_Phase) + ")");
        switch (m_Phase) {
        case 0:
            SetUp();
            break;
        case 1:
            Settle();
            break;
        case 2:
            Hold();
            break;
        case 3:
            Turned();
            break;
        default:
            Again();
            break;
        }
        return false;
    }
    const std::vector<CResult>& Results() const { return m_Results; }

private:
    bool Ready() const { return World()->IsStandby(-1) && !World()->IsLocked(-1) && !m_Key; }
    void To(int phase) {
        m_Phase = phase;
        m_PhaseMs = 0;
    }
    void Hold(uint32_t key, int ms) {
        m_Player.Press(key, true);
        m_Key = key;
        m_KeyUpAt = m_Now + ms;
    }
    void SetUp() {
        if (!Ready()) return;
        const CCase& spot = m_Cases[m_Case];
        Objects()->SetCollideEntities(kSage, spot.sageCollides);
        const CPlace s = PlaceOf(kSage);
        float cx = 0.0f, cz = 0.0f;
        if (!CameraGround(cx, cz)) m_Player.Fail("no camera at the ford");
        const float a = std::atan2(s.z - cz, s.x - cx) + spot.round * kDegree;
        const float x = s.x + spot.out * std::cos(a), z = s.z + spot.out * std::sin(a);
        if (spot.toCamera)
            PlaceHero(x, z, cx, cz, 0.0f);
        else
            PlaceHero(x, z, s.x, s.z, spot.off);
        m_Result = CResult{};
        m_Result.spot = spot;
        To(1);
    }
    void Settle() {
        if (m_PhaseMs < kSettleMs || !Ready()) return;
        const CPlace h = PlaceOf(CGame::kHero), s = PlaceOf(kSage);
        m_Result.start = h;
        m_Result.startOut = Apart(h, s);
        m_Result.startOff = OffToward(h, s.x, s.z);
        Hold(kUpKey, kHoldMs);
        To(2);
    }
    void Hold() {
        const CPlace h = PlaceOf(CGame::kHero), s = PlaceOf(kSage);
        m_Result.nearest = std::min(m_Result.nearest, Apart(h, s));
        const std::string state = StateOf(CGame::kHero);
        if (m_Result.states.find(state) == std::string::npos) m_Result.states += state + "; ";
        // Where the hold's last second begins.
        if (m_Key && m_KeyUpAt - m_Now > 1000 - m_Player.GetFrameMs() && m_KeyUpAt - m_Now <= 1000)
            m_LastSecond = h;
        if (m_Key || m_PhaseMs < kHoldMs + kAfterMs || !World()->IsStandby(-1)) return;
        m_Result.end = h;
        m_Result.moved = Apart(h, m_Result.start);
        m_Result.lastSecond = Apart(h, m_LastSecond);
        m_Result.endOut = Apart(h, s);
        float round = (std::atan2(h.z - s.z, h.x - s.x) -
                       std::atan2(m_Result.start.z - s.z, m_Result.start.x - s.x)) /
                      kDegree;
        while (round > 180.0f) round -= 360.0f;
        while (round < -180.0f) round += 360.0f;
        m_Result.roundMoved = round;
        const float turn = m_Result.spot.turnAfter;
        if (turn == 0.0f) {
            Next();
            return;
        }
        // The hero turns 120 degrees a second while a turn key is held.
        Hold(turn > 0 ? kLeftKey : kRightKey, int(std::fabs(turn) / 120.0f * 1000.0f));
        To(3);
    }
    void Turned() {
        if (m_PhaseMs < 600 || !Ready()) return;
        m_Turned = PlaceOf(CGame::kHero);
        Hold(kUpKey, kAgainMs);
        To(4);
    }
    void Again() {
        if (m_Key || m_PhaseMs < kAgainMs + kAfterMs || !World()->IsStandby(-1)) return;
        m_Result.afterTurn = Apart(PlaceOf(CGame::kHero), m_Turned);
        Next();
    }
    void Next() {
        m_Results.push_back(m_Result);
        ++m_Case;
        To(0);
    }

    CPlayer& m_Player;
    std::vector<CCase> m_Cases;
    std::vector<CResult> m_Results;
    CResult m_Result;
    CPlace m_LastSecond, m_Turned;
    size_t m_Case = 0;
    int m_Phase = 0, m_Now = 0, m_PhaseMs = 0, m_KeyUpAt = 0;
    uint32_t m_Key = 0;
};

// Beyond the sage from the camera, a hero who faces the camera faces the sage too. The player's
// picture shows the hero some 0.7 to 0.95 units west-north-west of the sage (about 120 degrees
// round from beyond him), facing the camera.
const CCase kCases[] = {
    {"head on", 1.0f, 0.0f, true, 0.0f, 0.0f, true},
    {"head on, then 45 degrees left", 1.0f, 0.0f, true, 0.0f, 45.0f, true},
    {"head on, then 45 degrees right", 1.0f, 0.0f, true, 0.0f, -45.0f, true},
    {"head on from close", 0.65f, 0.0f, false, 0.0f, 0.0f, true},
    {"a degree off", 0.65f, 0.0f, false, 1.0f, 0.0f, true},
    {"5 degrees off", 1.0f, 0.0f, false, 5.0f, 0.0f, true},
    {"15 degrees off the other way", 1.0f, 0.0f, false, -15.0f, 0.0f, true},
    {"the picture's place, facing the camera", 0.8f, 120.0f, true, 0.0f, 0.0f, true},
    {"head on, the sage not colliding", 1.0f, 0.0f, true, 0.0f, 0.0f, false},
};

class SageWalkTest : public GamePlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(SageWalkTest, TheSageStopsAHeroWhoWalksStraightAtHimAndATurnLetsHimGoOn) {
    CPlayer player(m_Snapshots);
    player.SetFrameBudget(40L * 60 * 1000 / GetParam());
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    player.Add("the ford", InTheChapter, [] {});
    const int ms = GetParam();
    player.Add(
        "the play's pace", [] { return true; }, [&player, ms] { player.SetFrameLengths({ms}); });
    auto run = std::make_shared<CWalkRun>(player,
                                          std::vector<CCase>(std::begin(kCases), std::end(kCases)));
    player.Add(
        "every walk by the sage", [run] { return run->Frame(); }, [] {}, {300.0, 600.0});
    EXPECT_EQ(Play(player), 0);
    EXPECT_EQ(player.GetFailure(), "");
    ASSERT_EQ(run->Results().size(), std::size(kCases));
    for (const CResult& r : run->Results()) {
        std::printf("%-40s from (%.2f, %.2f), %.2f from the sage, %5.1f deg off him: moved %.2f "
                    "(%.2f in the last second) to (%.2f, %.2f), %.3f from him, %6.1f deg round "
                    "him, nearest %.3f; after the turn %.2f; states %s\n",
                    r.spot.name, r.start.x, r.start.z, r.startOut, r.startOff, r.moved,
                    r.lastSecond, r.end.x, r.end.z, r.endOut, r.roundMoved, r.nearest, r.afterTurn,
                    r.states.c_str());
        SCOPED_TRACE(r.spot.name);
        // Up held walks him: 2.5 s walk 3 units where nothing is in the way.
        EXPECT_NE(r.states.find("marche"), std::string::npos);
        const bool headOn = r.spot.off == 0.0f && r.spot.round == 0.0f && r.spot.sageCollides;
        if (headOn) {
            // He walks to the sage and stops against him, walking in place: his steps rock him
            // back and forth by up to 0.15 units, and the sage's body holds him where a step
            // would take him on.
            EXPECT_NEAR(r.moved, r.startOut - kTouching, 0.02f);
            EXPECT_NEAR(r.endOut, kTouching, 0.01f);
            EXPECT_LT(r.lastSecond, 0.2f);
            EXPECT_GE(r.nearest, kTouching - 0.01f);
        } else {
            // Off the line he slides round the sage, away from him he walks free; he never
            // comes closer than the two bodies allow while the sage collides.
            EXPECT_GT(r.moved, 1.0f);
            EXPECT_GT(r.lastSecond, 0.9f);
            if (r.spot.sageCollides) {
                EXPECT_GE(r.nearest, kTouching - 0.01f);
            }
        }
        if (r.spot.turnAfter != 0.0f) {
            // A turn of 45 degrees lets him go on, round the sage.
            EXPECT_GT(r.afterTurn, 2.0f);
        }
        if (!r.spot.toCamera && r.spot.off != 0.0f) {
            // A little off the line, he slides more than a quarter of the way round him.
            EXPECT_GT(std::fabs(r.roundMoved), 90.0f);
        }
        if (r.spot.round != 0.0f) {
            // Facing away from the sage, nothing holds him.
            EXPECT_NEAR(r.moved, 3.0f, 0.05f);
            EXPECT_GE(r.nearest, r.startOut - 0.01f);
        }
        if (!r.spot.sageCollides) {
            // Without the sage's body in the way he walks on through where the sage stands.
            EXPECT_NEAR(r.moved, 3.0f, 0.05f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SageWalkTest, ::testing::Values(120, 30, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

} // namespace sage_walk_test
} // namespace
