#pragma once

#include <filesystem>

// The demo installation's screens of play, on the 800 x 600 templates: in Interface/ the
// head-up displays "c8jeu" and "p8jeu", their panels "c8je2" and "p8je2" and the database
// screens "c8bdc" and "c8bje"; in Interface/800X600/ their pictures (frames, panel backgrounds,
// menu and game-base buttons, the notification sprites, the hands); a documentation base in
// BaseDoc/ (contents, index, one theme of two fiches) and a game base in BaseJeu/ (contents and
// the fiche of the demo quest 5, entries 1 to 3, side by side), with their layouts at both
// resolutions and the catalogs "bdoc.cat" and "bjeu2.cat" in every locale folder already written.
bool WriteDemoPlay(const std::filesystem::path& root);
