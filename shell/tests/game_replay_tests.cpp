#include "adventure/srv_evt.h"
#include "foundation/platform_hooks.h"
#include "foundation/random.h"
#include "game_fixture.h"

namespace {

class GameReplayTest : public GameTest {
protected:
    // The situation of an entry: the hero in quest 5, chapter 1, area 9.
    static std::unique_ptr<BJInfo> Make() {
        auto made = std::make_unique<BJInfo>();
        BJInfo& situation = *made;
        situation.SetEvent(40);
        situation.SetSub(kNone);
        situation.m_Player = 425;
        situation.m_PlayerName = "Hero";
        situation.m_Scenario[0] = 0;
        situation.m_Scenario[1] = 5;
        situation.m_Scenario[2] = 1;
        situation.m_Area = 9;
        situation.m_Module = 2;
        return made;
    }
    CFakeGameWorld* ReplayWorld() {
        return m_Fakes.m_Worlds.size() > 1 ? m_Fakes.m_Worlds.back() : nullptr;
    }
    void Open() {
        Begin();
        Hud().m_bBaseJeuRequest = true;
        EXPECT_EQ(m_pGame->Run(), 1);
        EXPECT_EQ(m_pGame->GetState(), CGame::kGameBase);
        EXPECT_TRUE(Logged("BJeu.Show"));
        EXPECT_TRUE(m_pGame->m_bHidden);
    }
};

TEST_F(GameReplayTest, CloseRequestReturnsToPlay) {
    Open();
    m_Fakes.m_pGameBase->m_bCloseRequest = true;
    EXPECT_EQ(m_pGame->Run(), 1);
    EXPECT_EQ(m_pGame->GetState(), CGame::kPlay);
    EXPECT_TRUE(Logged("BJeu.Hide"));
    EXPECT_FALSE(m_pGame->m_bHidden);
}

// A click made before the link was chosen does not end the replay; one made during it does.
TEST_F(GameReplayTest, ClickDuringTheReplayEndsItAtTheNextFrame) {
    Open();
    m_pGame->OnLButtonUp(0, 0, 0);
    const std::unique_ptr<BJInfo> made = Make();
    const BJInfo& situation = *made;
    m_Fakes.m_OnWorld = [](CFakeGameWorld& world) {
        world.m_Services.AddEntity(425, 0, 9).m_Name = "Hero";
    };
    m_Fakes.m_pGameBase->m_pSelected = &situation;
    EXPECT_EQ(m_pGame->Run(), 1);
    EXPECT_EQ(m_pGame->GetState(), CGame::kReplay);
    EXPECT_EQ(m_pGame->GetDrawMode(), CGame::kDrawReplay);
    ASSERT_NE(ReplayWorld(), nullptr);
    // The replay draws in the base's picture widget.
    EXPECT_EQ(ReplayWorld()->m_Viewport, (CWorldViewport{100, 50, 400, 300}));
    EXPECT_EQ(m_pGame->Run(), 1);
    EXPECT_EQ(m_pGame->GetState(), CGame::kReplay);
    m_pGame->OnLButtonUp(0, 0, 0);
    m_Fakes.m_pGameBase->m_pSelected = nullptr;
    EXPECT_EQ(m_pGame->Run(), 1);
    EXPECT_EQ(m_pGame->GetState(), CGame::kGameBase);
    EXPECT_EQ(m_pGame->GetReplayWorld(), nullptr);
    EXPECT_TRUE(Logged("BJeu.ClearSelectedLink"));
    // The game's own world stayed paused throughout.
    EXPECT_TRUE(World().m_bPaused);
}

TEST_F(GameReplayTest, SituationWithoutNpcReplaysThePlayerAlone) {
    Open();
    const std::unique_ptr<BJInfo> made = Make();
    const BJInfo& situation = *made;
    m_Fakes.m_OnWorld = [](CFakeGameWorld& world) {
        world.m_Services.AddEntity(425, 0, 9).m_Name = "Hero";
        world.m_EntityNames.insert("Hero");
    };
    ASSERT_TRUE(m_pGame->StartReplay(situation));
    const auto& calls = ReplayWorld()->m_Services.m_Calls;
    const std::vector<std::string> expected = {"SetEntityModule 425 2", "SetEntityFrame 425 0",
                                               "RefreshEntityPosition 425"};
    std::vector<std::string> placed;
    for (const std::string& call : calls)
        if (call.find("Entity") != std::string::npos && call.find(" 425") != std::string::npos)
            placed.push_back(call);
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(ReplayWorld()->m_Services.Calls("SetVisible"),
              (std::vector<std::string>{"SetVisible 425 1"}));
    EXPECT_TRUE(ReplayWorld()->m_Services.Calls("LoadPerso").empty());
}

TEST_F(GameReplayTest, MissingPlayerIsLoadedAtTheFirstEntryBox) {
    Open();
    const std::unique_ptr<BJInfo> made = Make();
    const BJInfo& situation = *made;
    m_Fakes.m_OnWorld = [](CFakeGameWorld& world) {
        world.m_Services.m_EntryBoxes[1] = 33;
        world.m_Services.SetArea(9);
    };
    ASSERT_TRUE(m_pGame->StartReplay(situation));
    const CFakeWorld& services = ReplayWorld()->m_Services;
    EXPECT_GE(services.IndexOf("LoadPerso 425 33 9 -1"), 0);
    // Still not found by its name: its alter ego takes its place.
    EXPECT_GE(services.IndexOf("SwapAlterEgo 425 1"), 0);
    EXPECT_LT(services.IndexOf("LoadPerso 425 33 9 -1"), services.IndexOf("SwapAlterEgo 425 1"));
}

// Kept as stated: replay data that cannot load quits the program (Run answers -1).
TEST_F(GameReplayTest, FailedStartAnswersMinusOne) {
    Open();
    const std::unique_ptr<BJInfo> made = Make();
    const BJInfo& situation = *made;
    m_Fakes.m_OnWorld = [](CFakeGameWorld& world) { world.m_bOpens = false; };
    m_Fakes.m_pGameBase->m_pSelected = &situation;
    EXPECT_EQ(m_pGame->Run(), -1);
}

CUtcTime g_Clock;

// The clock the game reads for as long as the test lasts.
struct CPinnedClock {
    explicit CPinnedClock(unsigned second) {
        g_Clock = CUtcTime{3, 16, 12, 2026, 12, 0, second};
        SetUtcTimeHook([] { return g_Clock; });
    }
    ~CPinnedClock() { SetUtcTimeHook(nullptr); }
};

CRandom& EventRandom(CAEngine& engine) {
    return static_cast<SrvEvt&>(engine.GetServer()).GetRandom();
}

// The game seeds its world's modules, the entities and its events with the second of the clock
// at its start; a replay's world and events start from that same seed, whatever the clock says
// by then, and the entities' generator, which the replay shares, goes on unseeded.
TEST_F(GameReplayTest, ReplaysRollFromTheSeedOfTheGamesStart) {
    CPinnedClock clock(37);
    Open();
    EXPECT_EQ(World().m_Seed, 37u);
    EXPECT_EQ(World().m_EntitySeed, 37u);
    g_Clock.m_Second = 12;
    const std::unique_ptr<BJInfo> made = Make();
    m_Fakes.m_OnWorld = [](CFakeGameWorld& world) {
        world.m_Services.AddEntity(425, 0, 9).m_Name = "Hero";
        world.m_EntityNames.insert("Hero");
    };
    ASSERT_TRUE(m_pGame->StartReplay(*made));
    EXPECT_EQ(ReplayWorld()->m_Seed, 37u);
    EXPECT_TRUE(ReplayWorld()->m_Services.Calls("SeedEntities").empty());
    CRandom fromTheStart(37);
    EXPECT_EQ(EventRandom(*m_pGame->GetReplayEngine()).Next(), fromTheStart.Next());
}

} // namespace
