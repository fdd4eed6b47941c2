#pragma once

#include <map>
#include <string>

// The demo's special effects, by name relative to the effects folder ("/" between folders):
// "fxauto.cfg", an "AUTONOME" torch fire (its model, a flame texture, "torche.eff" and
// "feu.ses" with a texture layer and a colour layer) and a "PERSO" glow ("lueur.eff",
// "lueur.ses") that plays on every mesh of the character it is bound to.
std::map<std::string, std::string> BuildDemoEffects();
