#pragma once

#include "shell/game_links.h"

#include <filesystem>

// The game process's part of the demo installation, written over what the rest of the demo
// wrote: the pause and disc texts of each language's "tales.cat", the three icon catalogs, the
// icons file and pictures of the intro's and the demo's items for both sides, and the lines of the
// intro (quest 20, chapter 3). False when a file cannot be written.
bool WriteDemoGameTexts(const std::filesystem::path& root);

// The icon pictures of those items, named as the head-up display asks for them ("iic" + the
// kind + the icon number in three digits, then "n" for the normal picture or "g" for the greyed
// one), in "<root>/Interface/800X600/" and "<root>/Interface/640X480/"; WriteDemoGameTexts writes
// them too.
bool WriteDemoItemIcons(const std::filesystem::path& root);

// The world's folders and automaton table as the demo installation's settings name them, for a
// test that opens the demo's world through the game process's link.
CGameWorldSetup DemoWorldSetup();
