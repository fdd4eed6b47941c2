#pragma once

#include <string>

// A small decor of one story part, written under a data root: the decor script
// "<root>/Decor/Q001.sdc" and the module scenes and shadow maps in "<root>/Modules/".
//   - start: area 10;
//   - landscape 10 "Plaine": module 1 "plaine" (entry boxes 1 and 2, position box 5, exit 30
//     to ZI 20 box 1, module exit 31 to box 3 keeping the position, teleport 33 to box 2, game
//     trigger 34, collision object 1) and module 2 "colline" (entry box 3, module exit 32 back
//     to box 1); a virtual trigger 50 to ZI 20 box 1;
//   - ZI 20 "Salle" (PARENT 10): module 1 "salle" (entry box 1, return 40 to the landscape's
//     box 2, exit 41 to ZI 21 box 1);
//   - ZI 21 "Cave": module 1 "cave" (entry box 1, return 42 to box 1).
// Every module has a ground of 20 x 10 centred on the origin, camera C01 with its camera
// trigger Z01 over the whole module, a lamp L01, waypoints PP_01 and PP_02, a decor mesh and a
// 4 x 4 shadow map whose cell (0, 0) is shadowed.
// Throws std::runtime_error when a file cannot be written.
void WriteDemoDecor(const std::string& root);

// The panoramas of the demo decor's cameras, one for each module's camera C01 ("plaine01", ...),
// as loose faces in "<root>/Warps/".
void WriteDemoDecorPanoramas(const std::string& root);

// The workshop, quest 30 ("<root>/Decor/Q030.sdc"): its start enters ZI 30 "Atelier", one module
// "atelier" laid out in the characters' space (the ground is the x-z plane, -Y up; its boxes turn
// characters upright) and seen by camera C01, four units above the ground and eight south of its
// middle, looking north, over the panorama "atelier01" whose floor is the ground and whose far
// wall is 14 units north of the camera. The active layer holds the flag with its program on box
// 3; the fixed decor, drawn into the panorama, the chest on box 4. The module has a lamp L01, the
// shadow light "ombre" high above, sound distances of 2 and 30 units and sound environment 1.
// Box 1 is its entry box.
struct CDemoWorkshopBox {
    int box;
    float x, z;          // on the ground plane
    float height = 0.0f; // above the ground
};
inline constexpr int kWorkshopQuest = 30;
inline constexpr int kWorkshopArea = 30;
inline constexpr CDemoWorkshopBox kWorkshopGuard{1, -2.0f, -2.0f};
inline constexpr CDemoWorkshopBox kWorkshopTorch{2, 0.0f, -1.0f};
inline constexpr CDemoWorkshopBox kWorkshopFlag{3, 3.0f, 4.0f};
inline constexpr CDemoWorkshopBox kWorkshopChest{4, -3.5f, 0.0f};
inline constexpr CDemoWorkshopBox kWorkshopPane{5, 1.0f, -4.0f};
// Across the camera's near plane (1.5 units ahead of it), low at the right of its view.
inline constexpr CDemoWorkshopBox kWorkshopBlock{6, 0.6f, -6.5f, 3.3f};
// A place on the ground close to the camera, in its view.
inline constexpr CDemoWorkshopBox kWorkshopNearCamera{7, -1.0f, -5.0f};
inline constexpr CDemoWorkshopBox kWorkshopCamera{0, 0.0f, -8.0f, 4.0f};
std::string DemoWorkshopDecorScript();
// The decor script, the module and its panorama; throws std::runtime_error when a file cannot
// be written.
void WriteDemoWorkshop(const std::string& root);

// All of the above for the demo installation; false, with the reason on the error stream, when
// a file cannot be written.
bool WriteDemoWorld(const std::string& root);

// The text of that decor script.
std::string DemoDecorScript();
