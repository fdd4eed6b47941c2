#include "foundation/archive.h"
#include "game_fixture.h"

namespace {

class GameBeginTest : public GameTest {
public:
    CFakeShellSystem& System() { return m_System; }
};

TEST_F(GameBeginTest, NewGameBuildsDatabasesDisplayAndCallbacksInOrder) {
    CGame& game = Begin();
    EXPECT_EQ(game.GetState(), CGame::kPlay);
    ASSERT_NE(m_Fakes.m_pWorld, nullptr);
    const CGameWorldSetup& setup = World().m_Setup;
    EXPECT_STREQ(setup.m_Objects.c_str(), "Objets\\");
    EXPECT_STREQ(setup.m_DecorModules.c_str(), "Modules\\");
    EXPECT_EQ(setup.m_ShadowMode, 1);
    EXPECT_TRUE(setup.m_bWarpCache);

    // The databases before the display, the game base shown at layer 99 on quest 5.
    const std::vector<std::string> expected = {
        "BDoc.Create BaseDoc 0  0 1 0",
        "BJeu.Create BaseJeu 0  0 1 0",
        "BJeu.ShowScreen",
        "BJeu.SelectQuestFiche 5",
        // The quest-begin hook of the scripts' load.
        "BJeu.SelectQuestFiche 5",
        "Hud.Create c6jeu 0",
        "Hud.Show",
        "Hud.Suspend",
        "Hud.SetSpriteDirs Objets\\Sprites\\ (null)",
    };
    std::vector<std::string> front(
        m_Fakes.m_Log.begin(), m_Fakes.m_Log.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                           m_Fakes.m_Log.size(), expected.size())));
    EXPECT_EQ(front, expected);
    EXPECT_EQ(m_Fakes.m_pGameBase->m_Process.m_DrawLayer, 99);

    // Open, then the captures, the first-frame request, the entry notice and the clock.
    const CFakeWorld& services = World().m_Services;
    const int open = services.IndexOf("Open");
    const int listener = services.IndexOf("SetAreaListener");
    const int request = services.IndexOf("RequestFrameCapture");
    EXPECT_GE(open, 0);
    EXPECT_LT(open, listener);
    EXPECT_LT(listener, request);
    EXPECT_EQ(World().m_pListener, &game);
    EXPECT_NE(World().GetFrameCapture(), nullptr);
    // The engine's and the world's generators share the UTC second.
    EXPECT_LT(World().m_Seed, 60u);
    EXPECT_TRUE(m_pGame->m_PauseText.View() == u"PAUSE");
}

TEST_F(GameBeginTest, IntroGameHasNoDatabasesUntilTheIntroEnds) {
    CGame& game = Begin(true);
    EXPECT_EQ(game.GetState(), CGame::kIntro);
    EXPECT_EQ(game.GetInterp(), nullptr);
    EXPECT_EQ(game.GetDocBase(), nullptr);
    EXPECT_EQ(game.GetGameBase(), nullptr);
    EXPECT_TRUE(Logged("Hud.EnableBaseJeuButton 0"));
    EXPECT_FALSE(game.m_bMenuEnabled);
    // The quest-begin hook has no game base to select a fiche in.
    EXPECT_TRUE(game.OnQuestBegin(5, 1));
    EXPECT_TRUE(Log("BJeu.").empty());
}

TEST_F(GameBeginTest, FailingStepsFailBegin) {
    struct Row {
        const char* name;
        std::function<void(GameBeginTest&)> arrange;
    };
    const std::vector<Row> rows = {
        {"world does not open",
         [](GameBeginTest& t) {
             t.m_Fakes.m_OnWorld = [](CFakeGameWorld& w) { w.m_bOpens = false; };
         }},
        {"no icons file",
         [](GameBeginTest& t) {
             t.System().m_DataFiles.erase("interface\\iconsc.cfg");
             t.System().m_DataFileBytes.erase("interface\\iconsc.cfg");
         }},
        {"chapter script missing",
         [](GameBeginTest& t) { t.m_Fakes.m_Scripts.erase("Scenario\\Q05C01_C.snr"); }},
        {"no world at all", [](GameBeginTest& t) { t.m_Fakes.m_bWorldFails = true; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        m_Fakes.m_OnWorld = nullptr;
        m_Fakes.m_bWorldFails = false;
        row.arrange(*this);
        m_pGame = std::make_unique<CGame>(5, 1, false, 1, true, false, false, false, 100, 100);
        EXPECT_FALSE(m_pGame->Begin());
        EXPECT_EQ(m_pGame->Run(), 2);
        TearDown();
    }
    SetUp();
}

// The quest-begin hook asks for the quest's disc; a refusal stops the load (answer 1), and
// Begin then succeeds without display, callbacks or map, the game ending at the next frame.
TEST_F(GameBeginTest, QuestRefusedByItsDiscBeginsWithoutDisplay) {
    GetShellSettings().m_InstallType = kInstallCd;
    GetInstallState().m_DiscRoot = "/cd/";
    m_System.m_VolumeLabels["/cd/"] = "VALEOATH1";
    GetToolkitLink().RunMessageBox = [](const char* name, const CWString&, int flags) {
        EXPECT_STREQ(name, "c8msb");
        EXPECT_EQ(flags, 0x82);
        return false;
    };
    m_Fakes.m_Scripts["Scenario\\Q05H_C.snr"] =
        "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 10\n_VOL 2\nSECTION END\n";
    m_pGame = std::make_unique<CGame>(5, 1, false, 1, true, false, false, false, 100, 100);
    EXPECT_TRUE(m_pGame->Begin());
    GetToolkitLink() = CToolkitLink();
    EXPECT_EQ(m_Fakes.m_pHud, nullptr);
    EXPECT_EQ(World().m_pListener, nullptr);
    EXPECT_EQ(m_pGame->GetState(), CGame::kEnding);
    EXPECT_EQ(m_pGame->GetSubState(), CGame::kEndingDone);
    // Not begun: the process goes at once.
    EXPECT_EQ(m_pGame->Run(), 2);
}

// The documentation base is made with its font's size for the screen's width.
TEST_F(GameBeginTest, DocumentationBaseFontFollowsTheScreenWidth) {
    TearDown();
    for (const auto& [width, expected] : {std::pair{640, "BDoc.Create BaseDoc 0 Doc 11 1 0"},
                                          {800, "BDoc.Create BaseDoc 0 Doc 13 1 0"}}) {
        SCOPED_TRACE(width);
        SetUp();
        m_Fakes.m_Log.clear();
        m_System.m_DisplayWidth = width;
        GetShellSettings().m_Fonts[kFontDocDB] = {"Doc", 11, 13};
        Begin();
        EXPECT_EQ(Log("BDoc.Create"), std::vector<std::string>{expected});
        TearDown();
    }
    SetUp();
}

TEST_F(GameBeginTest, UnknownScreenWidthIsFatal) {
    m_System.m_DisplayWidth = 1024;
    m_pGame = std::make_unique<CGame>(5, 1, false, 1, true, false, false, false, 100, 100);
    EXPECT_THROW(m_pGame->Begin(), std::domain_error);
    EXPECT_STREQ(GetMessageBuffer(), "Résolution inconnue !");
}

TEST_F(GameBeginTest, ChristianSideTakesItsIconsAndTemplate) {
    SetScripts("SECTION LOOP\nSECTION END\n", 'P');
    m_System.m_DisplayWidth = 800;
    Begin(false, true);
    EXPECT_TRUE(Logged("Hud.Create p8jeu 1"));
    EXPECT_TRUE(Logged("BJeu.Create BaseJeu 1  0 1 0"));
}

// A refused disc request during Begin fails it; the cover shows while the player is asked.
TEST_F(GameBeginTest, CancelledDiscRequestFailsBegin) {
    GetShellSettings().m_InstallType = kInstallCd;
    GetInstallState().m_DiscRoot = "/cd/";
    m_System.m_VolumeLabels["/cd/"] = "OTHER";
    static std::vector<std::u16string> asked;
    asked.clear();
    GetToolkitLink().RunMessageBox = [](const char* name, const CWString& text, int flags) {
        EXPECT_STREQ(name, "c8msb");
        EXPECT_EQ(flags, 0x82);
        asked.emplace_back(text.View());
        return false;
    };
    m_pGame = std::make_unique<CGame>(5, 1, false, 1, true, false, false, false, 100, 100);
    EXPECT_FALSE(m_pGame->Begin());
    GetToolkitLink() = CToolkitLink();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"Insert disc 1\nplease");
    EXPECT_EQ(m_pGame->GetState(), CGame::kEnding);
    EXPECT_EQ(m_pGame->GetSubState(), CGame::kEndingDone);
    // The other disc was ejected first.
    EXPECT_EQ(m_System.m_EjectCount, 1);
}

} // namespace
