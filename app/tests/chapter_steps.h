#pragma once

// Steps of a play in the demo quest's chapter, shared by the plays that go there.
#include "game_player.h"

#include "frontend/base_jeu.h"
#include "frontend/info_bar.h"
#include "script/interp.h"
#include "testing/demo_quest.h"

#include <functional>
#include <string>
#include <vector>

namespace game_play {

// The chapter's people, things and events (the demo's quest 5 script).
constexpr int kCross = kDemoCross;
constexpr int kCrossInTheGrass = kDemoCrossInTheGrass;
constexpr int kSage = kDemoSage;
constexpr int kKey = 1;
constexpr unsigned kStonesSubject = 87;
constexpr unsigned kLookEvent = 100;
constexpr unsigned kPickEvent = 101;
constexpr unsigned kTalkEvent = 200;
// The standing stones' box, in the middle of the trigger zone where the hero looks at them.
constexpr CDemoSpot kStones = kDemoFordSpots[3];
// The hero's things, by kind.
constexpr unsigned kObjects = 0;
constexpr unsigned kClues = 1;

// The chapter is in play once the side's interpreter runs quest 5 and the iris of its start has
// opened over the ford.
inline bool InTheChapter() {
    CGame* game = Game();
    return game && game->GetState() == CGame::kPlay && game->GetInterp() && game->GetHud() &&
           game->GetEngine()->GetQuest() == 5 && !game->m_bEngineHold && World()->HasCamera();
}

inline std::vector<int> Inventory(unsigned kind) {
    CAEngine& engine = *Game()->GetEngine();
    std::vector<int> items;
    // The item at position j (from 0) is asked for with j - 1.
    for (int j = 0; j < engine.GetInventoryCount(CGame::kHero, kind); ++j)
        items.push_back(engine.GetInventoryItem(CGame::kHero, kind, j - 1));
    return items;
}

// The item bar's rows now shown, by kind.
inline std::vector<int> ItemBarRows() {
    std::vector<int> kinds;
    if (auto* bar = dynamic_cast<CInfoBar*>(FindProcess("InfoBar")))
        for (CNamedObject* node : bar->GetEntries())
            kinds.push_back(static_cast<CInfoBar::CEntry*>(node)->m_Kind);
    return kinds;
}

// Once ready, a right click slides the panel up, unless it is up already.
inline void RaisePanel(CPlayer& player, const std::string& name, std::function<bool()> ready) {
    player.Add(name, std::move(ready), [&player] {
        if (Game()->GetHud()->IsInfoPanelOpen()) return;
        player.ClickAt(400, 300, 1);
        player.Wait(20);
    });
}

inline bool PanelUp() {
    CHeadUpDisplayLink& hud = *Game()->GetHud();
    return hud.IsInfoPanelOpen() && !hud.IsInfoPanelSliding();
}

// The in-game menu opened as a player does in play: the panel up, its menu button clicked.
inline void OpenTheMenu(CPlayer& player, const std::string& purpose) {
    RaisePanel(player, "the panel for " + purpose,
               [] { return InTheChapter() && World()->IsStandby(-1) && ItemBarRows().empty(); });
    player.Add("the panel's menu button for " + purpose, PanelUp,
               [&player] { player.ClickNamedWidget("IDBOUTONMENU"); });
}

// A save from the in-game menu into the save screen's first free slot, on the small screen: over
// once the slot's file `save` is written and the game runs again.
inline void SaveFromTheMenu(CPlayer& player, const std::string& purpose, const fs::path& save) {
    OpenTheMenu(player, purpose);
    player.Add(
        "the in-game menu for " + purpose, [] { return ScreenIs("MJe26"); },
        [&player] { player.ClickWidget(100103); });
    player.Add(
        "the save screen for " + purpose, [] { return ScreenIs("Sav26"); },
        [&player] { player.ClickWidget(100102); });
    player.Add(
        "the game saved for " + purpose,
        [save] {
            return !ModalScreen() && InTheChapter() && !Game()->m_bSaveRequest && fs::exists(save);
        },
        [] {});
}

// The automaton state of an entity of the world, or "" when it is not there.
inline std::string StateOf(int id) {
    CString state;
    return Objects() && Objects()->GetStateName(id, state) ? std::string(state.c_str()) : "";
}

// A variable of the chapter's script, by name; 99 when the script has none of that name.
inline uint32_t ChapterVariable(const char* name) {
    CInterp& interp = *Game()->GetInterp();
    const int number = interp.FindVariable(2, name);
    return number < 0 ? 99u : interp.GetVar(static_cast<uint32_t>(number));
}

// Where a character stands and the way he looks, on the ground: the characters look along their
// -Z. All 0 without the character.
struct CPlace {
    float x = 0, z = 0, fx = 0, fz = 0;
};

inline CPlace PlaceOf(int entity) {
    ObjMan* objects = Objects();
    CEntite* found = objects ? objects->FindEntity(entity) : nullptr;
    if (!found) return {};
    const CVector3 at = Where(*found);
    const CVector3 forward =
        found->m_pPositionFrame->GetOrientation(RootFrame()).Rotate(CVector3(0.0f, 0.0f, -1.0f));
    return {at.x, at.z, forward.x, forward.z};
}

// The sage's conversation's state; all bits set without the conversation.
inline unsigned DialogStatus() {
    const Event* dialog = FindGameEvent(kTalkEvent);
    return dialog ? dialog->m_Status : ~0u;
}

// What a save holds of the game, read from the running game: where it is, the hero, his things,
// the chapter's events, the conversation's topics and script variables, and whether the
// journal holds the entry of block `journalBlock`.
struct CGameState {
    unsigned quest = 0, chapter = 0, area = 0;
    int side = -1, player = 0;
    CPlace hero;
    std::vector<int> objects, clues;
    std::vector<std::pair<bool, unsigned>> events;
    // The conversation's topics played (greeting, stones, cross) and how often.
    std::vector<std::pair<bool, unsigned>> topics;
    std::vector<uint32_t> variables;
    bool journalEntry = false;

    static CGameState Read(int journalBlock) {
        CGameState state;
        CGame& game = *Game();
        CAEngine& engine = *game.GetEngine();
        state.quest = engine.GetQuest();
        state.chapter = engine.GetChapter();
        state.area = engine.GetArea();
        state.side = game.GetSide();
        state.player = World()->GetPlayerID();
        state.hero = PlaceOf(CGame::kHero);
        state.objects = Inventory(kObjects);
        state.clues = Inventory(kClues);
        for (unsigned id : {kLookEvent, kPickEvent, kTalkEvent}) {
            const Event* event = FindGameEvent(id);
            state.events.emplace_back(event && event->IsActive(), event ? event->m_Count : 0);
        }
        auto* server = dynamic_cast<SrvEvt*>(&engine.GetServer());
        // The dialog's tests of its STAND, SUJET and GIVE topics.
        for (const auto& [test, topic] : {std::pair{1u, 1u}, std::pair{4u, kStonesSubject},
                                          std::pair{5u, static_cast<unsigned>(kCross)}}) {
            unsigned count = 0;
            const bool once =
                server && server->TestDialog(kTalkEvent, static_cast<int>(test), topic, count);
            state.topics.emplace_back(once, count);
        }
        for (uint32_t n = 0; n < 2; ++n) state.variables.push_back(game.GetInterp()->GetVar(n));
        auto* journal = dynamic_cast<CIntBaseJeu*>(game.GetGameBase());
        state.journalEntry = journal && journal->GetBlocTexteBJInfo(journalBlock) != nullptr;
        return state;
    }
};

inline void ExpectSameState(const CGameState& expected, const CGameState& found, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(found.quest, expected.quest);
    EXPECT_EQ(found.chapter, expected.chapter);
    EXPECT_EQ(found.area, expected.area);
    EXPECT_EQ(found.side, expected.side);
    EXPECT_EQ(found.player, expected.player);
    // A save keeps the position and the orientation's quaternion in thousandths.
    EXPECT_NEAR(found.hero.x, expected.hero.x, 2e-3);
    EXPECT_NEAR(found.hero.z, expected.hero.z, 2e-3);
    EXPECT_NEAR(found.hero.fx, expected.hero.fx, 5e-3);
    EXPECT_NEAR(found.hero.fz, expected.hero.fz, 5e-3);
    EXPECT_EQ(found.objects, expected.objects);
    EXPECT_EQ(found.clues, expected.clues);
    EXPECT_EQ(found.events, expected.events);
    EXPECT_EQ(found.topics, expected.topics);
    EXPECT_EQ(found.variables, expected.variables);
    EXPECT_EQ(found.journalEntry, expected.journalEntry);
}

// Steps whose wait is the player's own doing (walking, following the lines) queue their input
// from the test of readiness, which runs once a frame while no input is queued.

// The lines of a topic go on at the confirm key until the conversation waits for the player
// again.
inline std::function<bool()> Talked(CPlayer& player) {
    return [&player] {
        if (DialogStatus() == kDialogOpen) return true;
        player.Key(kEnterKey);
        player.Wait(8);
        return false;
    };
}

// The sage reached: he turns to the hero who comes to him, the action key greets him, and his
// greeting (the STAND topic) begins; `atGreeting` runs then.
inline void GreetTheSage(
    CPlayer& player, CSteering& steering, std::function<void()> atGreeting = [] {}) {
    player.Add(
        "before the sage", [&steering] { return steering.TowardEntity(kSage, 1.6f); }, [] {});
    player.Add(
        "the conversation open",
        [] { return DialogStatus() == kDialogOpen && Game()->m_bDialogueMode; },
        [&player] { player.Key(kSpaceKey); });
    player.Add(
        "the greeting", [] { return DialogStatus() == kTopicRunning; }, std::move(atGreeting));
}

// Offers an item of the hero to the character he talks to: the item's page of the panel chosen
// by its tab, the item clicked; its topic begins.
inline void Offer(CPlayer& player, const std::string& what, const char* tab, int item) {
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

} // namespace game_play
