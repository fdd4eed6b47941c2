#include "game_links_install.h"

#include "frontend/hud_links.h"
#include "frontend/startup_links.h"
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
    // The home-screen controller, the in-game menu and the saves' pictures.
    InstallStartupLinks();
    GetShellServices().SetWidgetResolution = &SetWidgetResolution;
    InstallGameServices();
}
