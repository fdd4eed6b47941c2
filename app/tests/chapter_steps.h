#pragma once

// Steps of a play in the demo quest's chapter, shared by the plays that go there.
#include "game_player.h"

#include "frontend/info_bar.h"

#include <functional>
#include <string>
#include <vector>

namespace game_play {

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

} // namespace game_play
