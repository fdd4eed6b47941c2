#pragma once

#include <array>
#include <string>

#include "testing/demo_entities.h"

// The decor of the two quests a new game plays, written under a data root in "Decor/" and
// "Modules/", with their cameras' panoramas in "Warps/":
//   - the intro, quest 20 ("Q020.sdc"): the start section enters ZI 0 "Village", one module
//     "village" with entry box 1, the position boxes the intro places its characters on (see
//     kDemoIntroBoxes), game triggers 1 and 2 by the standing stones and the abbey's marker, door 1
//     on box 20 with game trigger 3 before it, cameras 4 and 8 with their camera triggers;
//   - the demo quest, quest 5 ("Q005.sdc"): the start section enters landscape 10 "Plaine", one
//     module "gue" (the ford) with entry box 1 (the hero), position boxes 2 (the sage, 424),
//     3 (the wooden cross, object 145) and 4 (the standing stones of the chapter's event), game
//     trigger 5 and an exit 30 to ZI 20 box 1; ZI 20 "Salle", the hall (module "chapelle", below);
//     ZI 21 "Cave" as in the world's own demo decor (its module "cave"); and ZI 112 "Essai", the
//     area of the dialogue tests, module "essai" with position boxes 1 to 3 and entry box 3.
// The demo quest's decor uses the module "cave" of the world's demo decor.
// Every module has a ground of 20 x 10 centred on the origin with collision walls on its edges, a
// lamp L01, two waypoints and a 4 x 4 shadow map with no shadow. The village's, the ford's and
// the hall's modules have the shadow light "ombre" besides, high above the ground's north edge
// and aimed at its middle: the shadows of their people fall south, toward the cameras. The modules
// lie in the characters' space: the ground is the x-z plane, -Y up; the position and entry boxes
// stand on it and stand characters upright. kDemoIntroSpots gives where the village's boxes lie on
// the ground.

// The intro's boxes (the character's id, the box): the hero 425 on 11, the sage 424 on 16, the
// two gifts 427 and 428 on 4 and 3, the altar 429 on 5, the markers 572 and 573 on 9 and
// 10, the fight's target 574 on 6 and the sage's aim 599 on 17.
struct CDemoPlacement {
    int id;
    int box;
};
inline constexpr std::array<CDemoPlacement, 9> kDemoIntroBoxes{{
    {425, 11},
    {424, 16},
    {427, 4},
    {428, 3},
    {429, 5},
    {572, 9},
    {573, 10},
    {574, 6},
    {599, 17},
}};
// Where a village box lies on the ground plane (y = 0): its x and z.
struct CDemoSpot {
    int box;
    float x;
    float z;
};
inline constexpr std::array<CDemoSpot, 15> kDemoIntroSpots{{
    {1, 0, -4},
    {3, -3.5f, 3},
    {4, -0.5f, 3},
    {5, -6, 3},
    {6, -5, 4},
    {7, -5, 1},
    {9, -8, 4},
    {10, 8, 4},
    {11, -8, -3},
    {13, -4, -2},
    {15, 0, -2},
    {16, 4, 1},
    {17, 1, 2},
    {19, 3.2f, 0.4f},
    {20, 8, -3},
}};
// The keeper on box 16 and the hero of a skipped walk on box 19 stand a unit apart, turned to
// each other: the player's first action key greets the keeper, as at the walk's end. The gifts
// on boxes 4 and 3 lie three units apart, nearly five and more from the keeper, in the open: every
// place from which the hero picks one (under 1.30 units from it) lies more than 1.6 units beyond
// the keeper's reach (2.00 units), a walk long enough for his conversation to close, and near one
// gift only. The keeper's aim (box 17) lies the way the gifts are, so that he turns little to it
// when the hero leaves.
inline constexpr int kDemoIntroKeeperBox = 16;
inline constexpr int kDemoIntroSkipBox = 19;

// Boxes the intro's walk and fight use besides: the two walk goals, the hero after a skip, the
// fighters' box and the door's box.
inline constexpr std::array<int, 5> kDemoIntroWalkBoxes{13, 15, 19, 7, 20};

// The demo quest's people and things, by id, and where they stand in landscape 10.
inline constexpr int kDemoHero = DemoEntities::kHero;
inline constexpr int kDemoSage = DemoEntities::kSage;
inline constexpr int kDemoCross = DemoEntities::kCross;
// The cross as it lies in the ford's grass, standing, in gold; picked, it is the object above.
inline constexpr int kDemoCrossInTheGrass = DemoEntities::kFordCross;
inline constexpr int kDemoHeroBox = 1;
inline constexpr int kDemoSageBox = 2;
inline constexpr int kDemoCrossBox = 3;
inline constexpr int kDemoStonesBox = 4;
// Where the ford's boxes 1 to 4 lie on the ground plane: a few steps apart, the stones between
// the cross and the sage.
inline constexpr std::array<CDemoSpot, 4> kDemoFordSpots{{
    {kDemoHeroBox, -4, -1},
    {kDemoSageBox, 4, 0},
    {kDemoCrossBox, -2, 1},
    {kDemoStonesBox, 2, 2},
}};

// The duel at the ford's west end: the guard of the chapter stands on box 7; in the fight the
// hero stands on box 6 and faces him, and the fight's camera 2, whose trigger lies in a corner
// no one walks to, looks at the two from the south.
inline constexpr int kDemoGuard = DemoEntities::kGuard;
inline constexpr int kDemoFordFightCamera = 2;
inline constexpr CDemoSpot kDemoFordHeroFightSpot{6, -8.0f, 2.0f};
inline constexpr CDemoSpot kDemoFordGuardSpot{7, -6.5f, 2.0f};

// The chapter's destinations, the virtual triggers of the landscape that the signpost page
// offers: 1 leads to box 9, a few steps west of the way into the hall, facing its porch; 2 leads
// back to the hero's first place.
inline constexpr CDemoSpot kDemoFordHallWayArrival{9, 6.5f, -3.5f};
inline constexpr int kDemoDestinations = 2;
inline constexpr int kDemoToTheHallsWay = 1;
inline constexpr int kDemoToTheFord = 2;
// The game triggers around where the places arrive: the hero's first place and box 9.
inline constexpr int kDemoFordPlaceTrigger = 6;
inline constexpr int kDemoHallsWayPlaceTrigger = 7;

// The hall, ZI 20 of the demo quest (module "chapelle"): the entry box 1 from the ford, the way
// back (exit 40 on trigger 1), and door 1 of "EntitePorteSalle" hung on box 20 with game trigger
// 2 before it. A wall parts off the hall's north-east corner, a room behind the door: it runs
// along the door's plane (z = 1) from x = 1 to the east wall, with the doorway from x = 3.4 to
// 4.6, and along x = 1 from the door's plane to the north wall. The door's hinge stands at the
// doorway's east side and its panel closes the doorway; it opens into the room. The wall's pieces
// are decor objects 1 to 3 ("EntiteMurSalle1" to 3) on boxes 23 to 25. The door's latch
// (active-layer object 1, "EntiteLoquet" with its program "loquet") stands on box 22 by the
// doorway's west side.
inline constexpr int kDemoHall = 20;
inline constexpr int kDemoHallDoorId = 1;
inline constexpr int kDemoHallDoorBox = 20;
inline constexpr int kDemoHallDoorTrigger = 2;
inline constexpr int kDemoHallLatchBox = 22;
inline constexpr CDemoSpot kDemoHallEntry{1, -6, 0};
inline constexpr CDemoSpot kDemoHallWayBack{0, -9, 0};
inline constexpr CDemoSpot kDemoHallDoor{kDemoHallDoorBox, 4.6f, 1};
inline constexpr CDemoSpot kDemoHallLatch{kDemoHallLatchBox, 3.25f, 0.8f};
// The boxes of the wall's pieces (decor objects 1 to 3), at their middles.
inline constexpr std::array<CDemoSpot, 3> kDemoHallWallPieces{{
    {23, 2.2f, 1},
    {24, 7.3f, 1},
    {25, 1, 3},
}};
// The door's trigger before it: from the door's plane four units into the hall, two to either
// side of the doorway's middle.
inline constexpr CDemoSpot kDemoHallBeforeDoor{0, 4, -1.0f};
inline constexpr float kDemoHallBeforeDoorHalf = 2.0f;
// The doorway's middle on the door's plane, and a place in the room behind the door.
inline constexpr float kDemoHallDoorPlaneZ = 1.0f;
inline constexpr float kDemoHallDoorwayLeft = 3.4f, kDemoHallDoorwayRight = 4.6f;
inline constexpr CDemoSpot kDemoHallDoorway{0, 4, 1};
inline constexpr CDemoSpot kDemoHallBeyondDoor{0, 4, 3};
// Box 21 of the hall holds a marker the hero turns to; game trigger 3 lies on the way from the
// door back to the entry box.
inline constexpr int kDemoHallMarkBox = 21;
inline constexpr int kDemoHallSaveTrigger = 3;
inline constexpr CDemoSpot kDemoHallMark{kDemoHallMarkBox, -6, 3.5f};
inline constexpr CDemoSpot kDemoHallSavePoint{0, -1, -0.7f};
// The ford's way into the hall (exit 30 on trigger 1), the ground's south-east corner, and the
// porch that marks it (decor object 1, "EntitePorche"): its box 8 stands at the middle of its
// opening, on the trigger's west side, the opening facing west, the way the ford's people come.
inline constexpr CDemoSpot kDemoFordWayIn{0, 9, -4};
inline constexpr CDemoSpot kDemoFordPorch{8, 8, -3.9f};

// The decor scripts' texts.
std::string DemoIntroDecorScript();
std::string DemoQuestDecorScript();

// Writes both decors and their modules; throws std::runtime_error when a file cannot be written.
void WriteDemoQuestDecor(const std::string& root);
// The panoramas of their cameras ("village04", "village08", "gue01", "gue02", "chapelle01",
// "essai01"), each seen from its camera's place, as loose faces in "<root>/Warps/"; throws
// likewise.
void WriteDemoQuestPanoramas(const std::string& root);

// Adds to "<root>/Entities/Entite.cfg" (the demo's entity base, written before) the entries the
// intro uses and the base lacks: the fighters' weapon (object 98) and the door "EntitePorte". An
// id the base already has is left as it is. Throws std::runtime_error when the base cannot be
// read or written.
void AddDemoIntroEntities(const std::string& root);

// The demo quest's screens, at 800 x 600 and 640 x 480 in "<root>/Screens/": the title pictures
// "Area010", "Area020" and "Area021" shown on entering those areas, and the landscape's map
// "Map010" (as a TGA, and packed as the TGP the game's map screen needs). Throws
// std::runtime_error when a file cannot be written.
void WriteDemoQuestScreens(const std::string& root);

// The exploration icons of the areas that name one, "village" (ZI 0) and "plaine" (landscape
// 10), normal ("n") and greyed ("g"), in "<root>/Modules/Icons/800X600/" and ".../640X480/", where
// the head-up display's main button takes them. Throws std::runtime_error when a file cannot be
// written.
void WriteDemoQuestAreaIcons(const std::string& root);

// All of the above for the demo installation; false, with the reason on the error stream, when a
// file cannot be written.
bool WriteDemoQuests(const std::string& root);
