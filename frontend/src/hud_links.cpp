/*
 * Fills the shared game links with factories for the head-up display, the document base and the
 * game base, so callers can create them through the link interfaces alone. InstallPlayLinks must
 * run before a caller uses one of these links. Each factory returns a unique_ptr, which makes the
 * caller the owner.
 */
#include "frontend/hud_links.h"

#include "frontend/base_doc.h"
#include "frontend/base_jeu.h"
#include "frontend/hud.h"
#include "shell/game_links.h"

#include <memory>

void InstallPlayLinks() {
    CGameLinks& links = GetGameLinks();
    links.CreateHeadUpDisplay = [](const char* templateName, CAEngine& engine,
                                   bool christian) -> std::unique_ptr<CHeadUpDisplayLink> {
        // The display receives the engine's address and does not own it, so the engine must
        // outlive the display.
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
}
