#pragma once

#include <filesystem>
#include <string_view>

// The demo installation as the game ships it, its data in the BigFile archives, made from the
// demo of loose files at `demo`. In `install`: the settings file `settings` (System/VALEOATH.INI),
// what start-up reads before it turns BigFile mode on (the Locale folder's preset folders with
// their Catalogs and Voices folders, each preset's locale.ini and start-up catalog Install.cat),
// the saves' folder Archive, empty, and the hard disk's archive OVL_DD.BF. In `disc`, the stand-in
// of the game disc: its archive OVL_CD.BF, which holds the movies and the voices. Every data file
// of the demo lies in one of the two archives, the files kept on disk too; the demo's own settings
// file and saves stay out of them.
bool WriteDemoArchives(const std::filesystem::path& demo, std::string_view settings,
                       const std::filesystem::path& install, const std::filesystem::path& disc);

// The names of the two archives.
inline constexpr const char* kDemoDiskArchive = "OVL_DD.BF";
inline constexpr const char* kDemoDiscArchive = "OVL_CD.BF";
