// The demo played from the login screen through the intro, by queued input in this process.
#include "game_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "world/camera_fixed.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world_game_link.h"

namespace {

using namespace game_play;

// DirectInput codes of the keys the player uses in play.
constexpr uint32_t kUpKey = 0xC8, kLeftKey = 0xCB, kRightKey = 0xCD;
constexpr uint32_t kEnterKey = 0x1C, kSpaceKey = 0x39;

// The running game's object manager, or null.
ObjMan* Objects() {
    CGame* game = Game();
    auto* world = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    return world ? &world->GetWorld().GetObjectManager() : nullptr;
}

CVector3 Where(CEntite& entity) {
    return entity.m_pPositionFrame->GetPosition(RootFrame());
}

// Where an entity of the running game stands on the ground, or false.
bool GroundOf(int id, float& x, float& z) {
    ObjMan* objects = Objects();
    CEntite* entity = objects ? objects->FindEntity(id) : nullptr;
    if (!entity) return false;
    const CVector3 at = Where(*entity);
    x = at.x;
    z = at.z;
    return true;
}

// The dialog event of the intro's keeper, or null.
const Event* KeeperDialog() {
    CGame* game = Game();
    auto* server = game && game->GetEngine()
                       ? dynamic_cast<SrvEvt*>(&game->GetEngine()->GetServer())
                       : nullptr;
    return server ? server->FindEvent(14) : nullptr;
}

// Where the current camera shows an entity of the running game, a unit above its feet (up is
// -Y), in screen pixels; false when it is not in front of the camera.
bool ScreenOf(int id, int& x, int& y) {
    CGame* game = Game();
    auto* link = game ? dynamic_cast<CGameWorld*>(game->GetWorld()) : nullptr;
    Tracker* tracker = link ? link->GetWorld().GetTracker() : nullptr;
    CEntite* entity = link ? link->GetWorld().GetObjectManager().FindEntity(id) : nullptr;
    if (!tracker || !tracker->m_pCurrentCamera || !entity) return false;
    CCamera& camera = tracker->m_pCurrentCamera->m_Camera;
    CVector3 seen = entity->m_pPositionFrame->GetPosition(camera.m_Frame);
    seen = seen + camera.m_Frame.GetOrientation(RootFrame()).InvRotate(CVector3(0.0f, -1.0f, 0.0f));
    if (seen.z <= camera.m_Near) return false;
    const CScreenPoint point = camera.Project(seen);
    x = static_cast<int>(point.x);
    y = static_cast<int>(point.y);
    return x >= 0 && y >= 0 && x < camera.m_Width && y < camera.m_Height;
}

// The player at the arrow keys, as one steers a character: he turns toward a point on the
// ground until it lies within a few degrees ahead, walks while it is farther than the reach,
// and lets the keys go once he is there. Called once a frame; true once the hero is within
// reach of a point on the way, or stands idle within reach and facing a point to face.
class CSteering {
public:
    explicit CSteering(CPlayHost*& host) : m_pHost(host) {}

    bool Toward(float x, float z, float reach, bool face = true) {
        ObjMan* objects = Objects();
        CEntite* hero = objects ? objects->FindEntity(CGame::kHero) : nullptr;
        if (!hero) return false;
        const CVector3 at = Where(*hero);
        const CVector3 forward =
            hero->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
        const float dx = x - at.x, dz = z - at.z;
        const float distance = std::hypot(dx, dz);
        // The signed angle from the hero's heading to the point, about the vertical: the right
        // key's turn (automaton event 4) makes it smaller when it is positive.
        const float turn =
            std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz) * 180.0f /
            3.14159265f;
        const uint32_t turnKey = turn > 0 ? kRightKey : kLeftKey;
        const bool ahead = std::fabs(turn) <= kAhead || distance < 0.05f;
        if (distance > reach) {
            Hold(ahead ? kUpKey : turnKey);
            return false;
        }
        // Within reach: a point on the way is passed, a point to face is turned to.
        if (!face) {
            Hold(0);
            return true;
        }
        Hold(ahead ? 0 : turnKey);
        return ahead && objects->IsStandby(-1);
    }
    bool TowardEntity(int id, float reach) {
        float x = 0.0f, z = 0.0f;
        return GroundOf(id, x, z) && Toward(x, z, reach);
    }
    void Release() { Hold(0); }

private:
    static constexpr float kAhead = 15.0f;

    void Hold(uint32_t key) {
        if (key == m_Held) return;
        if (m_Held) Push(m_Held, false);
        if (key) Push(key, true);
        m_Held = key;
    }
    void Push(uint32_t scanCode, bool down) {
        CHostEvent event = CPlayHost::Event(CHostEventKind::Key);
        event.scanCode = scanCode;
        event.down = down;
        m_pHost->Push(event);
    }

    CPlayHost*& m_pHost;
    uint32_t m_Held = 0;
};

TEST_F(GamePlayTest, PlaysTheIntroAndQuitsItFromTheInGameMenu) {
    CPlayer player(m_Snapshots);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); },
        [&] {
            player.Wait(3);
            player.Snapshot("01-login");
            player.ClickWidget(100101);
        });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); },
        [&] {
            player.Wait(3);
            player.Snapshot("02-home");
            player.ClickWidget(100104);
        });
    // The in-game menu of the demo exists at 800 x 600: the options' large screen.
    player.Add(
        "the options", [] { return ScreenIs("Opt28"); },
        [&] {
            player.ClickWidget(100118);
            player.Wait(2);
            player.ClickWidget(100111);
        });
    player.Add(
        "the home screen again", [] { return ScreenIs("Acc28"); },
        [&] { player.ClickWidget(100101); });
    player.Add(
        "the intro", [] { return Game() && Game()->GetState() == CGame::kIntro; },
        [&] {
            player.Wait(10);
            player.Snapshot("03-intro");
        });
    // A click in the first steps of the opening walk skips it to the hero at the dialogue's box.
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] { player.ClickAt(320, 240); });
    // What the skip leaves: the intro's quest and chapter, the hero in control, the panel free
    // and the conversation with the keeper open to him.
    struct CIntro {
        unsigned quest = 0, chapter = 0;
        int player = 0;
        bool panelLocked = true, dialogActive = false;
    } intro;
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [&] {
            CAEngine& engine = *Game()->GetEngine();
            intro.quest = engine.GetQuest();
            intro.chapter = engine.GetChapter();
            intro.player = World()->GetPlayerID();
            intro.panelLocked = Game()->m_bPanelLocked;
            auto* server = dynamic_cast<SrvEvt*>(&engine.GetServer());
            const Event* dialog = server ? server->FindEvent(14) : nullptr;
            intro.dialogActive = dialog && dialog->IsActive();
            player.Wait(5);
            player.Snapshot("04-past-the-walk");
        });
    // A right click slides the panel up; its menu button opens the in-game menu, whose quit
    // during the intro ends the game without an autosave, back to the home screen.
    player.Add(
        "the panel", [] { return Game() && Game()->GetHud(); },
        [&] {
            player.ClickAt(400, 300, 1);
            player.Wait(20);
        });
    player.Add(
        "the panel's menu button",
        [] { return Game() && Game()->GetHud() && Game()->GetHud()->IsInfoPanelOpen(); },
        [&] { player.ClickNamedWidget("IDBOUTONMENU"); });
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe28"); },
        [&] {
            player.Wait(2);
            player.Snapshot("05-menu");
            player.ClickWidget(100104);
        });
    bool autosaved = true, continueEnabled = true;
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] {
            autosaved = AutosaveExists(m_Root / "demo" / "Archive");
            const CWidgetObjet* resume = ModalScreen()->FindWidget(100102);
            continueEnabled = resume && resume->IsEnabled();
            player.Wait(3);
            player.Snapshot("06-home-after-quit");
            player.ClickWidget(100101);
        });
    // The play ends in a new game, outside any modal screen.
    player.Add(
        "a new game again", [] { return Game() && Game()->GetState() == CGame::kIntro; }, [] {});
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(intro.quest, 20u);
    EXPECT_EQ(intro.chapter, 3u);
    EXPECT_EQ(intro.player, CGame::kHero);
    EXPECT_FALSE(intro.panelLocked);
    EXPECT_TRUE(intro.dialogActive);
    EXPECT_FALSE(autosaved);
    EXPECT_FALSE(continueEnabled);
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"01-login", "02-home", "03-intro", "04-past-the-walk",
                                        "05-menu", "06-home-after-quit"}));
}

// A new game's intro played to its end as a player plays it: the walk skipped, the keeper's
// greeting heard, the cross picked from the ground beside the mistletoe and given to the keeper,
// which chooses the Christian side; the intro hands over to the first chapter of quest 5.
TEST_F(GamePlayTest, PlaysTheIntroToTheFirstChapter) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    player.Add(
        "the login screen", [] { return ScreenIs("Log28"); }, [&] { player.ClickWidget(100101); });
    player.Add(
        "the home screen", [] { return ScreenIs("Acc28"); }, [&] { player.ClickWidget(100101); });
    // A click on the walking hero skips the walk.
    player.Add(
        "the opening walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && Game()->m_SceneStep >= 1; },
        [&] {
            int x = 0, y = 0;
            if (!ScreenOf(CGame::kHero, x, y)) player.Fail("the hero is not in view");
            player.ClickAt(x, y);
        });
    player.Add(
        "past the walk",
        [] { return Game() && Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; }, [] {});
    // Near the keeper the conversation opens; facing him, the action key starts it.
    player.Add(
        "before the keeper",
        [&] {
            const bool there = steering.TowardEntity(CGame::kFriend, 1.1f);
            return there && KeeperDialog() && KeeperDialog()->m_Status == 1;
        },
        [&] { player.Key(kSpaceKey); });
    // Each line goes on at the confirm key, until the greeting and its farewell are over and the
    // keeper waits again.
    int lines = 0;
    player.Add(
        "the greeting and the farewell",
        [&] {
            if (Game()->m_Scene[3] && KeeperDialog()->m_Status == 1) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++lines % 4 == 0) {
                if (lines == 8) player.Snapshot("07-the-keeper-speaks");
                player.Key(kEnterKey);
            }
            return false;
        },
        [] {});
    // The two gifts lie side by side; the hero goes round to the far side of the cross from the
    // keeper, out of the conversation's reach, and faces it.
    float crossX = 0.0f, crossZ = 0.0f, keeperX = 0.0f, keeperZ = 0.0f;
    player.Add(
        "where the gifts lie",
        [&] { return GroundOf(427, crossX, crossZ) && GroundOf(CGame::kFriend, keeperX, keeperZ); },
        [] {});
    int leg = 0;
    player.Add(
        "facing the cross",
        [&] {
            const float awayX = crossX - keeperX, awayZ = crossZ - keeperZ;
            const float away = std::hypot(awayX, awayZ);
            // Round the cross on its left, then to the far side of it, then face it.
            const float sideX = crossX - 1.5f, sideZ = crossZ;
            const float farX = crossX + 0.9f * awayX / away, farZ = crossZ + 0.9f * awayZ / away;
            if (leg == 0 && steering.Toward(sideX, sideZ, 0.5f, false)) leg = 1;
            if (leg == 1 && steering.Toward(farX, farZ, 0.3f, false)) leg = 2;
            return leg == 2 && steering.Toward(crossX, crossZ, 1.25f) && KeeperDialog() &&
                   KeeperDialog()->m_Status == 0;
        },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the cross picked",
        [] {
            CAEngine* engine = Game()->GetEngine();
            return engine->OwnsItem(CGame::kHero, 0, 145) && World()->IsStandby(-1);
        },
        [&] {
            player.Wait(8);
            player.Snapshot("08-the-cross-picked");
        });
    // Back before the keeper, the hero greets him again; when the keeper has answered, his
    // objects' page is up, and a right click on him raises the panel with the cross on it.
    player.Add(
        "before the keeper again",
        [&] {
            const bool there = steering.TowardEntity(CGame::kFriend, 1.1f);
            return there && KeeperDialog() && KeeperDialog()->m_Status == 1;
        },
        [&] { player.Key(kSpaceKey); });
    bool greeted = false;
    int again = 0;
    player.Add(
        "the keeper's welcome back",
        [&] {
            greeted = greeted || KeeperDialog()->m_Status == 5;
            if (greeted && KeeperDialog()->m_Status == 1) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++again % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [&] {
            if (Game()->GetHud()->IsInfoPanelOpen()) return;
            int x = 0, y = 0;
            if (!ScreenOf(CGame::kFriend, x, y)) player.Fail("the keeper is not in view");
            player.ClickAt(x, y, 1);
        });
    player.Add(
        "the cross on the panel",
        [] {
            const CWidgetInterface* panel = ShownScreenWith("IDBOUTONMENU");
            const CWidgetObjet* cross = panel ? panel->FindWidget(145) : nullptr;
            return cross && cross->IsVisible();
        },
        [&] {
            int x = 0, y = 0;
            if (!WidgetCentre(*ShownScreenWith("IDBOUTONMENU"), 145, x, y))
                player.Fail("the cross is not on the panel");
            player.ClickAt(x, y);
        });
    int thanks = 0;
    player.Add(
        "the keeper's thanks",
        [&] {
            if (Game()->m_Scene[5]) return true;
            if (Game()->GetEngine()->GetCurrentLine() != CGame::kNone && ++thanks % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [&] { player.Snapshot("09-the-choice"); });
    // The intro over: the first chapter of quest 5 on the side the gift chose.
    struct CChapter {
        unsigned quest = 0, chapter = 0;
        int side = -1, player = 0;
        bool interpreter = false, crossKept = true, hud = false;
    } chapter;
    player.Add(
        "the first chapter",
        [] {
            return Game() && Game()->GetState() == CGame::kPlay &&
                   Game()->GetEngine()->GetChapter() == 1;
        },
        [&] {
            CGame& game = *Game();
            chapter.quest = game.GetEngine()->GetQuest();
            chapter.chapter = game.GetEngine()->GetChapter();
            chapter.side = game.GetSide();
            chapter.player = World()->GetPlayerID();
            chapter.interpreter = game.GetInterp() != nullptr;
            chapter.crossKept = game.GetEngine()->OwnsItem(CGame::kHero, 0, 145);
            chapter.hud = game.GetHud() != nullptr;
            // The new chapter opens from black through the iris.
            player.Wait(25);
            player.Snapshot("10-the-first-chapter");
        });
    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_EQ(chapter.quest, 5u);
    EXPECT_EQ(chapter.chapter, 1u);
    EXPECT_EQ(chapter.side, 1);
    EXPECT_EQ(chapter.player, CGame::kHero);
    EXPECT_TRUE(chapter.interpreter);
    EXPECT_FALSE(chapter.crossKept);
    EXPECT_TRUE(chapter.hud);
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"07-the-keeper-speaks", "08-the-cross-picked",
                                        "09-the-choice", "10-the-first-chapter"}));
}

} // namespace
