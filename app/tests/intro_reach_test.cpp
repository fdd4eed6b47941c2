// Where a player reaches the intro's keeper and gifts: after the skipped walk and after the walk
// played to its end the hero stands under 1.30 units from the keeper, face to face, and one action
// key greets him; once greeted, each gift is picked by one action key from every side, at 0.3 to
// 1.2 units and facing it within 40 degrees, and by none facing 50 degrees away, all seen through
// one camera. An action key pressed right after a tap of a turn key, while the hero still turns,
// is not taken: only a standing hero acts, as the README tells a player.
#include "game_player.h"
#include "hero_place.h"

#include "testing/demo_entities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace intro_reach_test {

using namespace game_play;

constexpr float kDegree = 0.017453293f;

CEntite* Entity(int id) {
    ObjMan* objects = Objects();
    return objects ? objects->FindEntity(id) : nullptr;
}

// The angle in degrees between where `a` looks and the way to `b`, on the ground.
float AngleOff(CEntite& a, CEntite& b) {
    const CVector3 forward =
        a.m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    const CVector3 p = Where(a), q = Where(b);
    const float dx = q.x - p.x, dz = q.z - p.z;
    const float cosine =
        (forward.x * dx + forward.z * dz) / (std::hypot(forward.x, forward.z) * std::hypot(dx, dz));
    return std::acos(std::clamp(cosine, -1.0f, 1.0f)) / kDegree;
}

float GroundDistance(CEntite& a, CEntite& b) {
    const CVector3 p = Where(a), q = Where(b);
    return std::hypot(q.x - p.x, q.z - p.z);
}

// The keeper's first greeting, once the walk is over (skipped or played to its end): where the
// hero stands when the conversation opens, and one action key starts it.
class KeeperGreetingTest : public GamePlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeeperGreetingTest, OneActionKeyGreetsTheKeeper) {
    CPlayer player(m_Snapshots);
    NewGameFromTheLogin(player);
    if (GetParam()) SkipTheOpeningWalk(player);
    struct CGreeting {
        float distance = 0.0f, heroOff = 0.0f, keeperOff = 0.0f;
        unsigned before = 99, after = 99;
    } greeting;
    player.Add(
        "the conversation open",
        [] {
            return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0] &&
                   KeeperDialog() && KeeperDialog()->m_Status == 1 && World()->IsStandby(-1);
        },
        [&player, &greeting] {
            CEntite &hero = *Entity(CGame::kHero), &keeper = *Entity(CGame::kFriend);
            greeting.distance = GroundDistance(hero, keeper);
            greeting.heroOff = AngleOff(hero, keeper);
            greeting.keeperOff = AngleOff(keeper, hero);
            greeting.before = KeeperDialog()->m_Status;
            player.Key(kSpaceKey);
            player.Wait(3);
        });
    player.Add(
        "one action key later", [] { return true; },
        [&greeting] { greeting.after = KeeperDialog()->m_Status; });
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_LT(greeting.distance, 1.30f);
    EXPECT_LT(greeting.heroOff, 40.0f);
    EXPECT_LT(greeting.keeperOff, 40.0f);
    EXPECT_EQ(greeting.before, 1u);
    // A topic runs.
    EXPECT_EQ(greeting.after, 5u);
}

INSTANTIATE_TEST_SUITE_P(AfterTheWalk, KeeperGreetingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "skipped" : "played";
                         });

// One approach: the gift, the hero's place around it (the bearing from the gift, 0 to the south
// and turning west, and the distance) and how far he looks past it.
struct CApproach {
    int gift;
    unsigned event;
    int item;
    float bearing, distance, turn;
    bool picks;
    // The action key pressed right after a tap of the turn key, while the hero still turns.
    bool afterTurn = false;
};

std::string Describe(const CApproach& a) {
    char text[96];
    std::snprintf(text, sizeof text, "gift %d from %.0f deg at %.1f, looking %.0f deg off%s",
                  a.gift, a.bearing, a.distance, a.turn, a.afterTurn ? ", after a turn" : "");
    return text;
}

std::vector<CApproach> Approaches() {
    std::vector<CApproach> table;
    const std::pair<int, int> gifts[] = {{DemoEntities::kCrossOnGround, 145},
                                         {DemoEntities::kMistletoeOnGround, 144}};
    for (const auto& [gift, item] : gifts) {
        const unsigned event = gift == DemoEntities::kCrossOnGround ? 1 : 2;
        for (float bearing = 0.0f; bearing < 360.0f; bearing += 45.0f) {
            for (const auto& [distance, turn] : {std::pair{0.6f, 35.0f}, {1.2f, -35.0f}})
                table.push_back({gift, event, item, bearing, distance, turn, true});
            for (float turn : {-50.0f, 50.0f})
                table.push_back({gift, event, item, bearing, 0.9f, turn, false});
            // Very close, the gift touching the hero.
            for (const auto& [distance, turn] :
                 {std::pair{0.3f, 0.0f}, {0.4f, 20.0f}, {0.5f, -20.0f}})
                table.push_back({gift, event, item, bearing, distance, turn, true});
            table.push_back({gift, event, item, bearing, 0.9f, 0.0f, false, true});
        }
    }
    return table;
}

TEST_F(GamePlayTest, EachGiftIsPickedByOneActionKeyFromEverySide) {
    CPlayer player(m_Snapshots);
    player.SetFrameBudget(20000);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    player.Add(
        "the conversation open",
        [] { return KeeperDialog() && KeeperDialog()->m_Status == 1 && World()->IsStandby(-1); },
        [&player] { player.Key(kSpaceKey); });
    int lines = 0;
    player.Add(
        "the greeting and the farewell",
        [&player, &lines] {
            if (Game()->m_Scene[3] && KeeperDialog()->m_Status == 1) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++lines % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [] {});
    // Each approach in turn: the hero put down, the keeper's conversation let close as it does
    // while a person walks over, one action key, and the pick watched to its end; the gift is then
    // laid down again for the next.
    const std::vector<CApproach> table = Approaches();
    struct CRun {
        size_t next = 0;
        int phase = 0, frames = 0, closing = 0;
        unsigned picked = 0;
        std::vector<std::string> failures, cameras;
    } run;
    player.Add(
        "every approach",
        [&player, &run, &table] {
            if (run.next == table.size()) return true;
            const CApproach& a = table[run.next];
            CAEngine& engine = *Game()->GetEngine();
            Event* pick = const_cast<Event*>(FindGameEvent(a.event));
            ++run.frames;
            switch (run.phase) {
            case 0: {
                float x = 0.0f, z = 0.0f;
                GroundOf(a.gift, x, z);
                const float b = a.bearing * kDegree;
                PlaceHero(x - a.distance * std::sin(b), z - a.distance * std::cos(b), x, z, a.turn);
                run.phase = 1;
                run.frames = 0;
                return false;
            }
            case 1:
                if (KeeperDialog()->m_Status != 0 || !World()->IsStandby(-1)) {
                    if (run.frames > 40) run.failures.push_back(Describe(a) + ": never closed");
                    if (run.frames <= 40) return false;
                }
                run.closing = std::max(run.closing, run.frames);
                run.picked = pick->m_Count;
                if (std::find(run.cameras.begin(), run.cameras.end(), CurrentCamera()) ==
                    run.cameras.end())
                    run.cameras.push_back(CurrentCamera());
                if (a.afterTurn) player.Key(kLeftKey);
                player.Key(kSpaceKey);
                run.phase = 2;
                run.frames = 0;
                return false;
            case 2:
                if (!a.picks) {
                    if (run.frames < 8) return false;
                    if (pick->m_Status != 0 || pick->m_Count != run.picked)
                        run.failures.push_back(Describe(a) + ": picked");
                } else {
                    // The pick over: counted, and the hero free again.
                    const bool done = pick->m_Count == run.picked + 1 && World()->IsStandby(-1) &&
                                      !World()->IsLocked(-1);
                    if (!done && run.frames < 40) return false;
                    if (!done) run.failures.push_back(Describe(a) + ": not picked");
                    if (!engine.OwnsItem(CGame::kHero, 0, a.item))
                        run.failures.push_back(Describe(a) + ": not given");
                }
                // The gift back on the ground, its event armed again.
                if (engine.OwnsItem(CGame::kHero, 0, a.item)) engine.TakeFromPlayer(0, a.item);
                engine.EnablePerso(a.gift);
                pick->m_Status = 0;
                run.phase = 0;
                ++run.next;
                return false;
            }
            return false;
        },
        // Each approach ends within some 90 frames; the whole table is one step, which the
        // machine's clock holds below the test run's own limit of 600 s.
        [] {}, CStepLimits{double(table.size()) * 12.0, 540.0});
    EXPECT_EQ(Play(player), 0);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(run.next, table.size());
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    // One view of the gifts wherever the hero stands to pick them.
    EXPECT_EQ(run.cameras, std::vector<std::string>{"village04"});
    std::printf("the keeper's conversation closed within %d frames of %d ms\n", run.closing,
                kFrameMs);
}

} // namespace intro_reach_test
} // namespace
