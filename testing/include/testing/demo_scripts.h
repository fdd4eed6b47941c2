#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The demo's story scripts, the same for both sides: the game header and quest 1's header (one
// chapter, starting in the demo decor's landscape 10), and chapter 1, whose INIT loads the demo
// character (the entity base's guard, 100) on position box 5, gives it control and an object
// inventory and puts the lantern (object 1) in it; whose EVENTS declare one EXPLORE event (100,
// near the crate 200) and one conversation with the crate standing in for the ford keeper (200:
// STAND, SUJET and FIN topics over the demo dialog lines 1 to 5); and whose LOOP answers the
// event with the narration line 6.
// (file name, text) pairs; the names are those the interpreter looks for.
std::vector<std::pair<std::string, std::string>> BuildDemoScripts();

// Writes them into "<root>/Scenario/"; false when a file cannot be written.
bool WriteDemoScripts(const std::filesystem::path& root);
