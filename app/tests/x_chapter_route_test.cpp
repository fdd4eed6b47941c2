// The demo's chapter played by a person at a window of a virtual X server, from a game past its
// intro: continued from the home screen, the chapter played with the arrows, the action and
// confirm keys and the panel's pages, the documentation base opened from the in-game menu and
// closed, the game saved into a slot, quit to the home screen, continued, quit again, and the
// saved game loaded from the home screen's load screen.
// The play's steering first: the X headers that the window tests use define names it has.
#include "chapter_steps.h"
#include "foundation/archive.h"
#include "frontend/base_jeu.h"
#include "frontend/db_screen.h"
#include "frontend/load_screen.h"
#include "game_player.h"
#include "script/interp.h"
#include "testing/demo_quest.h"

// clang-format off
#include "demo_screens.h"
// clang-format on

#include "window_route.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace x_chapter_route_test {

using namespace program_test;
using namespace game_play;

// The autosave past the intro is on the Celtic side.
constexpr int kCeltic = 0;
// The chapter's fiche of the Celtic side's journal is 15: the entry the sage's gift unlocks is
// its block 1501.
constexpr int kJournalEntry = 1501;

// The files of a profile's saved games, by name.
std::vector<std::string> SaveFiles(const fs::path& archive) {
    std::vector<std::string> names;
    if (!fs::exists(archive)) return names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A saved game's header: side, quest and chapter, or nothing when it cannot be read.
std::vector<unsigned> HeaderOf(unsigned slot, bool autosave) {
    std::vector<unsigned> found;
    if (ReadSaveHeader("Archive\\", 1, slot, 'C', autosave)) {
        const CSaveHeader& header = GetSaveHeader();
        found = {header.m_Side, header.m_Quest, header.m_Chapter};
        ReleaseSaveReader();
    }
    return found;
}

// The route's steps, played in the child that runs the program; what they find is checked
// there once the last step is reached.
class CChapterRoute {
public:
    CChapterRoute(CPlayer& player, CSteering& steering, fs::path archive)
        : m_Player(player), m_Steering(steering), m_Archive(std::move(archive)) {}

    void Add() {
        Front();
        Chapter();
        Documentation();
        Save();
        QuitAndContinue();
        QuitAndLoad();
    }

    void Check() const {
        EXPECT_TRUE(m_bContinueOffered);
        EXPECT_EQ(m_Opened.quest, 5u);
        EXPECT_EQ(m_Opened.chapter, 1u);
        EXPECT_EQ(m_Opened.area, 10u);
        EXPECT_EQ(m_Opened.side, kCeltic);
        EXPECT_EQ(m_Opened.player, CGame::kHero);
        EXPECT_EQ(m_Opened.objects, (std::vector<int>{0}));

        // Down held: the hero went back against the way he faced, by a step or more.
        const CPlace& a = m_BeforeBack;
        const CPlace& b = m_AfterBack;
        const float back = (b.x - a.x) * a.fx + (b.z - a.z) * a.fz;
        const float aside = (b.x - a.x) * a.fz - (b.z - a.z) * a.fx;
        EXPECT_LT(back, -0.3f);
        EXPECT_LT(std::fabs(aside), 0.2f);
        EXPECT_EQ(m_Steering.GetOutOfPicture(), std::vector<std::string>{});
        EXPECT_EQ(m_Steering.GetCameras(), std::vector<std::string>{"gue01"});

        EXPECT_EQ(m_Picked, (std::vector<int>{0, kCross}));
        EXPECT_EQ(m_PickRows, (std::vector<int>{0}));
        EXPECT_EQ(m_LookedCount, 1u);
        EXPECT_EQ(m_LookedClues, (std::vector<int>{kStonesSubject}));
        EXPECT_EQ(m_LookedRows, (std::vector<int>{1}));
        EXPECT_EQ(m_GivenObjects, (std::vector<int>{0, kCross, kKey}));
        EXPECT_TRUE(m_bGivenJournal);

        // The documentation base came up over the game and went, leaving the game as it was.
        EXPECT_TRUE(m_bDocumentationShown);
        ExpectSameState(m_BeforeDocumentation, m_AfterDocumentation, "after the documentation");

        // Slot 1 of the Celtic side with its thumbnail, beside the autosave the game was
        // continued from; nothing half-written is left.
        EXPECT_EQ(m_SlotHeader, (std::vector<unsigned>{0, 5, 1}));
        EXPECT_EQ(m_FilesAfterSave,
                  (std::vector<std::string>{"AUTOC.SAV", "AUTOC.tga", "G01C.SAV", "G01C.tga"}));
        EXPECT_EQ(m_Saved.objects, (std::vector<int>{0, kCross, kKey}));
        EXPECT_TRUE(m_Saved.journalEntry);
        ExpectSameState(m_Saved, m_Continued, "the continued game");

        // The hero stepped away from where he was saved before the second quit, whose autosave
        // "continue" would resume; the load screen opens on the Celtic slot 1, and the game
        // loaded from it is the saved one.
        EXPECT_EQ(m_LoadSide, kCeltic);
        EXPECT_EQ(m_LoadSlot, 1);
        const float moved = std::hypot(m_Moved.x - m_Saved.hero.x, m_Moved.z - m_Saved.hero.z);
        EXPECT_GT(moved, 0.3f);
        EXPECT_EQ(m_AutosaveHeader, (std::vector<unsigned>{0, 5, 1}));
        ExpectSameState(m_Saved, m_Loaded, "the loaded game");
        EXPECT_EQ(SaveFiles(m_Archive), m_FilesAfterSave);
    }

private:
    void Front() {
        m_Player.Add(
            "the login screen", [] { return ScreenIs("Log28"); },
            [this] { m_Player.ClickWidget(100101); });
        m_Player.Add(
            "the home screen", [] { return ScreenIs("Acc28"); },
            [this] {
                const CWidgetObjet* resume = ModalScreen()->FindWidget(100102);
                m_bContinueOffered = resume && resume->IsEnabled();
                m_Player.ClickWidget(100102);
            });
        m_Player.Add("the chapter", InTheChapter, [this] {
            CAEngine& engine = *Game()->GetEngine();
            m_Opened.quest = engine.GetQuest();
            m_Opened.chapter = engine.GetChapter();
            m_Opened.area = engine.GetArea();
            m_Opened.side = Game()->GetSide();
            m_Opened.player = World()->GetPlayerID();
            m_Opened.objects = Inventory(kObjects);
        });
    }

    void Chapter() {
        m_Player.Add(
            "a step back", [] { return InTheChapter() && World()->IsStandby(-1); },
            [this] {
                m_BeforeBack = PlaceOf(CGame::kHero);
                m_Steering.StepBack(m_Player, 12);
            });
        m_Player.Add(
            "stepped back", [] { return World()->IsStandby(-1); },
            [this] { m_AfterBack = PlaceOf(CGame::kHero); });
        // The item bar's rows are read in the frame the pick or the look lands, since the hands
        // may still hold the key when a row's four seconds are over.
        m_Player.Add(
            "at the cross", [this] { return m_Steering.TowardEntity(kCrossInTheGrass, 1.0f); },
            [this] {
                m_Player.Watch([this] {
                    if (Inventory(kObjects).size() == 2 && m_Picked.empty()) {
                        m_Picked = Inventory(kObjects);
                        m_PickRows = ItemBarRows();
                    }
                });
                m_Player.Key(kSpaceKey);
            });
        // The hero looks at the stones as he stands still within their reach, which may be on
        // the way, a turn and more before he faces them: the look is watched from the cross on.
        m_Player.Add(
            "the cross picked", [this] { return !m_Picked.empty(); },
            [this] {
                m_Player.Watch([this] {
                    if (FindGameEvent(kLookEvent)->m_Count > 0 && !Inventory(kClues).empty() &&
                        m_LookedCount == 0) {
                        m_LookedCount = FindGameEvent(kLookEvent)->m_Count;
                        m_LookedClues = Inventory(kClues);
                        m_LookedRows = ItemBarRows();
                    }
                });
            });
        m_Player.Add(
            "by the stones", [this] { return m_Steering.Toward(kStones.x, kStones.z, 1.2f); },
            [this] { m_Player.Key(kSpaceKey); });
        m_Player.Add(
            "the stones looked at", [this] { return m_LookedCount > 0; },
            [this] { m_Player.Watch(nullptr); });
        GreetTheSage(m_Player, m_Steering);
        m_Player.Add("the greeting's end", Talked(m_Player), [] {});
        Offer(m_Player, "the stones", "IDCOMMUTATEURINDIC", kStonesSubject);
        m_Player.Add("the answer about the stones", Talked(m_Player), [] {});
        Offer(m_Player, "the cross", "IDCOMMUTATEUROBJ", kCross);
        // The key given back and the game base's entry may come a frame or more after the topic
        // ends under load: they are watched from there, for half a minute at most.
        m_Player.Add("the cross given", Talked(m_Player), [this] {
            m_GivenAt = std::chrono::steady_clock::now();
            m_Player.Watch([this] {
                if (!Game()) return;
                m_GivenObjects = Inventory(kObjects);
                auto* journal = dynamic_cast<CIntBaseJeu*>(Game()->GetGameBase());
                if (journal && journal->GetBlocTexteBJInfo(kJournalEntry) != nullptr)
                    m_bGivenJournal = true;
            });
        });
        m_Player.Add(
            "the key and the journal's entry",
            [this] {
                const bool given = m_bGivenJournal &&
                                   std::find(m_GivenObjects.begin(), m_GivenObjects.end(), kKey) !=
                                       m_GivenObjects.end();
                return given ||
                       std::chrono::steady_clock::now() - m_GivenAt > std::chrono::seconds(30);
            },
            [this] { m_Player.Watch(nullptr); });
    }

    void Documentation() {
        OpenTheMenu(m_Player, "the documentation");
        m_Player.Add(
            "the in-game menu for the documentation", [] { return ScreenIs("MJe26"); },
            [this] {
                m_BeforeDocumentation = CGameState::Read(kJournalEntry);
                m_Player.ClickWidget(100102);
            });
        // Clicked once its cross-fade is over and it takes the pointer.
        m_Player.Add(
            "the documentation base",
            [] {
                auto* base = dynamic_cast<CIntBD*>(ModalScreen());
                return base && base->GetTemplateName() == "c6bdc" && base->IsTransitionDone();
            },
            [this] {
                m_bDocumentationShown = true;
                m_Player.ClickWidget(CIntBD::kClose);
            });
        m_Player.Add(
            "the game after the documentation",
            [] { return !ModalScreen() && InTheChapter() && World()->IsStandby(-1); },
            [this] { m_AfterDocumentation = CGameState::Read(kJournalEntry); });
    }

    void Save() {
        OpenTheMenu(m_Player, "the save");
        m_Player.Add(
            "the in-game menu for the save", [] { return ScreenIs("MJe26"); },
            [this] { m_Player.ClickWidget(100103); });
        m_Player.Add(
            "the save screen", [] { return ScreenIs("Sav26"); },
            [this] { m_Player.ClickWidget(100102); });
        m_Player.Add(
            "the game saved",
            [this] {
                const std::vector<std::string> files = SaveFiles(m_Archive);
                return !ModalScreen() && Game() && !Game()->m_bSaveRequest &&
                       std::find(files.begin(), files.end(), "G01C.SAV") != files.end();
            },
            [this] {
                m_Saved = CGameState::Read(kJournalEntry);
                m_SlotHeader = HeaderOf(1, false);
                m_FilesAfterSave = SaveFiles(m_Archive);
            });
    }

    void QuitAndContinue() {
        OpenTheMenu(m_Player, "the quit");
        m_Player.Add(
            "the in-game menu for the quit", [] { return ScreenIs("MJe26"); },
            [this] { m_Player.ClickWidget(100104); });
        m_Player.Add(
            "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
            [this] { m_Player.ClickWidget(100102); });
        m_Player.Add("the continued game", InTheChapter,
                     [this] { m_Continued = CGameState::Read(kJournalEntry); });
    }

    // The hero steps back before the second quit, so that its autosave differs from slot 1.
    void QuitAndLoad() {
        m_Player.Add(
            "a step back in the continued game",
            [] { return InTheChapter() && World()->IsStandby(-1) && ItemBarRows().empty(); },
            [this] { m_Steering.StepBack(m_Player, 12); });
        m_Player.Add(
            "stepped back again", [] { return World()->IsStandby(-1); },
            [this] { m_Moved = PlaceOf(CGame::kHero); });
        OpenTheMenu(m_Player, "the second quit");
        m_Player.Add(
            "the in-game menu for the second quit", [] { return ScreenIs("MJe26"); },
            [this] { m_Player.ClickWidget(100104); });
        m_Player.Add(
            "home after the second quit", [] { return !Game() && ScreenIs("Acc28"); },
            [this] {
                m_AutosaveHeader = HeaderOf(0, true);
                m_Player.ClickWidget(100103);
            });
        m_Player.Add(
            "the load screen", [] { return ScreenIs("Loa28"); },
            [this] {
                auto* screen = dynamic_cast<CIntChargement*>(ModalScreen());
                m_LoadSide = screen ? screen->m_Side : -1;
                m_LoadSlot = screen ? screen->GetSlot(screen->m_Side) : -1;
                m_Player.ClickWidget(100102);
            });
        m_Player.Add("the loaded game", InTheChapter,
                     [this] { m_Loaded = CGameState::Read(kJournalEntry); });
    }

    CPlayer& m_Player;
    CSteering& m_Steering;
    fs::path m_Archive;

    bool m_bContinueOffered = false;
    CGameState m_Opened;
    CPlace m_BeforeBack, m_AfterBack;
    std::vector<int> m_Picked, m_PickRows;
    unsigned m_LookedCount = 0;
    std::vector<int> m_LookedClues, m_LookedRows;
    std::vector<int> m_GivenObjects;
    bool m_bGivenJournal = false;
    std::chrono::steady_clock::time_point m_GivenAt;
    bool m_bDocumentationShown = false;
    CGameState m_BeforeDocumentation, m_AfterDocumentation;
    CGameState m_Saved, m_Continued, m_Loaded;
    std::vector<unsigned> m_SlotHeader, m_AutosaveHeader;
    std::vector<std::string> m_FilesAfterSave;
    CPlace m_Moved;
    int m_LoadSide = -1, m_LoadSlot = -1;
};

// The hands wait for a few frames of the game and a moment after each motion, button or press,
// and as long again for the game's answer before the person looks.
constexpr CHandsPace kChapterPace{2, std::chrono::milliseconds(40), std::chrono::milliseconds(40)};

TEST_F(ProgramTest, APersonPlaysTheChapterInAWindowSavesQuitsContinuesAndLoads) {
    CProgramFolder& folder = *m_pFolder;
    ASSERT_EQ(MakeAutosave(folder), 0) << "the demo could not be played past its intro";
    CRouteAlbum album;
    // The route's process ends with 0 once every step is reached and what they found holds, 6
    // when a check failed.
    EXPECT_EQ(RunInChild([&] {
                  std::unique_ptr<CChapterRoute> route;
                  PlayTheRouteInTheWindow(
                      folder, ServerName(), album, kChapterPace,
                      [&](CPlayer& player, CSteering& steering, CPlayHost*&) {
                          route = std::make_unique<CChapterRoute>(player, steering,
                                                                  folder.Demo() / "Archive");
                          route->Add();
                      },
                      [&] {
                          route->Check();
                          return ::testing::Test::HasFailure() ? 6 : 0;
                      });
              }),
              0)
        << ReadText(folder.Errors());
}

} // namespace x_chapter_route_test
} // namespace
