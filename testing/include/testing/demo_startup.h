#pragma once

#include <filesystem>

// The demo installation's start-up and in-game menu screens: in Interface/ the templates
// "Log28", "Acc28", "Opt28", "GCr28", "SCr28", "Loa28", "MJe28", "Sav28", "Cred2", "SndV8",
// "Lang8" and the message box "c8msb"; in Interface/800X600/ their pictures (buttons, switches,
// lists, the slider, the crests "NN020" to "NN024", the markers "Mo001" and "Mo111", the side
// buttons "mp", "mc", "MM401", "MM402" and the box's icons); and the texts they show, appended
// to the tales.cat of every locale folder already written.
bool WriteDemoStartup(const std::filesystem::path& root);
