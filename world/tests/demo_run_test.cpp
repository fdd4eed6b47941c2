#include "demo_world_fixture.h"
#include "platform/key_tables.h"

namespace {

namespace demo_run_test {

using namespace demo_world;
using namespace DemoEntities;

const std::string kWalkRight = "marche droite - marche gauche";
const std::string kWalkLeft = "marche gauche - marche droite";
const std::string kRunRight = "course droite - course gauche";
const std::string kRunLeft = "course gauche - course droite";

bool IsWalkStep(const std::string& state) {
    return state == kWalkRight || state == kWalkLeft;
}
bool IsRunStep(const std::string& state) {
    return state == kRunRight || state == kRunLeft;
}

bool RightFootFirst(const std::string& step) {
    return step.find("droite") < step.find("gauche");
}

void HoldForward(bool down) {
    for (uint8_t& state : KeyState) state = 0;
    if (down) KeyState[KeyIndexToCode[CWorld::kKeyUp]] = 1;
}

class DemoRunTest : public DemoWorldTest {
protected:
    void SetUp() override {
        DemoWorldTest::SetUp();
        KeyTablesInit();
    }
    void TearDown() override {
        HoldForward(false);
        DemoWorldTest::TearDown();
    }
};

// The forward key held in the village, as the game process drives the world: the run flag that
// its Shift keys set turns the posted walk event into the run event, on which the hero runs
// twice as fast as he walks; a walk and a run pass into each other at the end of a step, and
// once the key is let go the hero stops idle.
TEST_F(DemoRunTest, ShiftWithForwardRunsTheHeroAndForwardAloneWalksHim) {
    ASSERT_NO_FATAL_FAILURE(OpenVillageThroughLink());
    CGameWorldLink* link = m_pLink.get();
    CWorld& world = LinkedWorld();
    CWorldServices& services = link->GetServices();
    CEntite& hero = *world.GetObjectManager().FindEntity(kHero);
    ASSERT_EQ(world.GetObjectManager().GetPlayer(), &hero);

    // Steps the world; the states the hero entered, in order, without repeats.
    const auto step = [&](int frames, std::vector<std::string>& states) {
        for (int frame = 0; frame < frames; ++frame) {
            m_Clock.m_Now += 1.0 / 30.0;
            ASSERT_GE(world.Step(), 0);
            const std::string state = hero.m_AnimName.c_str();
            if (states.empty() || states.back() != state) states.push_back(state);
        }
    };
    struct Phase {
        bool shift;
        int frames;
    };
    struct Case {
        const char* what;
        std::vector<Phase> phases;
        bool walks, runs;
        const char* last; // the last step before the idle state
    } cases[] = {
        {"forward alone walks", {{false, 45}}, true, false, "walk"},
        {"Shift with forward runs", {{true, 45}}, false, true, "run"},
        {"letting Shift go walks on", {{true, 30}, {false, 45}}, true, true, "walk"},
        {"holding Shift on the way runs on", {{false, 30}, {true, 45}}, true, true, "run"},
    };
    std::vector<float> distances;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On box 19, with room ahead for the run before the ground's edge.
        ASSERT_TRUE(services.MoveToBox(kHero, 19, 1));
        std::vector<std::string> states;
        step(30, states);
        ASSERT_STREQ(hero.m_AnimName.c_str(), "pause");
        const CVector3 from = Where(hero);
        states.clear();
        for (const Phase& phase : c.phases) {
            link->SetRunFlag(phase.shift);
            HoldForward(true);
            step(phase.frames, states);
        }
        HoldForward(false);
        link->SetRunFlag(false);
        step(30, states);
        EXPECT_STREQ(hero.m_AnimName.c_str(), "pause");
        EXPECT_TRUE(hero.IsStandby());
        const CVector3 to = Where(hero);
        distances.push_back(std::hypot(to.x - from.x, to.z - from.z));
        EXPECT_NEAR(to.y, from.y, 1e-3f);

        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(std::any_of(states.begin(), states.end(), IsWalkStep), c.walks);
        EXPECT_EQ(std::any_of(states.begin(), states.end(), IsRunStep), c.runs);
        for (const std::string& state : states)
            EXPECT_TRUE(state == "pause" || IsWalkStep(state) || IsRunStep(state)) << state;
        // Changing foot at every step, walking or running.
        for (size_t i = 1; i < states.size(); ++i)
            if (states[i - 1] != "pause" && states[i] != "pause") {
                EXPECT_NE(RightFootFirst(states[i - 1]), RightFootFirst(states[i])) << states[i];
            }
        const std::string& last = states[states.size() - 2];
        EXPECT_TRUE(c.last == std::string("walk") ? IsWalkStep(last) : IsRunStep(last)) << last;
    }
    // 45 frames of the key: the walk takes four steps of half a unit, 14 frames each; the run
    // seven of 7 frames.
    EXPECT_NEAR(distances[0], 4 * 0.5f, 0.05f);
    EXPECT_NEAR(distances[1], 7 * 0.5f, 0.05f);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace demo_run_test
} // namespace
