#pragma once

#include <string>

// The demo's entity base under a data root, in "<root>/Entities/": "Entite.cfg" with its folders,
// the event table "Events.txt", a character family with its automaton and "pause" animation,
// and the models and textures of a character ("EntiteGarde", id 100) and a crate
// ("EntiteCaisse", id 200). The demo landscape's position box 5 places them (LoadPerso, LoadObjet).
// False when a file cannot be written.
bool WriteDemoEntities(const std::string& root);
