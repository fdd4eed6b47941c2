#pragma once

#include <filesystem>

// The demo installation's pictures and sounds of the widget kinds, for the front-end templates:
// in Interface/<resolution>/ the sprites "bouton", "boutonp", "boutoni" (buttons, 120 x 30),
// "commut", "commutp", "commut2", "commut2p" (switches, 120 x 24), "onglet", "ongletp",
// "onglet2" (tabs, 90 x 24), "piste", "curseur" (a 200 x 16 slider and its 12 x 16 thumb),
// "ascenseur", "ascpouce" (a 16 x 200 scroll bar and its 16 x 24 thumb), "fleche_h", "fleche_b"
// (16 x 16 step buttons), "liste" (a 300 x 200 list), "saisie" (a 160 x 24 text field) and
// "page" (a 400 x 300 tab page); the sounds Interface/Sounds/onglet.wav and defile.wav; and the
// raw picture Interface/vignette.raw (80 x 60, r5g5b5).
bool WriteDemoWidgets(const std::filesystem::path& root);
