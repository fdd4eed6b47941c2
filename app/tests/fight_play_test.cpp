// The duel at the ford played by queued input in this process: a new game, its intro ended by its
// choice, the hero steered to the guard at the ford's west end and the guard challenged with the
// action key. The chapter's sequence starts the bout, waits for its end, then lights the glow on
// the hero and waits for the glow's end; each wait is watched frame by frame. The guard staggers
// but stands, and the narrator sends the hero to the cross. The game, quit and continued, keeps
// the duel fought. Once the cross is picked up, the fight for it is asked for from the guard's
// conversation, and in it the guard falls dead.
#include "chapter_steps.h"
#include "game_player.h"

#include "adventure/dial_event.h"
#include "adventure/fight.h"
#include "frontend/hud.h"
#include "frontend/info_page.h"
#include "frontend/info_panel.h"
#include "media/snd_stream.h"
#include "script/interp.h"
#include "testing/demo_entities.h"
#include "testing/demo_quest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace fight_play_test {

using namespace game_play;

// The chapter's duel (the demo's quest 5 script).
constexpr unsigned kChallengeEvent = 104;
constexpr unsigned kDuel = 300;
constexpr unsigned kBout = 301;
// The narration after the challenge: the guard will fight again only for the cross.
constexpr unsigned kToTheCross = 55;
constexpr int kGuard = kDemoGuard;
constexpr int kSword = DemoEntities::kSword;
constexpr int kStaff = DemoEntities::kStaff;
constexpr unsigned kGlow = DemoEntities::kGlowFx;
constexpr int kRightHand = 1;

CAEngine& Engine() {
    return *Game()->GetEngine();
}

CCombat* Bout() {
    return Engine().FindCombat(kBout);
}

// The sequence's mark: 1 once the fight's wait has ended, 2 once the glow's has.
uint32_t Fought() {
    return ChapterVariable("FOUGHT");
}

// The new game's way to the chapter: the intro's walk skipped and its choice made.
void NewGameToTheChapter(CPlayer& player) {
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
}

// What one frame shows of the fight and the sequence.
struct CFrameSeen {
    bool running = false, done = false, glowDone = false, locked = false, panelLocked = false;
    int runningFighters = 0;
    uint32_t fought = 0, won = 0;
    unsigned line = 0;
    std::string hero, guard, camera;
};

CFrameSeen SeeFrame() {
    CFrameSeen seen;
    CCombat* bout = Bout();
    seen.running = bout && bout->IsRunning();
    seen.done = bout && bout->IsDone();
    seen.runningFighters = bout ? bout->GetRunningFighters() : -1;
    // The glow is the hero's: the world's effect, with no link of the engine.
    seen.glowDone = World()->IsFXDone(kGlow);
    seen.locked = World()->IsLocked(-1);
    seen.panelLocked = Game()->m_bPanelLocked;
    seen.fought = Fought();
    seen.won = ChapterVariable("WON");
    seen.hero = StateOf(CGame::kHero);
    seen.guard = StateOf(kGuard);
    seen.camera = CurrentCamera();
    seen.line = Engine().GetCurrentLine();
    return seen;
}

// The two fighters and what they hold, where they stand and how the hero faces the guard.
struct CFighters {
    CFrameSeen frame;
    bool guardActive = false, guardDead = false, heroDead = false;
    bool swordHeld = false, staffHeld = false, swordShown = false, staffShown = false;
    float heroX = 0, heroZ = 0, guardX = 0, guardZ = 0;
    // The cosine of the angle between the hero's heading and the way to the guard.
    float heroFacing = 0;
    unsigned count = 0;
    bool fightSelected = false, combatCurrent = false, ctrRunning = false, challengeActive = false;

    static CFighters Read() {
        CFighters f;
        ObjMan& objects = *Objects();
        f.frame = SeeFrame();
        f.guardActive = objects.IsActive(kGuard);
        f.guardDead = objects.IsDead(kGuard);
        f.heroDead = objects.IsDead(CGame::kHero);
        f.swordHeld = objects.HasAttached(CGame::kHero, kRightHand) && objects.IsHeld(kSword);
        f.staffHeld = objects.HasAttached(kGuard, kRightHand) && objects.IsHeld(kStaff);
        f.swordShown = objects.IsActive(kSword);
        f.staffShown = objects.IsActive(kStaff);
        GroundOf(CGame::kHero, f.heroX, f.heroZ);
        GroundOf(kGuard, f.guardX, f.guardZ);
        if (CEntite* hero = objects.FindEntity(CGame::kHero)) {
            const CVector3 forward = hero->m_pPositionFrame->GetOrientation(RootFrame())
                                         .Rotate(CVector3(0.0f, 0.0f, -1.0f));
            const float dx = f.guardX - f.heroX, dz = f.guardZ - f.heroZ;
            const float length = std::hypot(dx, dz) * std::hypot(forward.x, forward.z);
            f.heroFacing = length > 0 ? (forward.x * dx + forward.z * dz) / length : 0.0f;
        }
        CCombat* bout = Bout();
        f.count = bout ? bout->GetCount() : 99;
        f.fightSelected = Engine().GetSelectedFight() != nullptr;
        unsigned current = 0;
        f.combatCurrent = Engine().GetCurrentCombat(current);
        f.ctrRunning = Game()->GetInterp()->IsCtrRunning();
        const Event* challenge = FindGameEvent(kChallengeEvent);
        f.challengeActive = challenge && challenge->IsActive();
        return f;
    }
};

TEST_F(GamePlayTest, TheHeroChallengesTheGuardAndWinsTheDuel) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameToTheChapter(player);

    // The ford before the duel: the guard at his place, the duel and its bout built, the weapons
    // loaded hidden.
    CFighters before;
    bool duelBuilt = false, weaponsLoaded = false;
    player.Add("the chapter", InTheChapter, [&] {
        before = CFighters::Read();
        duelBuilt = Engine().FindFight(kDuel) != nullptr && Bout() != nullptr;
        weaponsLoaded =
            Objects()->FindEntity(kSword) != nullptr && Objects()->FindEntity(kStaff) != nullptr;
        player.Wait(5);
        player.Snapshot("fight-01-the-ford");
    });

    // The hero walks up to the guard and challenges him with the action key.
    player.Add(
        "before the guard", [&] { return steering.TowardEntity(kGuard, 1.5f); },
        [&] { player.Key(kSpaceKey); });
    player.Add(
        "the challenge taken", [] { return Game()->GetInterp()->IsCtrRunning(); }, [] {});

    // The countdown: the fight begins two engine runs after the sequence selects it.
    std::vector<CFrameSeen> frames;
    CFighters begun;
    player.Add(
        "the fight begun",
        [&] {
            frames.push_back(SeeFrame());
            return frames.back().running;
        },
        [&] {
            begun = CFighters::Read();
            player.Snapshot("fight-02-the-blow");
        });
    // The fight to its end: the sequence's wait ends once the bout is done.
    size_t fightFrames = 0;
    CFighters ended;
    player.Add(
        "the fight's end",
        [&] {
            frames.push_back(SeeFrame());
            return frames.back().fought >= 1;
        },
        [&] {
            fightFrames = frames.size();
            ended = CFighters::Read();
            player.Snapshot("fight-03-the-fight-over");
        });
    // Then the glow on the hero, to its end.
    CFighters glowEnded;
    player.Add(
        "the glow's end",
        [&] {
            frames.push_back(SeeFrame());
            return frames.back().fought >= 2;
        },
        [&] { glowEnded = CFighters::Read(); });
    // The ford after: the sequence over, the player free, the ford's own camera back.
    CFighters after;
    player.Add(
        "the ford after the duel",
        [] {
            return !Game()->GetInterp()->IsCtrRunning() && !World()->IsLocked(-1) &&
                   CurrentCamera() == "gue01";
        },
        [&] {
            after = CFighters::Read();
            player.Wait(3);
            player.Snapshot("fight-04-after");
        });

    // Quit from the menu, which writes the autosave, and continued from the home screen: the
    // duel stays fought.
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&player] { player.ClickWidget(100104); });
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&player] { player.ClickWidget(100102); });
    CFighters continued, later;
    player.Add("the continued game", InTheChapter, [&] {
        continued = CFighters::Read();
        player.Wait(20);
    });
    player.Add(
        "a moment later", [] { return true; },
        [&] {
            later = CFighters::Read();
            player.Snapshot("fight-05-continued");
        });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    ASSERT_EQ(player.GetReached().size(), player.GetStepCount());

    // Before: the guard idle on his box, the challenge open, the bout idle, the weapons hidden.
    EXPECT_TRUE(duelBuilt);
    EXPECT_TRUE(weaponsLoaded);
    EXPECT_FALSE(before.swordShown);
    EXPECT_FALSE(before.staffShown);
    EXPECT_TRUE(before.guardActive);
    EXPECT_FALSE(before.guardDead);
    EXPECT_EQ(before.frame.guard, "pause");
    EXPECT_NEAR(before.guardX, kDemoFordGuardSpot.x, 1e-3);
    EXPECT_NEAR(before.guardZ, kDemoFordGuardSpot.z, 1e-3);
    EXPECT_TRUE(before.challengeActive);
    EXPECT_FALSE(before.frame.running);
    EXPECT_FALSE(before.frame.done);
    EXPECT_EQ(before.count, 0u);
    EXPECT_EQ(before.frame.fought, 0u);
    EXPECT_EQ(before.frame.camera, "gue01");

    // Begun: the fighters on their boxes, the hero facing the guard, each armed, both in their
    // fight states and watched, the hero held, the fight's camera forced.
    EXPECT_TRUE(begun.frame.running);
    EXPECT_FALSE(begun.frame.done);
    EXPECT_EQ(begun.frame.runningFighters, 2);
    EXPECT_EQ(begun.frame.hero, DemoEntities::kFightBlowState);
    EXPECT_EQ(begun.frame.guard, DemoEntities::kFightStaggerState);
    EXPECT_NEAR(begun.heroX, kDemoFordHeroFightSpot.x, 0.05f);
    EXPECT_NEAR(begun.heroZ, kDemoFordHeroFightSpot.z, 0.05f);
    EXPECT_NEAR(begun.guardX, kDemoFordGuardSpot.x, 0.05f);
    EXPECT_NEAR(begun.guardZ, kDemoFordGuardSpot.z, 0.05f);
    EXPECT_GT(begun.heroFacing, 0.99f);
    EXPECT_TRUE(begun.swordHeld);
    EXPECT_TRUE(begun.staffHeld);
    EXPECT_TRUE(begun.swordShown);
    EXPECT_TRUE(begun.staffShown);
    EXPECT_TRUE(begun.frame.locked);
    EXPECT_EQ(begun.frame.camera, "gue02");
    EXPECT_EQ(begun.frame.fought, 0u);
    EXPECT_FALSE(begun.fightSelected);
    EXPECT_TRUE(begun.combatCurrent);
    EXPECT_FALSE(begun.challengeActive);

    // Frame by frame: the fight's wait holds while the bout runs and ends in the frame the bout
    // is done or the next; the glow's wait holds while the glow plays and ends likewise.
    ASSERT_GE(frames.size(), fightFrames);
    size_t doneAt = frames.size(), foughtAt = frames.size(), glowAt = frames.size(),
           glowDoneAt = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].done && doneAt == frames.size()) doneAt = i;
        if (frames[i].fought >= 1 && foughtAt == frames.size()) foughtAt = i;
        if (frames[i].fought >= 2 && glowAt == frames.size()) glowAt = i;
        if (i > foughtAt && frames[i].glowDone && glowDoneAt == frames.size()) glowDoneAt = i;
        SCOPED_TRACE(i);
        if (!frames[i].done) {
            EXPECT_EQ(frames[i].fought, 0u);
        }
        if (frames[i].running) {
            EXPECT_TRUE(frames[i].locked);
            EXPECT_TRUE(frames[i].panelLocked);
            EXPECT_EQ(frames[i].camera, "gue02");
        }
        if (i > foughtAt && !frames[i].glowDone) {
            EXPECT_EQ(frames[i].fought, 1u);
        }
    }
    ASSERT_LT(doneAt, frames.size());
    ASSERT_LT(foughtAt, frames.size());
    EXPECT_LE(foughtAt - doneAt, 1u);
    // The blow of 60 frames at 30 a second lasts 2 s: some sixteen frames of the play at 120 ms
    // each, from the sequence's start.
    EXPECT_GE(doneAt, 14u);
    ASSERT_LT(glowAt, frames.size());
    ASSERT_LT(glowDoneAt, frames.size());
    EXPECT_LE(glowAt - glowDoneAt, 1u);
    EXPECT_GT(glowDoneAt, foughtAt + 5);

    // Ended: the bout done once, the guard alive and on his feet, the weapons put away, the hero
    // standing where he fought.
    EXPECT_FALSE(ended.frame.running);
    EXPECT_TRUE(ended.frame.done);
    EXPECT_EQ(ended.count, 1u);
    EXPECT_EQ(ended.frame.runningFighters, 0);
    EXPECT_FALSE(ended.guardDead);
    EXPECT_FALSE(ended.heroDead);
    EXPECT_EQ(ended.frame.guard, "pause");
    EXPECT_EQ(ended.frame.hero, "pause");
    EXPECT_FALSE(ended.swordHeld);
    EXPECT_FALSE(ended.staffHeld);
    EXPECT_FALSE(ended.swordShown);
    EXPECT_FALSE(ended.staffShown);
    EXPECT_FALSE(ended.combatCurrent);
    EXPECT_NEAR(ended.heroX, kDemoFordHeroFightSpot.x, 0.05f);
    EXPECT_NEAR(ended.heroZ, kDemoFordHeroFightSpot.z, 0.05f);

    EXPECT_TRUE(glowEnded.frame.glowDone);
    EXPECT_EQ(glowEnded.frame.fought, 2u);

    // After: the player free, the guard standing on his box, the narrator sending the hero to the
    // cross, the challenge closed, the bout done once.
    EXPECT_FALSE(after.frame.locked);
    EXPECT_FALSE(after.frame.panelLocked);
    EXPECT_FALSE(after.ctrRunning);
    EXPECT_FALSE(after.guardDead);
    EXPECT_EQ(after.frame.guard, "pause");
    EXPECT_EQ(after.frame.line, kToTheCross);
    EXPECT_FALSE(after.challengeActive);
    EXPECT_TRUE(after.frame.done);
    EXPECT_EQ(after.count, 1u);
    EXPECT_EQ(after.frame.fought, 2u);
    // The loop's handler ran once, when the bout was done.
    EXPECT_EQ(before.frame.won, 0u);
    EXPECT_EQ(begun.frame.won, 0u);
    EXPECT_EQ(after.frame.won, 1u);

    // Continued: the bout done once, the guard alive, the challenge closed, the marks as they
    // were, and neither the sequence nor the handler runs again.
    for (const CFighters* game : {&continued, &later}) {
        EXPECT_TRUE(game->frame.done);
        EXPECT_FALSE(game->frame.running);
        EXPECT_EQ(game->count, 1u);
        EXPECT_FALSE(game->guardDead);
        EXPECT_FALSE(game->heroDead);
        EXPECT_FALSE(game->challengeActive);
        EXPECT_FALSE(game->ctrRunning);
        EXPECT_EQ(game->frame.fought, 2u);
        EXPECT_EQ(game->frame.won, 1u);
        EXPECT_NEAR(game->guardX, after.guardX, 2e-3);
        EXPECT_NEAR(game->guardZ, after.guardZ, 2e-3);
    }
    EXPECT_FALSE(later.frame.locked);
    EXPECT_FALSE(later.frame.panelLocked);
    EXPECT_EQ(later.frame.camera, "gue01");
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"fight-01-the-ford", "fight-02-the-blow",
                                        "fight-03-the-fight-over", "fight-04-after",
                                        "fight-05-continued"}));
}

// The fight for the cross asked for by the player: the cross picked up, the guard no longer waits
// to be challenged but talks; his answer offers the fight, the head-up display shows its target
// choices, the player takes the fight and chooses the cross from the panel. The conversation is
// broken off, the bout begins two engine runs later; the guard falls and, once the bout is over,
// is dead and his conversation closed for good.
constexpr unsigned kParley = 105;
constexpr unsigned kCrossFight = 302;
constexpr unsigned kCrossBout = 303;

CCombat* CrossBout() {
    return Engine().FindCombat(kCrossBout);
}
constexpr unsigned kGuardGreeting = 51, kGuardAnswer = 52;
constexpr int kTargetLayout = 4, kCombatLayout = 5;

CIntJeu* Hud() {
    return dynamic_cast<CIntJeu*>(Game()->GetHud());
}

const EvtDial* Parley() {
    return dynamic_cast<const EvtDial*>(FindGameEvent(kParley));
}

// The cross's button on the panel's page of objects: its state, -1 without it.
int CrossOnThePanel() {
    CInfoPanel* panel = Hud() ? Hud()->GetInfoPanel() : nullptr;
    const CInfoPage* page = panel ? panel->GetPage(0) : nullptr;
    if (!page) return -1;
    const CNamedObject* node = page->GetButtons().FindById(kCross);
    if (!node) node = page->GetHiddenButtons().FindById(kCross);
    return node ? static_cast<const CInfoPage::CButtonNode*>(node)->m_State : -1;
}

// Clicks an item of the panel's page now shown by its own button (the panel's template may
// carry a widget of the same id).
void ClickPanelItem(CPlayer& player, int id) {
    player.Later([&player, id] {
        CInfoPanel* panel = Hud() ? Hud()->GetInfoPanel() : nullptr;
        const CInfoPage* page = panel ? panel->GetPage(panel->GetCurrentPage()) : nullptr;
        const auto* node =
            page ? static_cast<const CInfoPage::CButtonNode*>(page->GetButtons().FindById(id))
                 : nullptr;
        if (!node) {
            player.Fail("no item " + std::to_string(id) + " on the panel's page");
            return;
        }
        const auto& rect = node->m_pWidget->GetRect();
        player.ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
}

// What a frame shows of the fight asked for: the display, the engine's fight state, the spoken
// line, the panel and the guard's conversation.
struct CRequestSeen {
    int layout = 0, crossState = -1, countdown = 0;
    unsigned target = 0, requesting = 0, line = 0, parleyStatus = 0;
    bool fightRequest = false, fightSelected = false, combatCurrent = false, voice = false;
    bool panelOpen = false, inventoryMode = true, parleyActive = false, parleyGone = false;
    bool challengeActive = false, heroLocked = false, panelLocked = false, dialogueMode = false;
    bool running = false, done = false, guardDead = false;
    int runningFighters = 0;
    uint32_t won = 0, fought = 0;
    std::string hero, guard, camera;

    static CRequestSeen Read() {
        CRequestSeen seen;
        CAEngine& engine = Engine();
        CIntJeu* hud = Hud();
        seen.layout = hud ? hud->GetLayout() : 0;
        seen.crossState = CrossOnThePanel();
        seen.countdown = engine.GetCountdown();
        seen.target = engine.m_CombatTarget;
        seen.requesting = engine.m_RequestingEvent;
        seen.line = engine.GetCurrentLine();
        seen.fightRequest = engine.m_FightRequest;
        seen.fightSelected = engine.GetSelectedFight() != nullptr;
        unsigned current = 0;
        seen.combatCurrent = engine.GetCurrentCombat(current) && current == kCrossBout;
        CSndStream* voice = GetSoundStream(0);
        seen.voice = voice && voice->GetState() == kStreamPlaying;
        CInfoPanel* panel = hud ? hud->GetInfoPanel() : nullptr;
        seen.panelOpen = hud && hud->IsInfoPanelOpen();
        seen.inventoryMode = !panel || panel->IsInventoryMode();
        if (const EvtDial* parley = Parley()) {
            seen.parleyStatus = parley->m_Status;
            seen.parleyActive = parley->IsActive();
            seen.parleyGone = parley->m_Gone;
        }
        const Event* challenge = FindGameEvent(kChallengeEvent);
        seen.challengeActive = challenge && challenge->IsActive();
        seen.heroLocked = World()->IsLocked(-1);
        seen.panelLocked = Game()->m_bPanelLocked;
        seen.dialogueMode = Game()->m_bDialogueMode;
        CCombat* bout = CrossBout();
        seen.running = bout && bout->IsRunning();
        seen.done = bout && bout->IsDone();
        seen.runningFighters = bout ? bout->GetRunningFighters() : -1;
        seen.guardDead = Objects()->IsDead(kGuard);
        seen.won = ChapterVariable("WON");
        seen.fought = Fought();
        seen.hero = StateOf(CGame::kHero);
        seen.guard = StateOf(kGuard);
        seen.camera = CurrentCamera();
        return seen;
    }
};

TEST_F(GamePlayTest, TheGuardOffersTheFightAndTheCrossIsChosenFromThePanel) {
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameToTheChapter(player);

    CRequestSeen start;
    bool crossFightBuilt = false;
    player.Add("the chapter", InTheChapter, [&] {
        start = CRequestSeen::Read();
        crossFightBuilt = Engine().FindFight(kCrossFight) != nullptr;
    });
    // The cross picked up: the guard's word opens, his challenge closes.
    player.Add(
        "at the cross", [&] { return steering.TowardEntity(kCrossInTheGrass, 1.0f); },
        [&] { player.Key(kSpaceKey); });
    CRequestSeen picked;
    player.Add(
        "the cross picked",
        [] { return Inventory(kObjects).size() == 2 && World()->IsStandby(-1); },
        [&] { player.Wait(3); });
    // The chapter's loop takes the pick in one of the next frames.
    player.Add(
        "a moment after the pick", [] { return true; },
        [&] {
            picked = CRequestSeen::Read();
            player.Snapshot("request-01-the-cross");
        });

    // The guard turns to the hero who comes to him; the action key greets him.
    player.Add(
        "before the guard", [&] { return steering.TowardEntity(kGuard, 1.6f); }, [] {});
    CRequestSeen open;
    player.Add(
        "the guard's word open",
        [] { return Parley() && Parley()->m_Status == kDialogOpen && Game()->m_bDialogueMode; },
        [&] {
            open = CRequestSeen::Read();
            player.Snapshot("request-02-the-guard");
            player.Key(kSpaceKey);
        });
    player.Add(
        "the greeting said", [] { return Engine().GetCurrentLine() == kGuardGreeting; },
        [&] {
            player.Wait(3);
            player.Key(kEnterKey);
        });
    // The answer offers the fight: the display shows its two choices.
    CRequestSeen offered;
    player.Add(
        "the fight offered",
        [] {
            return Engine().GetCurrentLine() == kGuardAnswer && Hud() &&
                   Hud()->GetLayout() == kTargetLayout;
        },
        [&] { offered = CRequestSeen::Read(); });
    // The display, below the screen while the hero talks, comes up with its two choices.
    player.Add(
        "the choices up",
        [] {
            return Hud()->GetSlideState() == CHeadUpDisplayLink::kShown &&
                   Hud()->GetLayout() == kTargetLayout;
        },
        [&] {
            player.Wait(3);
            player.Snapshot("request-03-the-offer");
            player.ClickNamedWidget("choix2");
        });
    // The fight taken: the line ends, the conversation's lines are over for the display, and the
    // panel comes up with the objects that can fight.
    CRequestSeen requested;
    player.Add(
        "the fight requested", [] { return Engine().GetSelectedFight() != nullptr; },
        [&] { requested = CRequestSeen::Read(); });
    CRequestSeen choosing;
    player.Add("the panel for the fight", PanelUp, [&] {
        choosing = CRequestSeen::Read();
        player.Snapshot("request-04-the-panel");
        ClickPanelItem(player, kCross);
    });
    // Frame by frame from the choice: the selection, the countdown, the bout.
    std::vector<CRequestSeen> frames;
    CRequestSeen begun;
    player.Add(
        "the bout begun",
        [&] {
            frames.push_back(CRequestSeen::Read());
            return frames.back().running;
        },
        [&] {
            begun = CRequestSeen::Read();
            player.Snapshot("request-05-the-blow");
        });
    // The guard down while the hero's blow goes on, through the fight's camera.
    CRequestSeen over, guardDown;
    bool guardDownSeen = false;
    player.Add(
        "the bout over",
        [&] {
            if (!guardDownSeen && StateOf(kGuard) == DemoEntities::kDeadState) {
                guardDownSeen = true;
                guardDown = CRequestSeen::Read();
                m_pHost->WriteSnapshot(m_Snapshots / "request-06-the-guard-down.tga");
            }
            CCombat* bout = CrossBout();
            unsigned current = 0;
            return bout && bout->IsDone() && !Engine().GetCurrentCombat(current);
        },
        [&] {
            over = CRequestSeen::Read();
            player.Snapshot("request-07-over");
        });
    CRequestSeen after;
    player.Add(
        "the hero free", [] { return !World()->IsLocked(-1) && World()->IsStandby(-1); },
        [&] {
            player.Wait(10);
            after = CRequestSeen::Read();
            player.Snapshot("request-08-after");
        });
    // The hero walks before the dead guard: his word stays closed.
    player.Add(
        "before the dead guard", [&] { return steering.TowardEntity(kGuard, 1.6f); },
        [&] { player.Wait(10); });
    CRequestSeen later;
    player.Add(
        "a moment later", [] { return true; }, [&] { later = CRequestSeen::Read(); });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    ASSERT_EQ(player.GetReached().size(), player.GetStepCount());

    // At the start the guard waits to be challenged; his word is closed.
    EXPECT_TRUE(crossFightBuilt);
    EXPECT_TRUE(start.challengeActive);
    EXPECT_FALSE(start.parleyActive);
    EXPECT_EQ(start.target, CGame::kNone);
    EXPECT_EQ(start.layout, 1);
    EXPECT_EQ(start.crossState, -1);
    // The cross picked: in the panel's objects, the challenge closed and the word open.
    EXPECT_NE(picked.crossState, -1);
    EXPECT_FALSE(picked.challengeActive);
    EXPECT_TRUE(picked.parleyActive);
    EXPECT_EQ(picked.parleyStatus, kDialogClosed);

    // The conversation open, no fight offered yet.
    EXPECT_EQ(open.target, CGame::kNone);
    EXPECT_NE(open.layout, kTargetLayout);
    EXPECT_TRUE(open.dialogueMode);

    // The offer: the fight the answer names is the target, asked for by the guard's word; the
    // display shows the target layout while the answer is said; no fight is selected yet.
    EXPECT_EQ(offered.target, kCrossFight);
    EXPECT_EQ(offered.requesting, kParley);
    EXPECT_EQ(offered.layout, kTargetLayout);
    EXPECT_EQ(offered.line, kGuardAnswer);
    EXPECT_TRUE(offered.voice);
    EXPECT_FALSE(offered.fightSelected);
    EXPECT_EQ(offered.parleyStatus, kTopicRunning);
    EXPECT_TRUE(offered.panelLocked);

    // Requested: the flag taken, the target gone, the line and its voice ended, the fight
    // selected, the display in its combat layout and the cross usable on the panel, while the
    // guard's topic still runs.
    EXPECT_FALSE(requested.fightRequest);
    EXPECT_EQ(requested.target, CGame::kNone);
    EXPECT_EQ(requested.requesting, kParley);
    EXPECT_EQ(requested.line, CGame::kNone);
    EXPECT_FALSE(requested.voice);
    EXPECT_TRUE(requested.fightSelected);
    EXPECT_FALSE(requested.combatCurrent);
    EXPECT_EQ(requested.layout, kCombatLayout);
    EXPECT_EQ(requested.crossState, CInfoPage::kCombat);
    EXPECT_EQ(requested.parleyStatus, kTopicRunning);
    EXPECT_TRUE(requested.parleyActive);
    // The panel up in combat mode: only the usable objects, the panel not locked.
    EXPECT_TRUE(choosing.panelOpen);
    EXPECT_FALSE(choosing.inventoryMode);
    EXPECT_FALSE(choosing.panelLocked);
    EXPECT_TRUE(choosing.fightSelected);
    EXPECT_EQ(choosing.crossState, CInfoPage::kCombat);

    // The choice: in the run that takes it the fight is no longer selected, the bout is the
    // running combat counting down, the conversation is broken off (closed, left and inactive)
    // and the panel is back to its objects; the bout begins in the next run.
    size_t chosenAt = frames.size();
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].combatCurrent) {
            chosenAt = i;
            break;
        }
    ASSERT_LT(chosenAt, frames.size());
    const CRequestSeen& chosen = frames[chosenAt];
    for (size_t i = 0; i < chosenAt; ++i) EXPECT_TRUE(frames[i].fightSelected) << i;
    EXPECT_FALSE(chosen.fightSelected);
    EXPECT_TRUE(chosen.inventoryMode);
    EXPECT_EQ(chosen.parleyStatus, kDialogClosed);
    EXPECT_FALSE(chosen.parleyActive);
    EXPECT_TRUE(chosen.parleyGone);
    EXPECT_EQ(chosen.requesting, kParley);
    // Page 0 of the panel takes no state but the usable one: the cross stays as it was marked.
    EXPECT_EQ(chosen.crossState, CInfoPage::kCombat);
    if (!chosen.running) {
        EXPECT_EQ(chosen.countdown, 1);
        ASSERT_EQ(chosenAt + 1, frames.size() - 1);
    }
    EXPECT_TRUE(frames.back().running);
    EXPECT_EQ(frames.back().countdown, 0);

    // Begun: the cross's own bout, the guard falling, the hero held, the sequence not run.
    EXPECT_TRUE(begun.running);
    EXPECT_EQ(begun.guard, DemoEntities::kFightFallState);
    EXPECT_EQ(begun.hero, DemoEntities::kFightBlowState);
    EXPECT_EQ(begun.camera, "gue02");
    EXPECT_TRUE(begun.heroLocked);
    EXPECT_TRUE(begun.combatCurrent);
    EXPECT_EQ(begun.fought, 0u);
    EXPECT_FALSE(begun.guardDead);

    // The guard down before the bout ends: lying in "mort" while the hero's blow goes on, not yet
    // dead, the fight's camera still on the two.
    EXPECT_TRUE(guardDownSeen);
    EXPECT_TRUE(guardDown.running);
    EXPECT_EQ(guardDown.runningFighters, 1);
    EXPECT_EQ(guardDown.hero, DemoEntities::kFightBlowState);
    EXPECT_FALSE(guardDown.guardDead);
    EXPECT_EQ(guardDown.won, 0u);
    EXPECT_EQ(guardDown.camera, "gue02");

    // Over: the guard killed by the end of the combat; since the fighter the guard's word names
    // is dead, the word is not opened again; the requesting event is forgotten.
    EXPECT_TRUE(over.done);
    EXPECT_FALSE(over.combatCurrent);
    EXPECT_TRUE(over.guardDead);
    EXPECT_EQ(over.requesting, CGame::kNone);
    EXPECT_FALSE(over.parleyActive);
    EXPECT_EQ(over.won, 1u);
    EXPECT_EQ(over.fought, 0u);
    for (const CRequestSeen* seen : {&after, &later}) {
        EXPECT_FALSE(seen->parleyActive);
        EXPECT_EQ(seen->parleyStatus, kDialogClosed);
        EXPECT_FALSE(seen->challengeActive);
        EXPECT_TRUE(seen->guardDead);
        EXPECT_FALSE(seen->heroLocked);
        EXPECT_FALSE(seen->panelLocked);
        EXPECT_FALSE(seen->dialogueMode);
        EXPECT_EQ(seen->target, CGame::kNone);
        EXPECT_EQ(seen->won, 1u);
    }
    EXPECT_EQ(
        player.GetWritten(),
        (std::vector<std::string>{"request-01-the-cross", "request-02-the-guard",
                                  "request-03-the-offer", "request-04-the-panel",
                                  "request-05-the-blow", "request-07-over", "request-08-after"}));
}

// The intro's own fight, which the game itself stages: the hero looks at the altar, then acts
// on it; the intro starts its combat, in which the hero strikes through the altar's camera.
TEST_F(GamePlayTest, TheIntrosFightBeginsAtTheAltar) {
    constexpr int kAltar = DemoEntities::kAltar;
    constexpr unsigned kLookAtTheAltar = 7, kActOnTheAltar = 21, kIntroCombat = 1;
    CPlayer player(m_Snapshots);
    CSteering steering(m_pHost);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    player.Add(
        "past the walk", [] { return Game()->GetState() == CGame::kIntro && !Game()->m_Scene[0]; },
        [] {});
    // The altar looked at: the narrator's line, gone on at the confirm key.
    player.Add(
        "before the altar", [&] { return steering.TowardEntity(kAltar, 1.5f); },
        [&player] { player.Key(kSpaceKey); });
    int lines = 0;
    std::string cameraBefore;
    player.Add(
        "the altar looked at",
        [&] {
            const Event* act = FindGameEvent(kActOnTheAltar);
            if (act && act->IsActive() && Engine().GetCurrentLine() == CGame::kNone) return true;
            if (Engine().GetCurrentLine() != CGame::kNone && ++lines % 4 == 0)
                player.Key(kEnterKey);
            return false;
        },
        [&] {
            cameraBefore = CurrentCamera();
            player.Key(kSpaceKey);
        });
    struct CIntroFight {
        bool running = false, locked = false, done = false;
        unsigned count = 0;
        std::string hero, altar, camera;
        bool actActive = false, lookActive = false;
    };
    const auto read = [] {
        CIntroFight f;
        CCombat* combat = Engine().FindCombat(kIntroCombat);
        f.running = combat && combat->IsRunning();
        f.done = combat && combat->IsDone();
        f.count = combat ? combat->GetCount() : 99;
        f.locked = World()->IsLocked(-1);
        f.hero = StateOf(CGame::kHero);
        f.altar = StateOf(kAltar);
        f.camera = CurrentCamera();
        const Event* act = FindGameEvent(kActOnTheAltar);
        f.actActive = act && act->IsActive();
        const Event* look = FindGameEvent(kLookAtTheAltar);
        f.lookActive = look && look->IsActive();
        return f;
    };
    CIntroFight begun;
    player.Add(
        "the intro's combat begun",
        [] {
            CCombat* combat = Engine().FindCombat(kIntroCombat);
            return combat && combat->IsRunning();
        },
        [&] {
            begun = read();
            player.Snapshot("intro-fight-01-the-blow");
        });
    // The altar is struck and settles: the combat ends once both fighters are through their
    // state; the hero is free again, the camera follows him as before and the altar can be acted
    // on once more.
    CIntroFight over;
    player.Add(
        "the intro's combat over",
        [] {
            CCombat* combat = Engine().FindCombat(kIntroCombat);
            return combat && combat->IsDone() && !Game()->m_Scene[15];
        },
        [&] {
            over = read();
            player.Snapshot("intro-fight-02-over");
        });
    player.Add(
        "the hero walks again", [&] { return steering.TowardEntity(CGame::kFriend, 1.5f); }, [] {});

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    ASSERT_EQ(player.GetReached().size(), player.GetStepCount());

    EXPECT_TRUE(begun.running);
    EXPECT_TRUE(begun.locked);
    EXPECT_EQ(begun.hero, DemoEntities::kIntroFightState);
    EXPECT_EQ(begun.camera, "village08");
    EXPECT_FALSE(begun.actActive);
    EXPECT_FALSE(begun.lookActive);
    EXPECT_FALSE(begun.done);
    EXPECT_EQ(begun.count, 0u);
    EXPECT_EQ(begun.altar, DemoEntities::kIntroFightState);

    EXPECT_FALSE(over.running);
    EXPECT_TRUE(over.done);
    EXPECT_EQ(over.count, 1u);
    EXPECT_FALSE(over.locked);
    EXPECT_EQ(over.hero, "pause");
    EXPECT_EQ(over.altar, "pause");
    EXPECT_EQ(over.camera, cameraBefore);
    EXPECT_TRUE(over.actActive);
    EXPECT_FALSE(over.lookActive);
}

} // namespace fight_play_test
} // namespace
