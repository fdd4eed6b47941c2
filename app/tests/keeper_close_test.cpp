// The intro's keeper with the hero close at his side or behind him, as a person's last step
// leaves him: put down a step or two from the keeper with the conversation open, the hero walks
// one step of Up (held as a person holds it) at him or a little past him, and the step that ends
// in the keeper slides him to the keeper's side; he is then turned by taps of Left and Right until
// he faces the keeper, and after the README's two seconds one press of Space is to be answered.
// Each press tells what the game's tests read at it.
#include "chapter_steps.h"
#include "game_player.h"
#include "hero_place.h"
#include "keeper_round.h"

#include "adventure/dial_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace keeper_close_test {

using namespace game_play;

constexpr float kDegree = 0.017453293f;
constexpr int kTapMs = 150, kLookMs = 360, kPressMs = 120, kWaitMs = 2000, kStepMs = 550;

struct CSpot {
    // Degrees round from the keeper's front (positive to his right), units out, and how far
    // past him the step aims, in degrees (0 straight at him).
    float round, out, past;
};
constexpr CSpot kSpots[] = {
    {90.0f, 0.9f, 0.0f},   {90.0f, 0.9f, 15.0f},    {90.0f, 1.1f, -15.0f},  {90.0f, 0.6f, 0.0f},
    {-90.0f, 0.9f, 0.0f},  {-90.0f, 0.9f, -15.0f},  {-90.0f, 1.1f, 15.0f},  {-90.0f, 0.6f, 0.0f},
    {180.0f, 0.9f, 0.0f},  {180.0f, 0.9f, 15.0f},   {180.0f, 1.1f, -15.0f}, {180.0f, 0.6f, 0.0f},
    {135.0f, 0.9f, 10.0f}, {-135.0f, 0.9f, -10.0f}, {150.0f, 1.1f, 0.0f},   {-150.0f, 1.1f, 0.0f},
};
constexpr int kCases = sizeof kSpots / sizeof kSpots[0];

float SignedOff(int a, int b) {
    const CPlace from = PlaceOf(a), to = PlaceOf(b);
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(from.fz * dx - from.fx * dz, from.fx * dx + from.fz * dz) / kDegree;
}

struct CResult {
    CSpot spot{};
    bool answered = false, heroStandby = false, talkTest = false, startTest = false;
    float distance = 0.0f, heroOff = 0.0f, keeperOff = 0.0f;
    // Where the step left the hero: units from the keeper, degrees round from where he stood
    // before it, and the hero's facing off the keeper.
    float steppedOut = 0.0f, steppedRound = 0.0f, steppedOff = 0.0f;
    unsigned status = 0;
    int taps = 0, deadTaps = 0;
    std::string keeperState, events;
};

class CCloseRun {
public:
    explicit CCloseRun(CPlayer& player) : m_Player(player) {}

    bool Frame() {
        const int ms = m_Player.GetFrameMs();
        m_Now += ms;
        m_PhaseMs += ms;
        if (m_Up && m_Now >= m_UpAt) {
            m_Player.Press(m_Up, false);
            m_Up = 0;
        }
        if (m_Case == kCases) return true;
        if (m_PhaseMs > 40000)
            m_Player.Fail("case " + std::to_string(m_Case) + " phase " + std::to_string(m_Phase) +
                          " does not end; status " + std::to_string(KeeperDialog()->m_Status));
        switch (m_Phase) {
        case 0:
            SetUp();
            break;
        case 1:
            Step();
            break;
        case 2:
            Turn();
            break;
        case 3:
            Wait();
            break;
        case 4:
            Answer();
            break;
        default:
            Lines();
            break;
        }
        return false;
    }
    const std::vector<CResult>& Results() const { return m_Results; }

private:
    void To(int phase) {
        m_Phase = phase;
        m_PhaseMs = 0;
    }
    void Tap(uint32_t key, int ms) {
        m_Player.Press(key, true);
        m_Up = key;
        m_UpAt = m_Now + ms;
    }
    void SetUp() {
        const bool ready = KeeperDialog()->m_Status == kDialogOpen && World()->IsStandby(-1) &&
                           !World()->IsLocked(-1) && World()->IsStandby(CGame::kFriend) && !m_Up;
        if (m_Placed && !ready) return;
        if (!m_Placed) {
            const CPlace k = PlaceOf(CGame::kFriend);
            const CSpot spot = kSpots[m_Case];
            const float a = -spot.round * kDegree;
            const float rx = k.fx * std::cos(a) - k.fz * std::sin(a);
            const float rz = k.fx * std::sin(a) + k.fz * std::cos(a);
            const float x = k.x + rx * spot.out, z = k.z + rz * spot.out;
            PlaceHero(x, z, k.x, k.z, spot.past);
            m_Result = CResult{};
            m_Result.spot = spot;
            m_Placed = true;
            return;
        }
        const CPlace h = PlaceOf(CGame::kHero), k = PlaceOf(CGame::kFriend);
        m_Before = std::atan2(h.z - k.z, h.x - k.x);
        Tap(kUpKey, kStepMs);
        To(1);
    }
    // The step ends and the hero stands.
    void Step() {
        if (m_Up || !World()->IsStandby(-1) || m_PhaseMs < kStepMs + 200) return;
        const CPlace h = PlaceOf(CGame::kHero), k = PlaceOf(CGame::kFriend);
        World()->GetDistance(CGame::kHero, CGame::kFriend, m_Result.steppedOut);
        float round = (std::atan2(h.z - k.z, h.x - k.x) - m_Before) / kDegree;
        while (round > 180.0f) round -= 360.0f;
        while (round < -180.0f) round += 360.0f;
        m_Result.steppedRound = round;
        m_Result.steppedOff = SignedOff(CGame::kHero, CGame::kFriend);
        m_NextLook = m_Now;
        To(2);
    }
    void Turn() {
        if (m_Now < m_NextLook || m_Up) return;
        const float off = SignedOff(CGame::kHero, CGame::kFriend);
        if (m_Result.taps > 0 && std::fabs(off - m_LastOff) < 1.0f) ++m_Result.deadTaps;
        if (std::fabs(off) <= 20.0f || m_Result.taps >= 24) {
            To(3);
            return;
        }
        m_LastOff = off;
        ++m_Result.taps;
        Tap(off > 0 ? kRightKey : kLeftKey, kTapMs);
        m_NextLook = m_Now + kTapMs + kLookMs;
    }
    void Wait() {
        if (m_PhaseMs < kWaitMs || m_Up) return;
        CResult& r = m_Result;
        World()->GetDistance(CGame::kHero, CGame::kFriend, r.distance);
        r.heroOff = SignedOff(CGame::kHero, CGame::kFriend);
        r.keeperOff = SignedOff(CGame::kFriend, CGame::kHero);
        r.heroStandby = World()->IsStandby(-1);
        r.status = KeeperDialog()->m_Status;
        CWorldServices& world = *World();
        const int player = world.GetPlayerID();
        r.startTest = KeeperDialog()->GetTrigger()->Test(world, player);
        const auto* dialog = dynamic_cast<const EvtDial*>(KeeperDialog());
        r.talkTest = dialog->GetTalkTrigger() && dialog->GetTalkTrigger()->Test(world, player);
        CEntite* keeper = Objects()->FindEntity(CGame::kFriend);
        r.keeperState = keeper->m_AnimName.c_str();
        for (CNamedObject* node : keeper->m_Events) r.events += std::to_string(node->GetId()) + " ";
        Tap(kSpaceKey, kPressMs);
        To(4);
    }
    void Answer() {
        if (KeeperDialog()->m_Status == kTopicRunning) {
            m_Result.answered = true;
            To(5);
            return;
        }
        if (m_PhaseMs > 1500) Next();
    }
    void Lines() {
        if (KeeperDialog()->m_Status == kDialogOpen && !World()->IsLocked(-1)) {
            Next();
            return;
        }
        if (!m_Up && m_PhaseMs % 600 < m_Player.GetFrameMs()) Tap(kEnterKey, kPressMs);
    }
    void Next() {
        m_Results.push_back(m_Result);
        ++m_Case;
        m_Placed = false;
        To(0);
    }

    CPlayer& m_Player;
    std::vector<CResult> m_Results;
    CResult m_Result;
    int m_Case = 0, m_Phase = 0, m_Now = 0, m_PhaseMs = 0, m_UpAt = 0, m_NextLook = 0;
    uint32_t m_Up = 0;
    bool m_Placed = false;
    float m_LastOff = 0.0f, m_Before = 0.0f;
};

class KeeperCloseTest : public GamePlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeeperCloseTest, TheKeeperAnswersAHeroCloseAtHisSideOrBehindHim) {
    CPlayer player(m_Snapshots);
    player.SetFrameBudget(60L * 60 * 1000 / GetParam());
    NewGameAtThePace(player, GetParam());
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; }, [] {});
    auto run = std::make_shared<CCloseRun>(player);
    player.Add(
        "every close case pressed", [run] { return run->Frame(); }, [] {}, {600.0, 600.0});
    EXPECT_EQ(Play(player), 0);
    EXPECT_EQ(player.GetFailure(), "");
    ASSERT_EQ(run->Results().size(), static_cast<size_t>(kCases));
    bool slid = false;
    for (const CResult& r : run->Results()) {
        std::printf("%5.0f deg %.2f out, %3.0f past: stepped to %.2f, %4.0f deg round, off "
                    "%6.1f; taps %2d (%d dead); at the press d %.2f hero off %6.1f keeper off "
                    "%6.1f standby %d status %u start %d talk %d keeper \"%s\" events [%s]: %s\n",
                    r.spot.round, r.spot.out, r.spot.past, r.steppedOut, r.steppedRound,
                    r.steppedOff, r.taps, r.deadTaps, r.distance, r.heroOff, r.keeperOff,
                    r.heroStandby, r.status, r.startTest, r.talkTest, r.keeperState.c_str(),
                    r.events.c_str(), r.answered ? "answered" : "UNANSWERED");
        const std::string which = std::to_string(int(r.spot.round)) + " deg round, " +
                                  std::to_string(r.spot.out) + " out";
        EXPECT_TRUE(r.answered) << which;
        // Touching him, the hero still turns by every tap.
        EXPECT_EQ(r.deadTaps, 0) << which;
        slid = slid || std::fabs(r.steppedRound) > 30.0f;
    }
    // A step past him ends against him and slides the hero round to his side, as a person's did.
    EXPECT_TRUE(slid);
}

INSTANTIATE_TEST_SUITE_P(Frames, KeeperCloseTest, ::testing::Values(120, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

} // namespace keeper_close_test
} // namespace
