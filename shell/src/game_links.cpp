/*
 * Holds the one shared CGameLinks table, built on first use.
 */
#include "shell/game_links.h"

CGameLinks& GetGameLinks() {
    static CGameLinks links;
    return links;
}
