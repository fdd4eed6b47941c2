// The demo's first chapter played by queued input in this process: a new game whose intro ends
// at once, quest 5 chapter 1 on the Christian side played as a player, saved from the in-game
// menu, quit to the home screen and continued; the continued game holds what was saved.
#include "game_player.h"

#include "foundation/archive.h"
#include "frontend/base_jeu.h"
#include "frontend/info_bar.h"
#include "script/interp.h"
#include "shell/process_layer.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace game_play;

// The intro's scene flags, as the game process numbers them: the Christian gift chosen, the
// camera moved onto its marker, the closing timer running.
constexpr size_t kChoseChristian = 5;
constexpr size_t kCameraMoved = 6;
constexpr size_t kEndTimer = 7;

// The chapter's people, things and events (the demo's quest 5 script).
constexpr int kCross = kDemoCross;
constexpr int kSage = kDemoSage;
constexpr int kKey = 1;
constexpr int kStonesSubject = 87;
constexpr unsigned kLookEvent = 100;
constexpr unsigned kPickEvent = 101;
constexpr unsigned kTalkEvent = 200;
// The standing stones' box, in the middle of the trigger zone where the hero looks at them.
constexpr CDemoSpot kStones = kDemoFordSpots[3];
// The dialog's states: open and waiting for the player, a topic running.
constexpr unsigned kDialogOpen = 1;
constexpr unsigned kTopicRunning = 5;
constexpr unsigned kObjects = 0;
constexpr unsigned kClues = 1;

// Keys, as the keyboard reports them.
constexpr uint32_t kUp = 0xC8;
constexpr uint32_t kLeft = 0xCB;
constexpr uint32_t kRight = 0xCD;
constexpr uint32_t kSpace = 0x39;
constexpr uint32_t kEnter = 0x1C;

// A new game, straight to the end of its intro: the opening walk is skipped by a click, then the
// intro is put where giving the cross leaves it, so that its own last step closes it, plays the
// side's movie and opens the side's first chapter with its interpreter, databases and display.
void NewGameToTheChapter(CPlayer& player) {
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&player] { player.ClickWidget(100101); });
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&player] { player.ClickAt(320, 240); });
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [] {
            CGame& game = *Game();
            game.m_Scene[kChoseChristian] = game.m_Scene[kCameraMoved] = true;
            game.m_Scene[kEndTimer] = true;
            game.GetWorld()->StartTimer(0);
        });
}

// The chapter is in play once the side's interpreter runs quest 5 and the iris of its start has
// opened over the ford.
bool InTheChapter() {
    CGame* game = Game();
    return game && game->GetState() == CGame::kPlay && game->GetInterp() && game->GetHud() &&
           game->GetEngine()->GetQuest() == 5 && !game->m_bEngineHold && World()->HasCamera();
}

struct CPlace {
    float x = 0, z = 0;
    // Where the character looks, on the ground.
    float fx = 0, fz = 0;
};

// A character's place on the ground and its heading: the characters look along their -Z.
bool PlaceOf(int entity, CPlace& place) {
    CEntityFrame frame;
    if (!World() || !World()->GetEntityFrame(entity, frame)) return false;
    const float* q = frame.m_Rotation;
    // The quaternion turns (0, 0, -1): v + 2w (u x v) + 2 u x (u x v).
    const float ux = q[0], uy = q[1], uz = q[2], w = q[3];
    const float cx = -uy, cy = ux, cz = 0.0f; // u x (0, 0, -1)
    place.x = frame.m_Position[0];
    place.z = frame.m_Position[2];
    place.fx = 2 * w * cx + 2 * (uy * cz - uz * cy);
    place.fz = -1.0f + 2 * w * cz + 2 * (ux * cy - uy * cx);
    return true;
}

// The player's hands on the arrow keys: one key held at a time, turning toward the goal while it
// lies more than a few degrees aside, walking toward it otherwise.
class CWalker {
public:
    explicit CWalker(CPlayHost*& host) : m_pHost(host) {}

    // True once the hero stands within reach of the goal, every key let go.
    bool Toward(float x, float z, float reach) {
        CPlace hero;
        if (!PlaceOf(CGame::kHero, hero)) return false;
        const float dx = x - hero.x, dz = z - hero.z;
        if (std::sqrt(dx * dx + dz * dz) <= reach) {
            Hold(0);
            return World()->IsStandby(-1);
        }
        const float cross = hero.fx * dz - hero.fz * dx;
        const float dot = hero.fx * dx + hero.fz * dz;
        const float aside = std::atan2(std::fabs(cross), dot) * 180.0f / 3.14159265f;
        Hold(aside > 20.0f ? (cross > 0 ? kLeft : kRight) : kUp);
        return false;
    }
    bool TowardEntity(int entity, float reach) {
        CPlace goal;
        return PlaceOf(entity, goal) && Toward(goal.x, goal.z, reach);
    }

private:
    void Hold(uint32_t code) {
        if (code == m_Held) return;
        if (m_Held) Push(m_Held, false);
        if (code) Push(code, true);
        m_Held = code;
    }
    void Push(uint32_t code, bool down) {
        CHostEvent key = CPlayHost::Event(CHostEventKind::Key);
        key.scanCode = code;
        key.down = down;
        m_pHost->Push(key);
    }

    CPlayHost*& m_pHost;
    uint32_t m_Held = 0;
};

const Event* FindEvent(unsigned id) {
    auto* server = dynamic_cast<SrvEvt*>(&Game()->GetEngine()->GetServer());
    return server ? server->FindEvent(id) : nullptr;
}

unsigned DialogStatus() {
    const Event* dialog = FindEvent(kTalkEvent);
    return dialog ? dialog->m_Status : 0;
}

std::vector<int> Inventory(unsigned kind) {
    CAEngine& engine = *Game()->GetEngine();
    std::vector<int> items;
    // The item at position j (from 0) is asked for with j - 1.
    for (int j = 0; j < engine.GetInventoryCount(CGame::kHero, kind); ++j)
        items.push_back(engine.GetInventoryItem(CGame::kHero, kind, j - 1));
    return items;
}

// The item bar's rows now shown, by kind.
std::vector<int> ItemBarRows() {
    std::vector<int> kinds;
    if (auto* bar = dynamic_cast<CInfoBar*>(FindProcess("InfoBar")))
        for (CNamedObject* node : bar->GetEntries())
            kinds.push_back(static_cast<CInfoBar::CEntry*>(node)->m_Kind);
    return kinds;
}

// What a save holds of the game, read from the running game: where it is, the hero, his things,
// the chapter's events and script variables, the journal's unlocked entries.
struct CGameState {
    unsigned quest = 0, chapter = 0, area = 0;
    int side = -1, player = 0;
    CPlace hero;
    std::vector<int> objects, clues;
    std::vector<std::pair<bool, unsigned>> events;
    std::vector<uint32_t> variables;
    bool journalEntry = false;

    static CGameState Read() {
        CGameState state;
        CGame& game = *Game();
        CAEngine& engine = *game.GetEngine();
        state.quest = engine.GetQuest();
        state.chapter = engine.GetChapter();
        state.area = engine.GetArea();
        state.side = game.GetSide();
        state.player = World()->GetPlayerID();
        PlaceOf(CGame::kHero, state.hero);
        state.objects = Inventory(kObjects);
        state.clues = Inventory(kClues);
        for (unsigned id : {kLookEvent, kPickEvent, kTalkEvent}) {
            const Event* event = FindEvent(id);
            state.events.emplace_back(event && event->IsActive(), event ? event->m_Count : 0);
        }
        for (uint32_t n = 0; n < 2; ++n) state.variables.push_back(game.GetInterp()->GetVar(n));
        auto* journal = dynamic_cast<CIntBaseJeu*>(game.GetGameBase());
        state.journalEntry = journal && journal->GetBlocTexteBJInfo(501) != nullptr;
        return state;
    }
};

void ExpectSameState(const CGameState& saved, const CGameState& continued) {
    EXPECT_EQ(continued.quest, saved.quest);
    EXPECT_EQ(continued.chapter, saved.chapter);
    EXPECT_EQ(continued.area, saved.area);
    EXPECT_EQ(continued.side, saved.side);
    EXPECT_EQ(continued.player, saved.player);
    EXPECT_NEAR(continued.hero.x, saved.hero.x, 1e-3);
    EXPECT_NEAR(continued.hero.z, saved.hero.z, 1e-3);
    EXPECT_NEAR(continued.hero.fx, saved.hero.fx, 1e-3);
    EXPECT_NEAR(continued.hero.fz, saved.hero.fz, 1e-3);
    EXPECT_EQ(continued.objects, saved.objects);
    EXPECT_EQ(continued.clues, saved.clues);
    EXPECT_EQ(continued.events, saved.events);
    EXPECT_EQ(continued.variables, saved.variables);
    EXPECT_EQ(continued.journalEntry, saved.journalEntry);
}

// Steps whose wait is the player's own doing (walking, following the lines) queue their input
// from the test of readiness, which runs once a frame while no input is queued.

// The lines of a topic go on at the confirm key until the conversation waits for the player
// again.
std::function<bool()> Talked(CPlayer& player) {
    return [&player] {
        if (DialogStatus() == kDialogOpen) return true;
        player.Key(kEnter);
        player.Wait(8);
        return false;
    };
}

// Once ready, a right click slides the panel up, unless it is up already.
void RaisePanel(CPlayer& player, const std::string& name, std::function<bool()> ready) {
    player.Add(name, std::move(ready), [&player] {
        if (Game()->GetHud()->IsInfoPanelOpen()) return;
        player.ClickAt(400, 300, 1);
        player.Wait(20);
    });
}

bool PanelUp() {
    CHeadUpDisplayLink& hud = *Game()->GetHud();
    return hud.IsInfoPanelOpen() && !hud.IsInfoPanelSliding();
}

// Offers an item of the hero to the character he talks to: the item's page of the panel chosen
// by its tab, the item clicked; its topic begins.
void Offer(CPlayer& player, const std::string& what, const char* tab, int item) {
    RaisePanel(player, "the panel to offer " + what,
               [] { return DialogStatus() == kDialogOpen && World()->IsStandby(-1); });
    player.Add(what + " offered", PanelUp, [&player, tab, item] {
        player.ClickNamedWidget(tab);
        player.Wait(3);
        player.ClickWidgetOf("IDBOUTONMENU", item);
    });
    player.Add(
        "the topic of " + what, [] { return DialogStatus() == kTopicRunning; }, [] {});
}

// The in-game menu opened as a player does in play: the panel up, its menu button clicked.
void OpenTheMenu(CPlayer& player, const std::string& purpose) {
    RaisePanel(player, "the panel for " + purpose,
               [] { return InTheChapter() && World()->IsStandby(-1) && ItemBarRows().empty(); });
    player.Add("the panel's menu button for " + purpose, PanelUp,
               [&player] { player.ClickNamedWidget("IDBOUTONMENU"); });
}

TEST_F(GamePlayTest, PlaysTheDemoChapterSavesQuitsAndContinues) {
    CPlayer player(m_Snapshots);
    CWalker walker(m_pHost);
    NewGameToTheChapter(player);

    struct CChapter {
        unsigned quest = 0, chapter = 0, area = 0;
        int side = -1, player = 0, target = 0;
        std::vector<int> objects;
    } opened;
    player.Add("the chapter", InTheChapter, [&] {
        CAEngine& engine = *Game()->GetEngine();
        opened.quest = engine.GetQuest();
        opened.chapter = engine.GetChapter();
        opened.area = engine.GetArea();
        opened.side = Game()->GetSide();
        opened.player = World()->GetPlayerID();
        World()->GetTargetID(opened.target);
        opened.objects = Inventory(kObjects);
        player.Wait(5);
        player.Snapshot("01-the-ford");
    });

    // The cross lies in the grass: the hero walks to it and picks it up; the item bar announces it.
    std::vector<int> picked, pickRows;
    player.Add(
        "at the cross", [&] { return walker.TowardEntity(kCross, 1.0f); },
        [&] { player.Key(kSpace); });
    player.Add(
        "the cross picked", [] { return Inventory(kObjects).size() == 2; },
        [&] {
            picked = Inventory(kObjects);
            pickRows = ItemBarRows();
            player.Snapshot("02-the-cross-picked");
        });

    // The chapter's event: by the standing stones the hero looks at them; the narrator speaks
    // and the stones become a subject to talk about.
    struct CLooked {
        unsigned count = 0;
        std::vector<int> clues, rows;
        uint32_t variable = 0;
    } looked;
    player.Add(
        "by the stones", [&] { return walker.Toward(kStones.x, kStones.z, 1.2f); },
        [&] { player.Key(kSpace); });
    player.Add(
        "the stones looked at",
        [] { return FindEvent(kLookEvent)->m_Count > 0 && !Inventory(kClues).empty(); },
        [&] {
            looked.count = FindEvent(kLookEvent)->m_Count;
            looked.clues = Inventory(kClues);
            looked.rows = ItemBarRows();
            looked.variable = Game()->GetInterp()->GetVar(0);
            player.Snapshot("03-the-stones");
        });

    // The conversation: the sage turns to the hero who comes to him; the action key greets him,
    // then the stones are asked about and the cross given from the panel's pages. He gives his
    // key and the journal tells of it.
    player.Add(
        "before the sage", [&] { return walker.TowardEntity(kSage, 1.6f); }, [] {});
    player.Add(
        "the conversation open",
        [] { return DialogStatus() == kDialogOpen && Game()->m_bDialogueMode; },
        [&] { player.Key(kSpace); });
    player.Add(
        "the greeting", [] { return DialogStatus() == kTopicRunning; },
        [&] { player.Snapshot("04-the-conversation"); });
    player.Add("the greeting's end", Talked(player), [] {});
    // In the conversation the right click opens the panel, whose pages offer what the hero has.
    Offer(player, "the stones", "IDCOMMUTATEURINDIC", kStonesSubject);
    player.Add("the answer about the stones", Talked(player), [] {});
    Offer(player, "the cross", "IDCOMMUTATEUROBJ", kCross);
    struct CGiven {
        std::vector<int> objects, rows;
        uint32_t variable = 0;
        bool journal = false;
    } given;
    player.Add("the cross given", Talked(player), [&] {
        given.objects = Inventory(kObjects);
        given.rows = ItemBarRows();
        given.variable = Game()->GetInterp()->GetVar(1);
        auto* journal = dynamic_cast<CIntBaseJeu*>(Game()->GetGameBase());
        given.journal = journal && journal->GetBlocTexteBJInfo(501) != nullptr;
        player.Snapshot("05-the-key");
    });

    // Saved from the in-game menu into the first free slot: the menu's save button opens the save
    // screen.
    CGameState saved;
    // The side, quest and chapter in the header of the save in slot 1.
    std::vector<unsigned> slotHeader;
    OpenTheMenu(player, "the save");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&] {
            player.Wait(2);
            player.Snapshot("06-menu");
            player.ClickWidget(100103);
        });
    player.Add(
        "the save screen", [] { return ScreenIs("Sav26"); },
        [&] {
            player.Wait(2);
            player.Snapshot("07-save-screen");
            player.ClickWidget(100102);
        });
    const fs::path archive = m_Root / "demo" / "Archive";
    const auto saveFile = [archive](const char* name) {
        if (!fs::exists(archive)) return false;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive))
            if (entry.path().filename() == name) return true;
        return false;
    };
    player.Add(
        "the game saved",
        [&] { return !ModalScreen() && Game() && !Game()->m_bSaveRequest && saveFile("G01P.SAV"); },
        [&] {
            saved = CGameState::Read();
            if (ReadSaveHeader("Archive\\", 1, 1, 'P', false)) {
                const CSaveHeader& header = GetSaveHeader();
                slotHeader = {header.m_Side, header.m_Quest, header.m_Chapter};
                ReleaseSaveReader();
            }
        });

    // Quit from the menu, which writes the autosave, then continue from the home screen, which
    // resumes it: nothing moved between the two saves, so the continued game is the saved one.
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu again", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(100104); });
    bool continueEnabled = false;
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            const CWidgetObjet* resume = ModalScreen()->FindWidget(100102);
            continueEnabled = resume && resume->IsEnabled();
            player.ClickWidget(100102);
        });
    CGameState continued;
    player.Add("the continued game", InTheChapter, [&] {
        continued = CGameState::Read();
        player.Wait(5);
        player.Snapshot("08-continued");
    });

    const int code = Play(player);
    ExpectNoError();
    for (const std::string& message : m_pHost->GetMessages())
        EXPECT_EQ(message.find("sauvegarde"), std::string::npos) << message;
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    EXPECT_EQ(opened.quest, 5u);
    EXPECT_EQ(opened.chapter, 1u);
    EXPECT_EQ(opened.area, 10u);
    EXPECT_EQ(opened.side, 1);
    // The hero in control and followed by the camera, the lantern in his objects.
    EXPECT_EQ(opened.player, CGame::kHero);
    EXPECT_EQ(opened.target, CGame::kHero);
    EXPECT_EQ(opened.objects, (std::vector<int>{0}));

    EXPECT_EQ(picked, (std::vector<int>{0, kCross}));
    EXPECT_EQ(pickRows, (std::vector<int>{0}));

    EXPECT_EQ(looked.count, 1u);
    EXPECT_EQ(looked.clues, (std::vector<int>{kStonesSubject}));
    EXPECT_EQ(looked.rows, (std::vector<int>{1}));
    EXPECT_EQ(looked.variable, 1u);

    // The cross went to the sage and his key came: the item bar announces the key, the journal's
    // entry of the quest is unlocked.
    EXPECT_EQ(given.objects, (std::vector<int>{0, kKey}));
    EXPECT_EQ(given.rows, (std::vector<int>{0}));
    EXPECT_EQ(given.variable, 1u);
    EXPECT_TRUE(given.journal);

    EXPECT_EQ(slotHeader, (std::vector<unsigned>{1, 5, 1}));
    EXPECT_TRUE(saveFile("AUTOP.SAV"));
    EXPECT_TRUE(continueEnabled);
    EXPECT_EQ(saved.objects, given.objects);
    EXPECT_TRUE(saved.journalEntry);
    ExpectSameState(saved, continued);
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"01-the-ford", "02-the-cross-picked", "03-the-stones",
                                        "04-the-conversation", "05-the-key", "06-menu",
                                        "07-save-screen", "08-continued"}));
}

} // namespace
