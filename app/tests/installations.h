#pragma once

// The demo's two installations a play may run on: the loose files every play has, and the one
// as the game ships it, its data in the BigFile archives, that make_demo writes beside it.
#include "game_player.h"

#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace game_play {

enum class CInstallation { kLooseFiles, kArchives };

inline const char* InstallationName(CInstallation installation) {
    return installation == CInstallation::kArchives ? "archives" : "loose_files";
}

inline std::string InstallationParamName(const ::testing::TestParamInfo<CInstallation>& info) {
    return InstallationName(info.param);
}

// The archived demo that make_demo writes beside the demo of loose files.
inline std::filesystem::path ArchivedDemo() {
    return std::filesystem::path(std::string(OATHVALE_DEMO) + "-archives");
}

// An installation folder at `install` whose files are the archived demo's, linked, and whose
// saves' folder is its own; the game disc that make_demo wrote is put on the drive the host
// takes from OATHVALE_DISC. False when the archived demo was not written.
inline bool LinkArchivedInstallation(const std::filesystem::path& install) {
    namespace fs = std::filesystem;
    const fs::path shipped = ArchivedDemo() / "install";
    if (!fs::is_directory(shipped)) return false;
    fs::create_directories(install / "Archive");
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "Archive")
            fs::create_symlink(entry.path(), install / entry.path().filename());
    ::setenv("OATHVALE_DISC", (ArchivedDemo() / "disc").c_str(), 1);
    return true;
}

// Undoes the disc of LinkArchivedInstallation.
inline void ForgetTheDisc() {
    ::unsetenv("OATHVALE_DISC");
    ClearDrives();
}

// A play on the installation of the parameter: the loose demo as every play has it, or the
// archived one, in an installation folder of the play's own whose saves' folder is its own too.
class InstallationPlayTest : public GamePlayTest,
                             public ::testing::WithParamInterface<CInstallation> {
protected:
    void SetUp() override {
        GamePlayTest::SetUp();
        if (GetParam() != CInstallation::kArchives) return;
        ASSERT_TRUE(LinkArchivedInstallation(Installation())) << ArchivedDemo();
        fs::current_path(Installation());
    }
    void TearDown() override {
        ForgetTheDisc();
        GamePlayTest::TearDown();
    }

    fs::path Installation() const {
        return m_Root / (GetParam() == CInstallation::kArchives ? "install" : "demo");
    }
};

} // namespace game_play
