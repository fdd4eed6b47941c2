/*
 * Plugs the start-up controller, the in-game menu and the thumbnail loader into hooks, so the game
 * can create them through link interfaces; this must run before those links are used.
 */
#include "frontend/startup_links.h"

#include "frontend/menu_screen.h"
#include "frontend/save_thumbnail.h"
#include "frontend/startup_controller.h"
#include "shell/game_links.h"

#include <memory>

void InstallStartupLinks() {
    CGameLinks& links = GetGameLinks();
    links.CreateHomeScreen = [](const CHomeScreenSetup& setup) -> std::unique_ptr<CHomeScreenLink> {
        return std::make_unique<CAccueil>(setup);
    };
    links.CreateGameMenu = [](int profile, bool christian) -> std::unique_ptr<CGameMenuLink> {
        return std::make_unique<CMenuJeu>(profile, static_cast<unsigned char>(christian ? 1 : 0));
    };
    InstallSaveThumbnailLoader();
}
