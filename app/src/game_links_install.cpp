#include "game_links_install.h"

#include "adventure/engine.h"
#include "frontend/base_doc.h"
#include "frontend/base_jeu.h"
#include "frontend/hud.h"
#include "frontend/menu_screen.h"
#include "frontend/startup_controller.h"
#include "script/game_host.h"
#include "shell/game_links.h"
#include "shell/home_screen.h"
#include "shell/shell_services.h"
#include "widgets/toolkit.h"

// The game process's neighbours as the program has them: the home-screen controller, the in-game
// menu, the head-up display and the two databases of the front end, the script host of the
// externals. The world is not part of the program yet, so no game can begin.
void InstallGameLinks() {
    CGameLinks& links = GetGameLinks();
    links.CreateScriptHost = [](CAEngine& engine,
                                CGameWorldLink& world) -> std::unique_ptr<CScriptHost> {
        CGameLinks& installed = GetGameLinks();
        CAudioServices* audio = installed.GetAudioServices ? installed.GetAudioServices() : nullptr;
        return std::make_unique<CGameScriptHost>(engine, world.GetServices(), audio);
    };
    links.CreateHeadUpDisplay = [](const char* templateName, CAEngine& engine,
                                   bool christian) -> std::unique_ptr<CHeadUpDisplayLink> {
        return std::make_unique<CIntJeu>(templateName, &engine, christian);
    };
    links.CreateDocBase = [](const char* folder, bool christian, const char* fontName, int fontSize,
                             bool transitions, bool allOpen) -> std::unique_ptr<CDocBaseLink> {
        return std::make_unique<CIntBaseDoc>(folder, christian ? 1 : 0, fontName, fontSize,
                                             transitions, allOpen);
    };
    links.CreateGameBase = [](const char* folder, bool christian, const char* fontName,
                              int fontSize, bool transitions,
                              bool allOpen) -> std::unique_ptr<CGameBaseLink> {
        return std::make_unique<CIntBaseJeu>(folder, christian ? 1 : 0, fontName, fontSize,
                                             transitions, allOpen);
    };
    links.CreateGameMenu = [](int profile, bool christian) -> std::unique_ptr<CGameMenuLink> {
        return std::make_unique<CMenuJeu>(profile, christian ? 1 : 0);
    };
    links.CreateHomeScreen = [](const CHomeScreenSetup& setup) -> std::unique_ptr<CHomeScreenLink> {
        return std::make_unique<CAccueil>(setup);
    };
    GetShellServices().SetWidgetResolution = &SetWidgetResolution;
    InstallGameServices();
}
