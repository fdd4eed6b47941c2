#pragma once

#include <cstdint>
#include <string>

// The demo's entity base, written under a data root in "<root>/Entities/" (the settings' "Objets"
// folder): "Entite.cfg" with its folders, the automaton event table "Events.txt", the
// families, types and objects below with their models, textures, animations and automata, and
// the program of the active-layer flag, the flag's sounds, and the effect links.
//
// Characters (ObjMan::LoadPerso by object id) share one body, a skeleton with one mesh skinned to
// it, coloured by type (the hero's "TypeHumain" blue, the keeper's "TypeSage" red, the guard's
// "TypeGarde" leather), with a face and a lighter chest on its front, and the automaton "humain":
// "pause" (idle), two walk steps "marche droite - marche gauche" and "marche gauche - marche
// droite" on the walk event, two run steps "course droite - course gauche" and "course gauche -
// course droite" (twice the walk's speed) on the run event, a walk and a run changing into each
// other at the end of a step, "tourne gauche" / "tourne droite" on the two turning events, the pick
// at height h, "pause - pick h" then "pick h - pause", on the pick events, the give, "pause - give
// h" then "give h - pause", on the give events, and, each back to "pause", "parle" and "parle fort"
// (talk), "refuse", "trouve", "accueil" (the greeting) and "aauto pause" (after a conversation) on
// the events of those names. Objects (ObjMan::LoadObjet) are rigid models with a default "pause"
// animation. The character types have their portraits for the head-up display in "Icons/640X480/"
// and "Icons/800X600/": "<type>bu" (talking) and "<type>co" (fighting).
//
// A character stands upright only on an upright box: a position box turns its scene node by -90
// degrees about X, so the node of a box that places characters carries a quarter turn about X,
// CQuat(0.70710678f, 0, 0, 0.70710678f). On a box of identity node a character lies on its back
// and cannot turn toward a target (the turns are about the world's vertical Y axis).
namespace DemoEntities {

inline constexpr const char* kFolder = "Entities";
inline constexpr const char* kEventTable = "Events.txt";

// Object ids of the base and the names of their "Entite" sections (active-layer, decor and door
// records of a decor script name entities by these names).
inline constexpr int kGuard = 100; // "EntiteGarde", the earlier demo's character
inline constexpr int kCrate = 200; // "EntiteCaisse"
// The intro: the hero and the character he talks to, who carries the staff in his right hand.
inline constexpr int kHero = 425;   // "EntiteHeros"
inline constexpr int kSage = 424;   // "EntiteSage"
inline constexpr int kStaff = 1194; // "EntiteBaton"
// The intro's combat weapon, loaded hidden for both fighters and put in the hero's hand.
inline constexpr int kSword = 98; // "EntiteEpee"
// The intro's two objects lying on the ground (the PICK events' entities), the altar of its
// explore and action events, and its four invisible markers.
inline constexpr int kCrossOnGround = 427;     // "EntitePoseCroix", picked as object 145
inline constexpr int kMistletoeOnGround = 428; // "EntitePoseGui", picked as object 144
// The chapter's cross lying in the ford's grass, the same gold cross, also picked as object 145.
inline constexpr int kFordCross = 430; // "EntiteCroixGue"
// Their colours (0xRRGGBB), apart from each other, from the grass and from the people: the cross
// a light gold, the mistletoe a pale green-white.
inline constexpr uint32_t kCrossColour = 0xF0B030;
inline constexpr uint32_t kMistletoeColour = 0xE8F4D0;
inline constexpr int kAltar = 429;                       // "EntiteAutel"
inline constexpr int kMarkers[4] = {572, 573, 574, 599}; // "EntiteRepere572", ...
// The demo quest's characters in interest zone 112.
inline constexpr int kPaladin = 463;  // "EntitePaladin", the paladin side's companion
inline constexpr int kBard = 437;     // "EntiteBarde", the other side's
inline constexpr int kMerchant = 600; // "EntiteMarchand"
inline constexpr int kKeeper = 540;   // "EntiteGardien"
// The two pickable items.
inline constexpr int kMistletoe = 144; // "EntiteGui"
inline constexpr int kCross = 145;     // "EntiteCroix"
// The active-layer flag, whose program "fanion" plays its "flotte" state every two seconds and
// raises its pulse each time.
inline constexpr int kFlag = 800; // "EntiteFanion"
inline constexpr const char* kFlagName = "EntiteFanion";
inline constexpr const char* kFlagProgram = "fanion";
// The flag's sounds ("Sounds/"): the wind "vent" looping wherever it stands (an ambient sound of
// probability 100 and no delay), and the flap "claque" played at the start of each "flotte".
inline constexpr int kWindSound = 1;
inline constexpr int kFlapSound = 2;

// The workshop's objects: a chest whose texture is 8-bit with a colour map, a pane of glass
// whose faces are translucent, and a block (the crate's model).
inline constexpr int kChest = 810; // "EntiteCoffre"
inline constexpr int kPane = 811;  // "EntiteVitre"
inline constexpr int kBlock = 812; // "EntiteBloc"

// The hall's door and its latch. The door, a plank panel skinned to the bone "_REPERE" at its
// hinge (the panel's skinned box is the door's collision box), has the automaton "porte":
// "pause" (closed), "open" (the panel swings a quarter turn about the hinge on the event
// "ouvre", 7), "ouverte" (open) and "close" (back on the event "ferme", 8). At the end of a
// swing the entity takes the quarter turn and the panel starts the next state at rest, so that
// the open door stands turned, its box out of the doorway. The latch on the doorway's jamb, an
// active-layer object with the automaton "loquet", lifts ("leve") on the event "ouvre" and
// stays lifted ("levee"); its program "loquet" waits for the lift's end and raises its pulse.
inline constexpr int kHallDoor = 920;  // "EntitePorteSalle"
inline constexpr int kHallLatch = 921; // "EntiteLoquet"
inline constexpr const char* kHallDoorName = "EntitePorteSalle";
inline constexpr const char* kHallLatchName = "EntiteLoquet";
inline constexpr const char* kHallLatchProgram = "loquet";
// The still pieces of the wall the door stands in, decor objects "EntiteMurSalle1" to
// "EntiteMurSalle3" (922 to 924), each on a box at its middle: 1, 2.4 long along X, west of the
// doorway, with the lintel over the doorway (1.2 long, reaching from its east end, above the
// door's height); 2, 5.4 long along X, east of the doorway; 3, 4 long along Z, from the first's
// west end. They stand 2.6 high and 0.2 thick; only the look is theirs (the module's
// collision mesh holds the way).
inline constexpr int kHallWall = 922;
inline constexpr int kHallWallPieces = 3;
inline constexpr const char* kHallWallName = "EntiteMurSalle";
// The porch that marks the ford's way into the hall, a decor object "EntitePorche" (925) of red
// timber: two posts 2.2 apart and 2.6 high with a lintel over them, the opening facing west
// (along the model's Z, on a box whose middle is the opening's middle). Its look only: its
// collision radius is a hundredth, and it bars no one's way.
inline constexpr int kFordPorch = 925;
inline constexpr const char* kFordPorchName = "EntitePorche";
// The panel's size (its width from the hinge, its height, its thickness) and the frames of a
// swing and of the latch's lift.
inline constexpr float kDoorWidth = 1.2f, kDoorHeight = 2.2f, kDoorThickness = 0.1f;
inline constexpr unsigned kDoorSwingFrames = 31;
inline constexpr unsigned kLatchLiftFrames = 16;

// The effect links of the base ("VFX" sections) to the demo's effects in "Effets/": the torch
// fire on a box, the glow played on a character, and the torch fire carried on a frame of an
// entity (a second instance of the same effect).
inline constexpr int kTorchFx = 901;
inline constexpr int kGlowFx = 902;
inline constexpr int kCarriedTorchFx = 903;
inline constexpr const char* kEffectFolder = "Effets";

// The characters' fight states, set by a combat: the blow "combat coup" (back to "pause" at
// its end), the stagger and the fall "combat chute" (ending lying still in "mort").
inline constexpr const char* kFightBlowState = "combat coup";
inline constexpr const char* kFightFallState = "combat chute";
// The stagger of a fighter struck who stays on his feet (back to "pause" at its end).
inline constexpr const char* kFightStaggerState = "combat recul";
inline constexpr const char* kDeadState = "mort";
// The state the intro's combat sets on its fighters: on the hero, the same blow.
inline constexpr const char* kIntroFightState = "combat 29";

// Automaton events (their numbers in the event table).
// The world's keys post 1 to 5: forward, back (no character steps back), left, right, and
// forward while a Shift key is held.
inline constexpr int kEventWalk = 1;      // "marche"
inline constexpr int kEventBack = 2;      // "recule"
inline constexpr int kEventLeft = 3;      // "gauche"
inline constexpr int kEventRight = 4;     // "droite"
inline constexpr int kEventRun = 5;       // "course"
inline constexpr int kEventWave = 6;      // "flotte"
inline constexpr int kEventPick = 9;      // "ramasse 0", the pick at height 0 (7 and 8: the doors);
                                          // 10 to 12 pick at heights 1 to 3
inline constexpr int kEventTalk = 13;     // "parle", while a line is said
inline constexpr int kEventTalkLoud = 14; // "parle fort", a line said aloud
inline constexpr int kEventGive = 17;     // "donne 0", the give at height 0; 18 to 20 at 1 to 3
inline constexpr int kEventRefuse = 21;   // "refuse", an offered item refused
inline constexpr int kEventFind = 22;     // "trouve", the look around of an explore
inline constexpr int kEventBackToSelf = 28; // "retour auto", back to the character's own ways
inline constexpr int kEventGreet = 29;      // "accueil", the greeting of one the hero talks to
// A door opens on 7 and closes on 8 (the hall's latch lifts on 7).
inline constexpr int kEventOpen = 7;  // "ouvre"
inline constexpr int kEventClose = 8; // "ferme"

} // namespace DemoEntities

// Writes the entity base above; false when a file cannot be written.
bool WriteDemoEntities(const std::string& root);
