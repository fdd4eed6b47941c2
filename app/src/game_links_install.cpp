#include "game_links_install.h"

#include "frontend/hud_links.h"
#include "frontend/menu_screen.h"
#include "frontend/save_thumbnail.h"
#include "frontend/startup_controller.h"
#include "script_game/game_host.h"
#include "shell/game_links.h"
#include "shell/home_screen.h"
#include "shell/shell_services.h"
#include "widgets/toolkit.h"
#include "world/world_game_link.h"

#include <memory>

// The game process's neighbours as the program has them: the world, the home-screen controller,
// the in-game menu, the head-up display and the two databases of the front end, the script host
// of the externals.
void InstallGameLinks() {
    InstallPlayLinks();
    CGameLinks& links = GetGameLinks();
    links.CreateWorld = &CreateGameWorld;
    links.CreateScriptHost = [](CAEngine& engine,
                                CGameWorldLink& world) -> std::unique_ptr<CScriptHost> {
        CGameLinks& installed = GetGameLinks();
        CAudioServices* audio = installed.GetAudioServices ? installed.GetAudioServices() : nullptr;
        return std::make_unique<CGameScriptHost>(engine, world.GetServices(), audio);
    };
    links.CreateGameMenu = [](int profile, bool christian) -> std::unique_ptr<CGameMenuLink> {
        return std::make_unique<CMenuJeu>(profile, christian ? 1 : 0);
    };
    links.CreateHomeScreen = [](const CHomeScreenSetup& setup) -> std::unique_ptr<CHomeScreenLink> {
        return std::make_unique<CAccueil>(setup);
    };
    // The load and save screens show each save's picture through it.
    InstallSaveThumbnailLoader();
    GetShellServices().SetWidgetResolution = &SetWidgetResolution;
    InstallGameServices();
}
