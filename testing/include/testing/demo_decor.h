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

// Both of the above for the demo installation; false, with the reason on the error stream, when
// a file cannot be written.
bool WriteDemoWorld(const std::string& root);

// The text of that decor script.
std::string DemoDecorScript();
