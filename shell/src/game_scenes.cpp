/*
 * Plays the scenes built in code: the intro, in which the player ends up on one of two sides, the
 * epilogue and the conversation after a lost game. A Start method opens a quest and chapter, adds
 * the characters and resets the shared state; the matching Step method is then called frame by
 * frame until it returns true. Progress lives in m_SceneStep, with the m_Scene flags added for the
 * intro, and timer 0 paces all three. Speech is posted with PostLine() and followed by polling
 * LineRunning(). EndScene() closes the epilogue and the game-over scene, while the intro hands its
 * result over in m_Side.
 */
#include "adventure/dial_topic.h"
#include "adventure/engine.h"
#include "adventure/fight.h"
#include "adventure/srv_evt.h"
#include "foundation/anim_marker_callback.h"
#include "shell/game.h"

#include <array>
#include <memory>

namespace {

constexpr unsigned kNoneId = CGame::kNone;
constexpr int kIntroQuest = 20;
constexpr unsigned kIntroChapter = 3;
constexpr unsigned kSceneScope = 2;
// The dialog is switched through SetEventActive() like the events of the table below, so its
// number must stay out of kIntroEvents.
constexpr unsigned kDialog = 14;
constexpr int kFightEvent = 21;

// Scene flags of the intro.
enum : size_t {
    // The values are indices into m_Scene. kWalk is set for the opening walk and cleared at its
    // end; the kTest flags are latches that let their outcome act once.
    kWalk = 0,
    kGotoEarly = 1,
    kGotoLate = 2,
    kTestStand = 3,
    kTestGive145 = 4,
    kChoseChristian = 5,
    kCameraMoved = 6,
    kEndTimer = 7,
    kTestGive144 = 8,
    kChoseCeltic = 9,
    kTestEvent5 = 10,
    kTestEvent6 = 11,
    kTestClue88 = 12,
    kTestClue87 = 13,
    kTestEvent7 = 14,
    kAfterFight = 15,
};

// A row of AddPerso() arguments, with active passed for two of them. The four rows that start
// inactive are the same four ids whose collision StartIntro() switches off.
struct CIntroPerso {
    unsigned id;
    unsigned box;
    unsigned right;
    bool active;
    bool collide;
};
constexpr std::array<CIntroPerso, 9> kIntroPersos{{
    {425, 11, kNoneId, true, true},
    {424, 16, 1194, true, true},
    {427, 4, kNoneId, true, false},
    {428, 3, kNoneId, true, false},
    {429, 5, kNoneId, true, false},
    {572, 9, kNoneId, false, false},
    {573, 10, kNoneId, false, false},
    {574, 6, kNoneId, false, false},
    {599, 17, kNoneId, false, false},
}};

enum class CIntroKind { Pick, Explore, Action };
// One event with its trigger. kNoneId stands for an absent entity, trigger, distance or comment,
// and an itemId of -1 for an event that carries no item.
struct CIntroEvent {
    unsigned id;
    CIntroKind kind;
    unsigned entity;
    unsigned trigger;
    unsigned distance;
    bool active;
    unsigned comment;
    int itemId;
    int itemKind;
};
// Events 5, 6 and 7 start active and StepIntro() swaps the others in. Events 5, 15 and 17 share
// entity 572 and trigger 1, while 6, 16 and 18 share 573 and trigger 2, so a swap changes the
// comment and item found at the same spot. Events 19 and 20 keep the triggers without an entity.
constexpr std::array<CIntroEvent, 12> kIntroEvents{{
    {1, CIntroKind::Pick, 427, kNoneId, 130, false, kNoneId, 145, 0},
    {2, CIntroKind::Pick, 428, kNoneId, 130, false, kNoneId, 144, 0},
    {7, CIntroKind::Explore, 429, kNoneId, 200, true, 33, -1, -1},
    {21, CIntroKind::Action, 429, kNoneId, 200, false, kNoneId, -1, -1},
    {5, CIntroKind::Explore, 572, 1, kNoneId, true, 30, 88, 1},
    {6, CIntroKind::Explore, 573, 2, kNoneId, true, 29, 87, 1},
    {15, CIntroKind::Explore, 572, 1, kNoneId, false, 32, -1, -1},
    {16, CIntroKind::Explore, 573, 2, kNoneId, false, 31, -1, -1},
    {17, CIntroKind::Explore, 572, 1, kNoneId, false, 30, 88, 1},
    {18, CIntroKind::Explore, 573, 2, kNoneId, false, 31, -1, -1},
    {19, CIntroKind::Explore, kNoneId, 1, kNoneId, false, 30, -1, -1},
    {20, CIntroKind::Explore, kNoneId, 2, kNoneId, false, 31, -1, -1},
}};

// The entries array has room for four pairs; count tells how many of them are real, and the rest
// must not be passed on.
struct CIntroTopic {
    SubDial::Type type;
    unsigned id;
    std::array<std::pair<unsigned, unsigned>, 4> entries;
    size_t count;
};
constexpr std::array<CIntroTopic, 7> kIntroTopics{{
    {SubDial::kStand, 1, {{{7, 8}, {9, 10}, {11, 12}, {13, 14}}}, 4},
    {SubDial::kFin, 1, {{{15, 16}}}, 1},
    {SubDial::kRetour, 1, {{{17, 18}}}, 1},
    {SubDial::kSujet, 87, {{{21, 22}}}, 1},
    {SubDial::kSujet, 88, {{{23, 24}}}, 1},
    {SubDial::kGive, 145, {{{19, 20}}}, 1},
    {SubDial::kGive, 144, {{{19, 20}}}, 1},
}};

// The lines of the game-over scene, one row per game-over code; unused entries are 0.
constexpr uint32_t kGameOverRows[7][8] = {
    {10, 11, 12, 13, 14, 9, 0, 0},  {24, 25, 26, 27, 28, 29, 30, 31},
    {18, 19, 20, 21, 22, 23, 0, 0}, {1, 2, 3, 4, 0, 0, 0, 0},
    {700, 15, 16, 17, 0, 0, 0, 0},  {5, 6, 7, 8, 0, 0, 0, 0},
    {32, 33, 34, 35, 36, 37, 0, 0},
};
// The used length of each row above. The lengths must be even: StepGameOver() compares them after
// the second speaker's line, when its own count is even too, and an odd length would never match.
constexpr uint32_t kGameOverCounts[7] = {6, 8, 6, 4, 4, 4, 6};

// The intro's movement watch: the hero's walk reached its goal.
// It reaches the game through a token that dies with it, so a walk ending after the game has
// gone calls nothing.
class CIntroGoto final : public CAnimMarkerCallback {
public:
    explicit CIntroGoto(std::weak_ptr<CGame*> game)
        : CAnimMarkerCallback(0, "Goto", 0, nullptr, 0, 0, 0), m_Game(std::move(game)) {}
    void Call(int, const char*, int) override {
        if (std::shared_ptr<CGame*> game = m_Game.lock()) (*game)->OnIntroGoto();
    }

private:
    std::weak_ptr<CGame*> m_Game;
};

} // namespace

// Needs an engine, which callers check beforehand. The cast relies on the engine's server being a
// SrvEvt.
SrvEvt& CGame::Server() const {
    return static_cast<SrvEvt&>(m_pEngine->GetServer());
}

// Without an engine no line counts as running, so a caller waiting for silence is not held up.
bool CGame::LineRunning() const {
    return m_pEngine && m_pEngine->GetTimedLine() != kNoneId;
}

// kNoneId is a valid argument: StepIntro() posts it to break off the line being spoken when the
// player skips the walk.
void CGame::PostLine(uint32_t line) {
    if (m_pEngine) m_pEngine->PostSignal(line);
}

bool CGame::SetEventActive(unsigned event, bool active) {
    return m_pEngine && Server().SetEventActive(event, active);
}

// Builds the intro from the tables above. The quest, area and chapter are opened before anything
// is added to them, and the dialog is registered before its topics. Without an engine or a world
// nothing is touched and the result is false.
bool CGame::StartIntro() {
    if (!m_pEngine || !m_pWorld) return false;
    CAEngine& engine = *m_pEngine;
    SrvEvt& server = Server();
    CWorldServices& services = m_pWorld->GetServices();
    engine.OpenQuest(kIntroQuest, false, false);
    engine.EnterArea(0);
    engine.OpenChapter(kIntroChapter);
    for (const CIntroPerso& perso : kIntroPersos)
        engine.AddPerso(kSceneScope, perso.id, perso.box, 0, kNoneId, perso.right, perso.active,
                        perso.active, perso.collide);
    for (unsigned id : {572u, 573u, 574u, 599u}) engine.DisableColliObj(id);
    engine.SetAATarget(424, 599);

    for (const CIntroEvent& event : kIntroEvents) {
        EventDef def;
        def.m_Scope = kSceneScope;
        def.m_ID = event.id;
        def.m_Area = 0;
        def.m_Camera = kNoneId;
        def.m_Active = event.active;
        def.m_NeedsAction = true;
        def.m_Comment = event.comment;
        def.m_Sound = "";
        def.m_Volume = 0;
        def.m_FX = kNoneId;
        TriggerDef trigger;
        trigger.m_Trigger = event.trigger;
        trigger.m_Dist = event.distance;
        trigger.m_Entity = event.entity;
        // An orientation is asked for when there is an entity to face; events 19 and 20 have none
        // and get 0.
        trigger.m_Orient = event.entity == kNoneId ? 0 : 2;
        std::vector<CItemRef> items;
        // The test leaves the list empty for -1, so the same registration calls serve events with
        // and without an item.
        if (event.itemId >= 0) items.push_back({event.itemId, event.itemKind});
        switch (event.kind) {
        case CIntroKind::Pick:
            server.RegisterPick(def, trigger, event.entity, items, 2);
            break;
        case CIntroKind::Explore:
            server.RegisterExplore(def, trigger, kNoneId, items, 2);
            break;
        case CIntroKind::Action:
            def.m_Persist = true;
            server.RegisterAction(def, trigger, -1, "", true);
            break;
        }
    }

    // Both fighters use the same combat state. The sound is given to the hero alone, at volume
    // 100, so it is not doubled.
    std::vector<CCombatFighter> fighters(2);
    fighters[0].m_Fighter = kHero;
    fighters[0].m_Box = 7;
    fighters[0].m_RWeapon = 98;
    fighters[0].m_State = "combat 29";
    fighters[0].m_Sound = "cb29";
    fighters[0].m_Volume = 100;
    fighters[1].m_Fighter = 429;
    fighters[1].m_Box = 5;
    fighters[1].m_RWeapon = 98;
    fighters[1].m_State = "combat 29";
    fighters[1].m_Volume = 0;
    engine.AddCombat(kSceneScope, 1, 0, std::move(fighters), 8, 574);
    // Fight 1 consists of combat 1, registered just above. StepIntro() starts it and watches it by
    // these numbers, so they have to change together.
    CEventObjNode participant;
    participant.m_ID = 1;
    participant.m_Combat = 1;
    engine.AddFight(kSceneScope, 1, 0, {participant});

    EventDef dialog;
    dialog.m_Scope = kSceneScope;
    dialog.m_ID = kDialog;
    dialog.m_Area = 0;
    dialog.m_Camera = kNoneId;
    // The dialog stays closed during the opening walk. StepIntro() activates it when the walk ends
    // or is skipped.
    dialog.m_Active = false;
    TriggerDef talk;
    talk.m_Dist = 200;
    talk.m_Entity = kFriend;
    talk.m_Orient = 0;
    server.RegisterDialog(dialog, talk, kFriend, kNoneId, 130, 3);
    for (const CIntroTopic& topic : kIntroTopics) {
        SubDialDef def;
        def.m_ID = topic.id;
        def.m_Type = topic.type;
        def.m_Speaker = kFriend;
        for (size_t i = 0; i < topic.count; ++i)
            def.m_Entries.push_back({topic.entries[i].first, topic.entries[i].second, {}});
        std::unique_ptr<SubDial> made = MakeSubDial(services, def);
        // A topic the dialog does not take stays ours.
        if (made && server.AddSubDial(kSceneScope, kDialog, 0, made.get())) made.release();
    }

    engine.AddInventory(kHero, 0);
    engine.AddInventory(kHero, 1);
    services.SetPlayer(kHero);
    services.TrackEntity(kHero);
    engine.SendPlayerPulse(29);
    // Timer 0 times the steps of the walk, and timer 1 the pauses between the lines spoken
    // meanwhile. Both are added here before they are started below.
    m_pWorld->AddTimer(0);
    m_pWorld->AddTimer(1);

    m_Scene.fill(false);
    m_Scene[kWalk] = true;
    m_SceneStep = 0;
    m_LastFightKey = 0;
    m_NextLine = 1;
    m_PendingLine = kNoneId;
    m_pWorld->StartTimer(0);
    m_pWorld->StartTimer(1);
    m_bPanelLocked = true;
    m_bClick = false;
    return true;
}

// Sorts the arrivals by the step in progress. The first walk ends in step 3 or earlier and sets a
// flag for step 1 to read; the second ends in step 4 and moves the scene on by itself; the last
// sets the flag step 11 waits for.
bool CGame::OnIntroGoto() {
    if (m_SceneStep <= 3)
        m_Scene[kGotoEarly] = true;
    else if (m_SceneStep == 4)
        m_SceneStep = 5;
    else
        m_Scene[kGotoLate] = true;
    return true;
}

// Called before each walk is ordered, so that an early arrival is not missed. The callback is
// handed to the world and not deleted here.
void CGame::WatchIntroGoto() {
    m_pWorld->AddGotoWatch(new CIntroGoto(m_Token), kHero);
}

// Returns true once a side has been chosen and its closing line is over. The phases are tried in a
// fixed order: the walk, the aftermath of a fight, the farewell after the choice, and then free
// play. The first three return early, so one phase runs per frame.
bool CGame::StepIntro() {
    if (!m_pEngine || !m_pWorld) return false;
    CAEngine& engine = *m_pEngine;
    CWorldServices& services = m_pWorld->GetServices();
    CGameWorldLink& world = *m_pWorld;

    if (m_Scene[kWalk]) {
        m_bPanelLocked = true;
        // A click skips the walk from step 1 to step 12. The watch is removed first, so the
        // broken-off walk cannot report an arrival. The rest brings about what step 16 would have
        // done, with the hero placed in box 19, and the current line is cut off.
        if (m_bClick && m_SceneStep >= 1 && m_SceneStep <= 12) {
            world.RemoveGotoWatch(0, kHero);
            services.SendEvent(29, kFriend);
            world.SetSceneFlag(kHero, true);
            world.SetSceneFlag(kFriend, true);
            services.Lock(kHero, false);
            m_Scene[kWalk] = false;
            SetEventActive(kDialog, true);
            m_bPanelLocked = false;
            if (LineRunning()) PostLine(kNoneId);
            world.StopWalk(kHero);
            services.MoveToBox(kHero, 19, true);
            services.SetState(kHero, "pause");
            services.ForceCamera(4, -1, true);
            services.UnlockCamera();
            return false;
        }
        if (!LineRunning()) {
            if (m_PendingLine != kNoneId) {
                world.StartTimer(1);
                m_PendingLine = kNoneId;
            } else if (m_NextLine != kNoneId && world.GetTimerValue(1) > 1200) {
                world.StopTimer(1);
                PostLine(m_NextLine);
                m_PendingLine = m_NextLine;
                m_NextLine = m_NextLine >= 5 ? kNoneId : m_NextLine + 1;
            }
        }
        // Step 4 has no case because OnIntroGoto() moves it to 5. Steps 12 and 13 are not used;
        // step 11 goes straight to 14.
        switch (m_SceneStep) {
        case 0:
            if (world.GetTimerValue(0) > 2500) {
                world.StopTimer(0);
                services.Lock(-1, true);
                world.SetSceneFlag(kHero, false);
                world.SetSceneFlag(kFriend, false);
                WatchIntroGoto();
                world.GotoBox(kHero, 13, false, true);
                m_SceneStep = 1;
            }
            break;
        case 1:
            // Arrival alone is not enough: the next animation is sent when the character is also
            // back in standby.
            if (m_Scene[kGotoEarly] && services.IsStandby(-1)) {
                services.SendEvent(22, -1);
                world.StartTimer(0);
                m_SceneStep = 2;
            }
            break;
        case 2:
            if (world.GetTimerValue(0) > 9500) {
                world.StopTimer(0);
                m_SceneStep = 3;
            }
            break;
        case 3:
            if (services.IsStandby(-1)) {
                WatchIntroGoto();
                world.GotoBox(kHero, 15, false, true);
                m_SceneStep = 4;
            }
            break;
        case 5:
            world.StartTimer(0);
            m_SceneStep = 6;
            break;
        case 6:
            if (world.GetTimerValue(0) > 1500 && services.IsStandby(-1)) {
                // The stop and start together set the timer back, so that step 7 measures its 700
                // from here.
                world.StopTimer(0);
                world.StartTimer(0);
                services.SendEvent(19, -1);
                m_SceneStep = 7;
            }
            break;
        case 7:
            if (world.GetTimerValue(0) > 700) {
                world.StopTimer(0);
                engine.OpenDoor(2, 1, 0, false);
                m_SceneStep = 8;
            }
            break;
        case 8:
            // The door opens over several frames, and the hero must not set off before the world
            // reports it open.
            if (world.IsDoorOpen(1)) {
                services.SendEvent(1, -1);
                m_SceneStep = 9;
                world.StartTimer(0);
            }
            break;
        case 9:
            // The event is sent again in each frame until the timer reaches 2000. Then the walk to
            // the friend starts as soon as standby returns.
            if (world.GetTimerValue(0) < 2000) {
                services.SendEvent(1, -1);
            } else if (services.IsStandby(-1)) {
                world.StopTimer(0);
                WatchIntroGoto();
                world.GotoObj(kHero, kFriend, false, true);
                world.StartTimer(0);
                m_SceneStep = 10;
            }
            break;
        case 10:
            if (world.GetTimerValue(0) > 3000) {
                world.StopTimer(0);
                m_SceneStep = 11;
            }
            break;
        case 11:
            // Walk and talk run side by side and may finish in either order, so the step waits for
            // both.
            if (m_Scene[kGotoLate] && m_PendingLine == kNoneId && m_NextLine == kNoneId) {
                services.SendEvent(29, kFriend);
                m_SceneStep = 14;
            }
            break;
        case 14:
            if (services.IsStandby(kFriend)) {
                world.OrientToObj(kFriend, kHero);
                m_SceneStep = 15;
            }
            break;
        case 15:
            // The line waits until the friend has finished turning towards the hero.
            if (!services.IsTurning(kFriend)) {
                PostLine(6);
                m_SceneStep = 16;
            }
            break;
        case 16:
            if (!LineRunning()) {
                world.SetSceneFlag(kHero, true);
                world.SetSceneFlag(kFriend, true);
                services.Lock(-1, false);
                m_Scene[kWalk] = false;
                SetEventActive(kDialog, true);
                m_bPanelLocked = false;
            }
            break;
        default:
            break;
        }
        return false;
    }

    // Free play rests while combat 1 runs. Afterwards the fight event is opened again, so the
    // player can repeat the fight; m_LastFightKey prevents the old count from starting it at once.
    if (m_Scene[kAfterFight]) {
        if (engine.IsCombatRunning(1)) return false;
        SetEventActive(kFightEvent, true);
        m_Scene[kAfterFight] = false;
        PostLine(34);
        return false;
    }

    if (m_Scene[kChoseChristian] || m_Scene[kChoseCeltic]) {
        if (m_Scene[kEndTimer] && world.GetTimerValue(0) > 1500) {
            world.StopTimer(0);
            // The side is set before the true return, since EndIntro() builds the interpreter from
            // it. Giving item 145 leads to 1 and giving 144 to 0.
            m_Side = m_Scene[kChoseChristian] ? 1 : 0;
            engine.CloseChapter();
            return true;
        }
        if (m_Scene[kCameraMoved]) {
            if (!LineRunning() && !m_Scene[kEndTimer]) {
                world.StartTimer(0);
                m_Scene[kEndTimer] = true;
            }
            return false;
        }
        if (world.GetTimerValue(0) > 2000) {
            world.LockCamera();
            PostLine(25);
            services.TrackEntity(m_Scene[kChoseChristian] ? 573 : 572);
            world.RetargetCamera(true);
            m_Scene[kCameraMoved] = true;
            world.StopTimer(0);
            m_bPanelLocked = true;
            ShowPointer(false);
            if (m_pHud) m_pHud->HideWithPanel(0);
        }
        return false;
    }

    SrvEvt& server = Server();
    unsigned value = 0;
    // Asks the server whether the dialog reached a given topic and latches the answer, so the
    // block behind it runs a single time.
    auto test = [&](size_t flag, int code, unsigned topic) {
        if (m_Scene[flag] || !server.TestDialogOf(kDialog, 0, code, topic, value)) return false;
        m_Scene[flag] = true;
        return true;
    };
    // An event counts as completed when it has happened at least once and its comment is no longer
    // pending, so the swap does not cut into the comment.
    auto completed = [&](size_t flag, unsigned id) {
        if (m_Scene[flag]) return false;
        Event* event = server.FindEvent(id);
        if (!event || event->m_Count == 0 || event->m_CommentPending) return false;
        m_Scene[flag] = true;
        return true;
    };
    // After the stand topic the two items can be picked up, and 17 and 18 replace the earlier
    // events at 572 and 573.
    if (test(kTestStand, 1, 1)) {
        for (unsigned id : {1u, 2u, 17u, 18u}) SetEventActive(id, true);
        for (unsigned id : {5u, 6u, 15u, 16u}) SetEventActive(id, false);
    }
    if (test(kTestGive145, 5, 145)) {
        m_Scene[kChoseChristian] = true;
        SetEventActive(kDialog, false);
        world.StartTimer(0);
    }
    if (test(kTestGive144, 5, 144)) {
        m_Scene[kChoseCeltic] = true;
        SetEventActive(kDialog, false);
        world.StartTimer(0);
    }
    // Once clue 88 has been talked about, every event on entity 572 is closed and 19 takes over
    // their trigger. Clue 87 does the same for 573 with 20.
    if (test(kTestClue88, 4, 88)) {
        for (unsigned id : {5u, 15u, 17u}) SetEventActive(id, false);
        SetEventActive(19, true);
    }
    if (test(kTestClue87, 4, 87)) {
        for (unsigned id : {6u, 16u, 18u}) SetEventActive(id, false);
        SetEventActive(20, true);
    }
    // Event 5 brings clue 88. Event 6, which would bring clue 87, is then replaced by 16 at the
    // same spot, which carries no item. The next block is the mirror image.
    if (completed(kTestEvent5, 5)) {
        SetEventActive(6, false);
        SetEventActive(16, true);
    }
    if (completed(kTestEvent6, 6)) {
        SetEventActive(5, false);
        SetEventActive(15, true);
    }
    // The first look at 429 gives way to the action on the same entity, which is what starts the
    // fight.
    if (completed(kTestEvent7, 7)) {
        SetEventActive(7, false);
        SetEventActive(kFightEvent, true);
    }
    if (Event* fight = server.FindEvent(kFightEvent)) {
        // The count is compared with the last one handled: 1 starts a fight and is stored, the
        // reopened event still shows 1 and does nothing, and 2 starts the next. The count is
        // stored even while a line is running, so an attempt made then is dropped and not delayed.
        if (fight->m_Count > 0 && fight->m_Count != m_LastFightKey && !fight->m_CommentPending) {
            m_LastFightKey = fight->m_Count;
            if (!LineRunning()) {
                SetEventActive(kFightEvent, false);
                engine.StartFight(1, 1, false);
                m_Scene[kAfterFight] = true;
            }
        }
    }
    return false;
}

// Common ground of the epilogue and the game-over scene; engine and world must exist. Timer 0 is
// added but not started, and EndScene() deletes it.
void CGame::AddSceneCharacters() {
    CAEngine& engine = *m_pEngine;
    engine.AddPerso(kSceneScope, kHero, 1, 0, kNoneId, kNoneId, true, true, true);
    engine.AddPerso(kSceneScope, kFriend, 2, 0, kNoneId, kNoneId, true, true, true);
    CWorldServices& services = m_pWorld->GetServices();
    services.SetPlayer(kHero);
    services.TrackEntity(kHero);
    services.Lock(-1, true);
    engine.SendPlayerPulse(29);
    engine.SendPulse(29, kFriend);
    m_pWorld->AddTimer(0);
}

// The side goes into OpenQuest() and later into the number of lines. Timer 0 starts here, so the
// first line comes after the same short pause as the others.
bool CGame::StartEpilogue() {
    if (!m_pEngine || !m_pWorld) return false;
    m_pEngine->OpenQuest(kIntroQuest, m_Side == 1, false);
    m_pEngine->EnterArea(0);
    m_pEngine->OpenChapter(4);
    AddSceneCharacters();
    m_SceneStep = 0;
    ShowPointer(false);
    if (m_pHud) m_pHud->HideWithPanel(0);
    m_State = kEpilogue;
    m_bPanelLocked = true;
    m_bClick = false;
    m_pWorld->StartTimer(0);
    return true;
}

// Speaks the lines in turn with a pause between them; a click ends the scene at once. Step 100 is
// not a line but the final hold, which lasts until the timer passes 2000.
bool CGame::StepEpilogue() {
    if (m_bClick) return true;
    m_bPanelLocked = true;
    CGameWorldLink& world = *m_pWorld;
    if (m_SceneStep == 100) {
        if (world.GetTimerValue(0) > 2000) {
            world.StopTimer(0);
            return true;
        }
        return false;
    }
    if (!LineRunning()) {
        // The timer is started once per pause. Starting it in each silent frame would keep it from
        // ever reaching 499.
        if (!world.IsTimerActive(0)) world.StartTimer(0);
        if (world.GetTimerValue(0) > 499) {
            world.StopTimer(0);
            if (m_SceneStep + (m_Side == 1 ? 0 : 2) == 13) {
                world.StartTimer(0);
                m_SceneStep = 100;
            } else {
                m_pEngine->SendPulse(13, static_cast<int>(kFriend + (m_SceneStep & 1)));
                ++m_SceneStep;
                PostLine(m_SceneStep);
            }
        }
    }
    return false;
}

// Runs when the screen is black after a defeat. Setting m_DrawMode back to the world makes the
// scene visible, and the new sub-state lets StepInterpreter() advance it.
bool CGame::StartGameOver() {
    if (!m_pEngine || !m_pWorld) return false;
    m_pEngine->OpenQuest(10, false, false);
    m_pEngine->EnterArea(0);
    m_pEngine->OpenChapter(98);
    AddSceneCharacters();
    m_SceneStep = 0;
    m_bGameOverWaiting = false;
    m_bLastPair = false;
    m_SubState = kGameOverScene;
    m_DrawMode = kDrawWorld;
    ShowPointer(false);
    if (m_pHud) m_pHud->HideWithPanel(0);
    m_bPanelLocked = true;
    m_bClick = false;
    return true;
}

// Each line takes two steps, one to post it and one to wait for its end, and the speakers
// alternate, so four steps make a pair. Steps 0 and 1 use entry 0 of the row, steps 2 and 3 entry
// 1. A click ends the scene early.
bool CGame::StepGameOver() {
    if (m_bClick) return true;
    m_bPanelLocked = true;
    // A code the rows do not cover ends the scene at once.
    if (m_GameOverRow > 6) return true;
    CGameWorldLink& world = *m_pWorld;
    CWorldServices& services = world.GetServices();
    // The pause after a line lasts until 1000. After the last pair the timer is left running to
    // 2000, which gives the final line a longer hold.
    if (m_bGameOverWaiting) {
        const int elapsed = world.GetTimerValue(0);
        if (elapsed < 1000) return false;
        if (m_bLastPair) {
            if (elapsed < 2000) return false;
            world.StopTimer(0);
            return true;
        }
        world.StopTimer(0);
        m_bGameOverWaiting = false;
    }
    const uint32_t* row = kGameOverRows[m_GameOverRow];
    const uint32_t entry = m_SceneStep / 2;
    switch (m_SceneStep % 4) {
    case 0:
        services.SendEvent(13, -1);
        PostLine(entry < 8 ? row[entry] : 0);
        ++m_SceneStep;
        break;
    case 1:
        if (!LineRunning()) {
            world.StartTimer(0);
            m_bGameOverWaiting = true;
            ++m_SceneStep;
        }
        break;
    case 2:
        services.SendEvent(13, kFriend);
        PostLine(entry < 8 ? row[entry] : 0);
        ++m_SceneStep;
        break;
    default:
        if (!LineRunning()) {
            world.StartTimer(0);
            m_bGameOverWaiting = true;
            ++m_SceneStep;
            // The step has just been raised, so half of it is the number of lines spoken. With a
            // row of 4 this matches at step 8, after two pairs.
            if (m_SceneStep / 2 == kGameOverCounts[m_GameOverRow]) m_bLastPair = true;
        }
        break;
    }
    return false;
}

// Leaves through a fade to black. Run() sees the ending state, waits for the fade and then reports
// the end of the game.
void CGame::EndScene() {
    if (m_pWorld) m_pWorld->DeleteTimer(0);
    m_State = kEnding;
    m_SubState = kEndingFade;
    StartColourFade(0, 0, 0);
}
