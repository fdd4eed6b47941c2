#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The demo's story scripts, the same for both sides. The game header names one quest, quest 5,
// where a new game starts after the intro; quest 5's header has one chapter and starts in the
// demo quest's landscape 10 (the ford). Chapter 1:
//   - INIT brings in the hero (425) on entry box 1 with an object and a clue inventory, gives
//     the player control of him and the lantern (object 0), and places the ford's sage (424)
//     on box 2 and the wooden cross (object 145) on box 3; it locks door 1 of the hall (ZI 20),
//     a door link the world takes when the hero enters the hall;
//   - EVENTS: looking at the standing stones (EXPLORE 100, game trigger 5), picking up the cross
//     (PICK 101, which gives object 145), the sage's conversation (DIALOG 200: STAND,
//     SUJET, FIN, a GIVE topic for the cross and a RETOUR topic) over the chapter's lines 1 to 8,
//     41 and 42, the SUJET topic unlocking game-base entry 2 with its situation, and the
//     lantern used before the hall's door (USE 102, game trigger 2 of the hall), and a save
//     point on the hall's floor (SAVE 103, game trigger 3, off until the door opens);
//   - LOOP: the stones are answered by the narration line 6; once the cross has been given,
//     the sage's key (object 1) goes to the player and game-base entry 1 is unlocked (the
//     quest fiche's first block); the lantern used unlocks the door, opens it at once, opens the
//     save point and runs CTR 1;
//   - CTR 1: the hero walks back over the save point to the hall's entry box (SYNCGOTO), turns
//     to the marker 572 on box 21 (SYNCORIENT), the narration line 6 is said (SYNCCOMM) and a
//     second passes (SYNCTIME); $WALKED counts the waits passed (1, 2, then 3).
// (file name, text) pairs; the names are those the interpreter looks for.
std::vector<std::pair<std::string, std::string>> BuildDemoScripts();

// The scripts' ids, for tests.
inline constexpr unsigned kDemoQuest = 5;
inline constexpr unsigned kDemoLookEvent = 100;
inline constexpr unsigned kDemoPickEvent = 101;
inline constexpr unsigned kDemoTalkEvent = 200;
inline constexpr unsigned kDemoUseDoorEvent = 102;
inline constexpr unsigned kDemoSavePointEvent = 103;
inline constexpr unsigned kDemoWalkCtr = 1;
inline constexpr unsigned kDemoKeyItem = 1;
inline constexpr unsigned kDemoGameBaseEntry = 1;

// Writes them into "<root>/Scenario/" with the chapter's lines: the dialog-lines files
// "Q05C01_c.din" and "Q05C01_p.din" (each line voiced by the test voice "foul7183") and the
// subtitles "Q05C01_c.cat" and "Q05C01_p.cat" in the english and french locale folders. False
// when a file cannot be written.
bool WriteDemoScripts(const std::filesystem::path& root);
