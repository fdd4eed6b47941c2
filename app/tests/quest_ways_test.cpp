// The demo quest's ways and the screens around the game, played by queued input in this process:
// the landscape's map opened from the head-up display's button, the game base opened and closed,
// the way into the hall (whose door link the world takes on entry), the closed door barring the
// way, the lantern used before the door, whose latch lifts and which swings open once the latch's
// pulse has come, the way through the door into the room behind it and back, and the way back to
// the ford; and the options set to 800 x 600 before a new game, a save, the options back to 640 x
// 480 and the save loaded from the home screen's load screen.
#include "chapter_steps.h"
#include "game_player.h"

#include "adventure/door.h"
#include "frontend/db_screen.h"
#include "frontend/hud.h"
#include "frontend/info_page.h"
#include "frontend/info_panel.h"
#include "script/interp.h"
#include "shell/picture_screen.h"
#include "shell/settings.h"
#include "shell/shell_system.h"
#include "testing/demo_quest.h"
#include "testing/demo_scripts.h"
#include "world/door_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace quest_ways_test {

using namespace game_play;

constexpr int kLargeSwitch = 100118, kSmallSwitch = 100116, kOptionsClose = 100111;
constexpr int kHomeNewGame = 100101, kHomeLoad = 100103, kHomeOptions = 100104;
constexpr int kLoadButton = 100102;
constexpr unsigned kFord = 10;
constexpr int kLantern = 0;

int DisplayWidth() {
    return GetShellSystem().GetDisplayWidth();
}

int DisplaySizeOption() {
    return GetSettingInt("Options", "display size", -1, true);
}

// The map screen while it runs modally, or null.
CMapScreen* MapScreen() {
    return dynamic_cast<CMapScreen*>(GetModalList().GetTail());
}

// The world's door of the hall, while the hall is the current area.
CDoorControl* HallDoor() {
    ObjMan* objects = Objects();
    return objects
               ? static_cast<CDoorControl*>(objects->GetDoorControls().FindById(kDemoHallDoorId))
               : nullptr;
}

bool WorldPaused() {
    auto* link = dynamic_cast<CGameWorld*>(Game()->GetWorld());
    return link && link->GetWorld().m_Paused;
}

bool CtrRunning() {
    return Game()->GetInterp()->IsCtrRunning();
}

bool InArea(unsigned area) {
    return InTheChapter() && Game()->GetEngine()->GetArea() == area && World()->IsStandby(-1);
}

// Clicks a widget of a screen shown beside the game, found by its object.
void ClickWidgetOn(CPlayer& player, const CWidgetInterface* screen, int id) {
    int x = 0, y = 0;
    if (!screen || !WidgetCentre(*screen, id, x, y))
        player.Fail("no widget " + std::to_string(id) + " on the screen");
    player.ClickAt(x, y);
}

// Clicks an item of the panel's page now shown, by its own button: item ids are per page, and
// a widget of the panel's template may carry the same id (the root is 0, the lantern's id).
void ClickPanelItem(CPlayer& player, int id) {
    player.Later([&player, id] {
        auto* panel = dynamic_cast<CInfoPanel*>(ShownScreenWith("IDBOUTONMENU"));
        const CInfoPage* page = panel ? panel->GetPage(panel->GetCurrentPage()) : nullptr;
        const auto* node =
            page ? static_cast<const CInfoPage::CButtonNode*>(page->GetButtons().FindById(id))
                 : nullptr;
        if (!node) player.Fail("no item " + std::to_string(id) + " on the panel's page");
        const auto& rect = node->m_pWidget->GetRect();
        player.ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
}

// What the play reads of the game at a step.
struct CSeen {
    unsigned area = 0;
    int width = 0, option = -1;
    bool doorLinkLocked = false, worldDoorLocked = false, worldDoorOpen = false;
    bool doorLinkClosed = false;
    int doorPending = -1;
    std::string doorState, latchState;
    bool latchPulse = false, sequence = false;
    uint32_t opened = 99;
    unsigned useCount = 0;
    float heroX = 0, heroZ = 0;

    static CSeen Read() {
        CSeen seen;
        CAEngine& engine = *Game()->GetEngine();
        seen.area = engine.GetArea();
        seen.width = DisplayWidth();
        seen.option = DisplaySizeOption();
        seen.doorLinkLocked = engine.IsDoorLocked(kDemoHallDoorId, kDemoHall);
        if (const AdvDoor* link = engine.FindDoorInArea(kDemoHallDoorId, kDemoHall))
            seen.doorLinkClosed = link->IsClosed();
        if (const CDoorControl* door = HallDoor()) {
            seen.worldDoorLocked = door->m_Locked != 0;
            seen.worldDoorOpen = door->m_Open != 0;
            seen.doorPending = door->m_Pending;
        }
        seen.doorState = StateOf(DemoEntities::kHallDoor);
        seen.latchState = StateOf(DemoEntities::kHallLatch);
        seen.latchPulse = Objects() && Objects()->GetPulse(DemoEntities::kHallLatch);
        seen.sequence = Game()->GetInterp()->IsCtrRunning();
        seen.opened = ChapterVariable("OPENED");
        const Event* use = FindGameEvent(kDemoUseDoorEvent);
        seen.useCount = use ? use->m_Count : 0;
        GroundOf(CGame::kHero, seen.heroX, seen.heroZ);
        return seen;
    }
};

// The hero walks from `from` into its way out, and the step is over once he stands in `to`.
void WalkOut(CPlayer& player, CSteering& steering, const std::string& name, unsigned from,
             CDemoSpot way, unsigned to) {
    player.Add(
        name,
        [&steering, from, way, to] {
            if (Game()->GetEngine()->GetArea() == from)
                steering.Toward(way.x, way.z, 0.2f, false);
            else
                steering.Release();
            return InArea(to);
        },
        [] {});
}

// Before the hall's door the lantern is taken from the panel's objects page; the script unlocks
// the door and opens it at once.
void OpenTheHallsDoor(CPlayer& player, CSteering& steering) {
    RaisePanel(player, "the panel before the door", [&steering] {
        return steering.Toward(kDemoHallBeforeDoor.x, kDemoHallBeforeDoor.z, 0.5f, false) &&
               World()->IsStandby(-1);
    });
    player.Add("the lantern used", PanelUp, [&player] {
        player.ClickNamedWidget("IDCOMMUTATEUROBJ");
        player.Wait(3);
        ClickPanelItem(player, kLantern);
    });
}

// What a new game's way to the chapter reads: the options' screen size before they were changed,
// and the display's width in the intro.
struct CNewGame {
    int optionBefore = -2;
    int introWidth = 0;
};

// From the login screen to the chapter: a new game, at the screen size the options give when
// `large` is set or as it is, the intro's walk skipped and its choice made.
void NewGameToTheChapter(CPlayer& player, std::optional<bool> large, CNewGame& seen) {
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); }, [&] { player.ClickWidget(100101); });
    if (large) {
        player.Add(
            "the home screen", [] { return ScreenIs("Acc28"); },
            [&] { player.ClickWidget(kHomeOptions); });
        player.Add(
            "the options", [] { return ScreenIs("Opt28"); },
            [&player, &seen, large] {
                seen.optionBefore = DisplaySizeOption();
                player.ClickWidget(*large ? kLargeSwitch : kSmallSwitch);
                player.Wait(2);
                player.ClickWidget(kOptionsClose);
            });
    }
    player.Add(
        "home for a new game", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeNewGame); });
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] {
            seen.introWidth = DisplayWidth();
            int x = 0, y = 0;
            if (!ScreenOf(CGame::kHero, x, y)) player.Fail("the hero is not in view");
            player.ClickAt(x, y);
        });
    EndTheIntroByItsCelticChoice(player);
}

TEST_P(GamePlayOnDisplayTest, OpensTheMapAndTheGameBaseAndOpensTheHallsDoor) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    CNewGame game;
    NewGameToTheChapter(player, std::nullopt, game);

    // The ford's map from the head-up display's main button, with the hero's arrow where the
    // world places him on the map, closed by a click after its fade-in. The button comes up with
    // the panel, and the frame shows the ford's icon (its sky and hills) where the click goes.
    CSeen opened;
    player.Add("the chapter", InTheChapter, [&] { opened = CSeen::Read(); });
    RaisePanel(player, "the panel for the map",
               [] { return InArea(kFord) && ItemBarRows().empty(); });
    int buttonSky = -1, buttonHills = -1;
    player.Add("the map's button", PanelUp, [&] {
        const auto* hud = dynamic_cast<CWidgetInterface*>(Game()->GetHud());
        if (const CWidgetObjet* button = hud ? hud->FindWidget(CIntJeu::kMainButton) : nullptr) {
            buttonSky = PixelsOf(m_pHost->GetFrames(), *button, 40, 50, 90);
            buttonHills = PixelsOf(m_pHost->GetFrames(), *button, 60, 120, 50);
        }
        ClickWidgetOn(player, hud, CIntJeu::kMainButton);
    });
    struct CMapSeen {
        std::string name;
        int x = -1, y = -1, expectedX = -2, expectedY = -2;
        unsigned angle = 999, expectedAngle = 0;
        bool inZi = true, paused = false;
    } map;
    player.Add(
        "the map", [] { return MapScreen() != nullptr; },
        [&] {
            CMapScreen& screen = *MapScreen();
            map.name = screen.GetName();
            map.x = screen.m_MapX;
            map.y = screen.m_MapY;
            map.angle = screen.m_Angle;
            map.inZi = screen.m_bInZi;
            int x = 0, y = 0, angle = 0;
            if (Game()->GetWorld()->GetMapPosition(-1, 640, 480, x, y, angle, true)) {
                map.expectedX = x;
                map.expectedY = y;
                map.expectedAngle = static_cast<unsigned>((angle + 22) % 360);
            }
            map.paused = WorldPaused();
            // Shown once its fade-in is over; a click then fades it out and ends it.
            player.Wait(12);
            player.Snapshot("20-the-map");
            player.ClickAt(320, 240);
        });
    bool mapGone = false;
    player.Add(
        "back from the map", [] { return !MapScreen() && InTheChapter(); },
        [&] { mapGone = !WorldPaused(); });

    // The game base from the panel's button, and its close button.
    int baseState = -1;
    RaisePanel(player, "the panel for the game base",
               [] { return InArea(kFord) && ItemBarRows().empty(); });
    player.Add("the game base's button", PanelUp, [&] { player.ClickNamedWidget("IDBOUTONJEU"); });
    player.Add(
        "the game base", [] { return Game()->GetState() == CGame::kGameBase; },
        [&] {
            baseState = Game()->GetState();
            player.Wait(8);
            player.Snapshot("21-the-game-base");
            ClickWidgetOn(player, dynamic_cast<CWidgetInterface*>(Game()->GetGameBase()),
                          CIntBD::kClose);
        });
    player.Add(
        "back from the game base", [] { return Game()->GetState() == CGame::kPlay; }, [] {});

    // The way into the hall: the door link the script set in the ford locks the world's door
    // on entry.
    WalkOut(player, steering, "in the hall", kFord, kDemoFordWayIn, kDemoHall);
    CSeen hall;
    // The hall's region and the icon the head-up display's main button shows there (a game
    // continued in the hall reads them from the area).
    std::string hallIcon = "none";
    player.Add(
        "the hall", [] { return true; },
        [&] {
            hall = CSeen::Read();
            CString region, icon;
            if (Game()->GetWorld()->GetRegionInfo(kDemoHall, region, icon))
                hallIcon = std::string(region.c_str()) + " " + icon.c_str();
            player.Snapshot("22-the-hall");
        });
    // The closed door bars the doorway: the hero walks into it for two seconds and stays on this
    // side of its plane.
    int pushed = 0;
    player.Add(
        "the doorway reached",
        [&steering] { return steering.Toward(kDemoHallDoorway.x, -0.2f, 0.3f, false); }, [] {});
    CSeen barred;
    player.Add(
        "pushing at the closed door",
        [&steering, &pushed] {
            steering.Toward(kDemoHallBeyondDoor.x, kDemoHallBeyondDoor.z, 0.2f, false);
            return ++pushed > 60;
        },
        [&] {
            steering.Release();
            barred = CSeen::Read();
            player.Snapshot("23-the-door-closed");
        });
    OpenTheHallsDoor(player, steering);
    // The latch lifts while the sequence waits for its pulse; the door stays shut till then.
    CSeen lifting;
    player.Add(
        "the latch lifting",
        [] { return CtrRunning() && StateOf(DemoEntities::kHallLatch) == "leve"; },
        [&] { lifting = CSeen::Read(); });
    // The pulse come, the sequence goes on: the door swings open.
    CSeen swinging;
    player.Add(
        "the door swinging",
        [] { return ChapterVariable("OPENED") == 1 && StateOf(DemoEntities::kHallDoor) == "open"; },
        [&] {
            swinging = CSeen::Read();
            player.Wait(12);
            player.Snapshot("24-the-door-opening");
        });
    CSeen used;
    player.Add(
        "the door open",
        [] { return HallDoor() && HallDoor()->m_Open && !CtrRunning() && World()->IsStandby(-1); },
        [&] {
            used = CSeen::Read();
            player.Snapshot("25-the-door-open");
        });
    // Through the doorway into the room behind the door, and back.
    player.Add(
        "before the doorway",
        [&steering] { return steering.Toward(kDemoHallDoorway.x, -0.5f, 0.3f, false); }, [] {});
    CSeen beyond;
    player.Add(
        "beyond the door",
        [&steering] {
            return steering.Toward(kDemoHallBeyondDoor.x, kDemoHallBeyondDoor.z, 0.4f, false);
        },
        [&] {
            steering.Release();
            beyond = CSeen::Read();
            player.Wait(8);
            player.Snapshot("26-the-door-crossed");
        });
    CSeen returned;
    player.Add(
        "back through the door",
        [&steering] {
            return steering.Toward(kDemoHallBeforeDoor.x, kDemoHallBeforeDoor.z, 0.4f, false);
        },
        [&] { returned = CSeen::Read(); });
    WalkOut(player, steering, "back at the ford", kDemoHall, kDemoHallWayBack, kFord);
    CSeen back;
    player.Add(
        "the ford again", [] { return true; }, [&] { back = CSeen::Read(); });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    EXPECT_EQ(game.introWidth, 640);
    EXPECT_EQ(opened.area, kFord);
    // The hall's door link is filed, locked, while its area is not current.
    EXPECT_TRUE(opened.doorLinkLocked);

    // The main button was seen before it was clicked: of its 40 x 40 pixels, the icon's sky
    // and hills each take hundreds.
    EXPECT_GT(buttonSky, 200);
    EXPECT_GT(buttonHills, 200);
    // The hall lies in the ford's region and shows its icon.
    EXPECT_EQ(hallIcon, "Nord plaine");
    // The map of the landscape, the arrow at the hero's place and heading; the world paused
    // while it shows and going on after.
    EXPECT_EQ(map.name, "Map010");
    EXPECT_FALSE(map.inZi);
    EXPECT_EQ(map.x, map.expectedX);
    EXPECT_EQ(map.y, map.expectedY);
    EXPECT_EQ(map.angle, map.expectedAngle);
    EXPECT_TRUE(map.paused);
    EXPECT_TRUE(mapGone);
    EXPECT_EQ(baseState, CGame::kGameBase);

    // Entering the hall applied the door link to the world's door.
    EXPECT_EQ(hall.area, kDemoHall);
    EXPECT_TRUE(hall.doorLinkLocked);
    EXPECT_TRUE(hall.worldDoorLocked);
    EXPECT_FALSE(hall.worldDoorOpen);
    EXPECT_EQ(hall.useCount, 0u);
    EXPECT_TRUE(hall.doorLinkClosed);
    EXPECT_EQ(hall.doorState, "pause");
    // Walked into, the closed door held the hero on this side of its plane.
    EXPECT_EQ(barred.area, kDemoHall);
    EXPECT_FALSE(barred.worldDoorOpen);
    EXPECT_LT(barred.heroZ, kDemoHallDoorPlaneZ - 0.2f);
    EXPECT_GT(barred.heroZ, kDemoHallDoorPlaneZ - 1.0f);
    // The lantern used: the door unlocked, and the sequence waiting for the latch's pulse while
    // the latch lifts, the door shut and not yet moving.
    EXPECT_TRUE(lifting.sequence);
    EXPECT_EQ(lifting.useCount, 1u);
    EXPECT_FALSE(lifting.doorLinkLocked);
    EXPECT_FALSE(lifting.worldDoorLocked);
    EXPECT_FALSE(lifting.latchPulse);
    EXPECT_EQ(lifting.opened, 0u);
    EXPECT_TRUE(lifting.doorLinkClosed);
    EXPECT_FALSE(lifting.worldDoorOpen);
    EXPECT_EQ(lifting.doorPending, CDoorControl::kNone);
    EXPECT_EQ(lifting.doorState, "pause");
    // The pulse raised at the end of the lift, the sequence went on: the link open, the world's
    // door swinging, not open until its swing ends.
    EXPECT_TRUE(swinging.latchPulse);
    EXPECT_EQ(swinging.latchState, "levee");
    EXPECT_FALSE(swinging.doorLinkClosed);
    EXPECT_EQ(swinging.doorPending, CDoorControl::kOpening);
    EXPECT_FALSE(swinging.worldDoorOpen);
    // The swing over: the door open and at rest, the sequences over.
    EXPECT_EQ(used.useCount, 1u);
    EXPECT_FALSE(used.doorLinkLocked);
    EXPECT_FALSE(used.doorLinkClosed);
    EXPECT_FALSE(used.worldDoorLocked);
    EXPECT_TRUE(used.worldDoorOpen);
    EXPECT_EQ(used.doorPending, CDoorControl::kNone);
    EXPECT_EQ(used.doorState, "ouverte");
    EXPECT_EQ(used.opened, 1u);
    // Through the open doorway into the room behind, and back out, in the hall all along.
    EXPECT_EQ(beyond.area, kDemoHall);
    EXPECT_GT(beyond.heroZ, kDemoHallDoorPlaneZ + 1.0f);
    EXPECT_GT(beyond.heroX, kDemoHallDoorwayLeft);
    EXPECT_LT(beyond.heroX, kDemoHallDoorwayRight + 1.0f);
    EXPECT_TRUE(beyond.worldDoorOpen);
    EXPECT_EQ(returned.area, kDemoHall);
    EXPECT_LT(returned.heroZ, kDemoHallDoorPlaneZ - 1.0f);
    EXPECT_EQ(back.area, kFord);
    EXPECT_FALSE(back.doorLinkLocked);
    EXPECT_FALSE(back.doorLinkClosed);
    CompareWithTheOtherDisplay();
}

TEST_P(GamePlayOnDisplayTest, SwitchesTheScreenSizeAndLoadsASaveFromTheLoadScreen) {
    CPlayer player(m_Snapshots);
    CNewGame game;
    NewGameToTheChapter(player, true, game);

    // Saved into slot 1 from the in-game menu at 800 x 600, then quit to the home screen.
    CSeen saved;
    OpenTheMenu(player, "the save");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe28"); }, [&] { player.ClickWidget(100103); });
    player.Add(
        "the save screen", [] { return ScreenIs("Sav28"); }, [&] { player.ClickWidget(100102); });
    player.Add(
        "the game saved", [] { return !ModalScreen() && InArea(kFord) && !Game()->m_bSaveRequest; },
        [&] { saved = CSeen::Read(); });
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu again", [] { return ScreenIs("MJe28"); },
        [&] { player.ClickWidget(100104); });

    // Back to 640 x 480, and the save loaded from the load screen.
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeOptions); });
    player.Add(
        "the options for 640 x 480", [] { return ScreenIs("Opt28"); },
        [&] {
            player.ClickWidget(kSmallSwitch);
            player.Wait(2);
            player.ClickWidget(kOptionsClose);
        });
    player.Add(
        "home with the small screen", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeLoad); });
    player.Add(
        "the load screen", [] { return ScreenIs("Loa28"); },
        [&] {
            player.Wait(2);
            player.Snapshot("24-the-load-screen");
            player.ClickWidget(kLoadButton);
        });
    CSeen loaded;
    player.Add(
        "the loaded game", [] { return InArea(kFord); },
        [&] {
            loaded = CSeen::Read();
            player.Wait(5);
            player.Snapshot("25-loaded");
        });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // The options' size switch: 640 x 480 by default, 800 x 600 (1) for the new game, and 640 x
    // 480 (0) again for the loaded one; the game's display follows.
    EXPECT_NE(game.optionBefore, 1);
    EXPECT_EQ(game.introWidth, 800);
    EXPECT_EQ(saved.option, 1);
    EXPECT_EQ(saved.width, 800);
    EXPECT_EQ(saved.area, kFord);
    EXPECT_EQ(loaded.option, 0);
    EXPECT_EQ(loaded.width, 640);
    // The loaded game is the saved one.
    EXPECT_EQ(loaded.area, kFord);
    EXPECT_EQ(loaded.doorLinkLocked, saved.doorLinkLocked);
    EXPECT_TRUE(loaded.doorLinkLocked);
    EXPECT_NEAR(loaded.heroX, saved.heroX, 2e-3);
    EXPECT_NEAR(loaded.heroZ, saved.heroZ, 2e-3);
    CompareWithTheOtherDisplay(
        {"step-03-the-options.tga", "step-16-the-options-for-640-x-480.tga"});
}

uint32_t Walked() {
    return ChapterVariable("WALKED");
}

// The door's sequence: it waits for the hero's walk, his turn, the narration's line and a
// second, each wait ending when the world's or the engine's thing happens. The save point on the
// walk's way takes an autosave while the walk's wait is filed; that game, continued after the
// quit, comes back with no sequence running and its LOOP starting again from its first
// statement, where the door's handler, cut short by the sequence's run, runs again; the old
// wait's watcher, gone with the quit game, fires into nothing.
TEST_P(GamePlayOnDisplayTest, TheDoorsSequenceWaitsInTheWorldAndItsAutosaveResumesWithoutIt) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    CNewGame game;
    NewGameToTheChapter(player, std::nullopt, game);
    player.Add("the chapter", InTheChapter, [] {});
    WalkOut(player, steering, "in the hall", kFord, kDemoFordWayIn, kDemoHall);
    OpenTheHallsDoor(player, steering);

    const fs::path archive = m_Root / "demo" / "Archive";
    const fs::path kept = m_Root / "kept";
    struct CRun {
        bool running = false, locked = false;
        uint32_t walked = 99;
        unsigned saves = 0;
        float x = 0, z = 0;
    } begun, saved, ended, resumed, again, later;
    const auto read = [] {
        CRun run;
        run.running = CtrRunning();
        run.locked = World()->IsLocked(-1);
        run.walked = Walked();
        const Event* save = FindGameEvent(kDemoSavePointEvent);
        run.saves = save ? save->m_Count : 0;
        GroundOf(CGame::kHero, run.x, run.z);
        return run;
    };
    player.Add(
        "the sequence begun", [] { return CtrRunning(); }, [&] { begun = read(); });
    // The autosave, kept aside as it was written during the walk.
    player.Add(
        "the autosave during the walk",
        [&] { return AutosaveExists(archive) && !Game()->m_bSaveRequest; },
        [&] {
            saved = read();
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive))
                if (entry.path().filename().string().rfind("AUTO", 0) == 0) {
                    const fs::path copy = kept / fs::relative(entry.path(), archive);
                    fs::create_directories(copy.parent_path());
                    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
                }
        });
    player.Add(
        "the sequence's end", [] { return !CtrRunning() && Walked() == 3; },
        [&] { ended = read(); });

    // Quit, which writes its own autosave; the one of the walk put back; continued.
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); }, [&] { player.ClickWidget(100104); });
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kept))
                if (entry.is_regular_file())
                    fs::copy_file(entry.path(), archive / fs::relative(entry.path(), kept),
                                  fs::copy_options::overwrite_existing);
            player.ClickWidget(100102);
        });
    // Restored, before the engine and the scripts run again: no sequence, the walk's variables
    // as saved, the hero where the save found him.
    player.Add(
        "the continued game",
        [] {
            return Game() && Game()->GetInterp() && Game()->GetEngine() &&
                   Game()->GetEngine()->GetArea() == kDemoHall && Objects() &&
                   Objects()->FindEntity(CGame::kHero);
        },
        [&] { resumed = read(); });
    // The LOOP starts again from its first statement: the door's handler, cut short by the
    // sequence, runs again and the sequence runs anew, to its end.
    player.Add(
        "the sequence anew", [] { return CtrRunning(); }, [&] { again = read(); });
    player.Add(
        "the sequence's end again", [] { return !CtrRunning() && Walked() == 3; },
        [&] { later = read(); });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());

    // The sequence holds the player while its waits last.
    EXPECT_TRUE(begun.running);
    EXPECT_TRUE(begun.locked);
    EXPECT_EQ(begun.walked, 0u);
    // The autosave was taken at the save point, during the walk's wait.
    EXPECT_TRUE(saved.running);
    EXPECT_EQ(saved.walked, 0u);
    EXPECT_EQ(saved.saves, 1u);
    // Every wait ended: the hero at the entry box and the player free again.
    EXPECT_EQ(ended.walked, 3u);
    EXPECT_FALSE(ended.locked);
    EXPECT_NEAR(ended.x, kDemoHallEntry.x, 1.0f);
    EXPECT_NEAR(ended.z, kDemoHallEntry.z, 1.0f);
    // Continued from the walk's autosave: no sequence, the variables as saved, the hero where
    // the save found him.
    EXPECT_FALSE(resumed.running);
    EXPECT_EQ(resumed.walked, 0u);
    EXPECT_NEAR(resumed.x, saved.x, 2e-3);
    EXPECT_NEAR(resumed.z, saved.z, 2e-3);
    // Then the handler's block, not run to its end before the save, runs again: the sequence
    // anew from its first wait, ending as the first did.
    EXPECT_TRUE(again.running);
    EXPECT_TRUE(again.locked);
    EXPECT_LT(again.walked, 3u);
    EXPECT_EQ(later.walked, 3u);
    EXPECT_FALSE(later.locked);
    EXPECT_NEAR(later.x, kDemoHallEntry.x, 1.0f);
    EXPECT_NEAR(later.z, kDemoHallEntry.z, 1.0f);
    CompareWithTheOtherDisplay();
}

} // namespace quest_ways_test
} // namespace
