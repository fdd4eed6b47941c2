/*
 * Checks at compile time that the game's link interfaces can be deleted through their base or
 * cannot be instantiated, and at run time that the factory table starts empty.
 */
#include "shell/game_links.h"

#include <gtest/gtest.h>

#include <type_traits>

// The game process owns what the factories make and deletes it through these interfaces.
static_assert(std::has_virtual_destructor_v<CGameScreenLink>);
static_assert(std::has_virtual_destructor_v<CGameMenuLink>);
static_assert(std::has_virtual_destructor_v<CHomeScreenLink>);
static_assert(std::has_virtual_destructor_v<CGameAreaListener>);
static_assert(std::has_virtual_destructor_v<CGameWorldLink>);
static_assert(std::is_abstract_v<CHeadUpDisplayLink> && std::is_abstract_v<CDocBaseLink> &&
              std::is_abstract_v<CGameBaseLink> && std::is_abstract_v<CGameWorldLink>);

TEST(GameLinksTest, NothingIsInstalledUntilTheProgramFillsTheFactories) {
    // A factory left filled by an earlier test in the same process would fail this one.
    const CGameLinks& links = GetGameLinks();
    EXPECT_EQ(links.CreateWorld, nullptr);
    EXPECT_EQ(links.CreateHeadUpDisplay, nullptr);
    EXPECT_EQ(links.CreateHomeScreen, nullptr);
    EXPECT_EQ(links.CreateScriptHost, nullptr);
}
