// The demo played on its installation as the game ships it, its data in the BigFile archives: the
// settings ask for the game disc and the archives, so start-up opens the hard disk's archive and
// the disc's itself, and the logo movie plays from an archive member. A new game, the intro's first
// steps, a save from the in-game menu and that save loaded from the load screen play as on the
// demo of loose files, and the two plays' pictures are the same.
#include "chapter_steps.h"
#include "game_player.h"
#include "installations.h"

#include "foundation/platform_hooks.h"
#include "frontend/load_screen.h"
#include "platform/system.h"
#include "testing/demo_archives.h"
#include "widgets/widget_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace archive_play_test {

using namespace game_play;

// The Celtic side's journal entry of the chapter.
constexpr int kJournalEntry = 1501;
constexpr int kHomeLoad = 100103;
constexpr int kMenuSave = 100103, kMenuQuit = 100104, kFirstSlot = 100102, kLoadButton = 100102;

// The play on the installation of the parameter, and the game disc that make_demo wrote, on the
// drive the host takes from OATHVALE_DISC.
class ArchivePlayTest : public InstallationPlayTest {
protected:
    void SetUp() override {
        InstallationPlayTest::SetUp();
        // The save's time, shown on the load screen, the same in both plays.
        SetUtcTimeHook([] { return CUtcTime{2, 15, 12, 2026, 18, 30, 0}; });
    }
    void TearDown() override {
        SetUtcTimeHook(nullptr);
        InstallationPlayTest::TearDown();
    }

    // After a play that went well: its pictures against the other installation's, when that play
    // has ended in this very run of the tests (whichever of the two ends second compares).
    void CompareWithTheOtherInstallation() {
        if (HasFailure()) return;
        std::ofstream(m_Snapshots / "played") << PlayedMarker(InstallationName(GetParam()));
        const char* other =
            InstallationName(GetParam() == CInstallation::kArchives ? CInstallation::kLooseFiles
                                                                    : CInstallation::kArchives);
        std::map<std::string, CPlayPicture> theirs;
        if (ReadTheOtherPlay(m_Snapshots.parent_path() / other, PlayedMarker(other), theirs) !=
            COtherPlay::kEnded)
            return;
        const std::vector<std::string> mine = PictureNames(m_Snapshots);
        EXPECT_EQ(mine, PictureNames(theirs)) << "the two plays kept other pictures";
        for (const std::string& name : mine) {
            std::vector<uint32_t> a;
            int width = 0, height = 0;
            ASSERT_TRUE(ReadPicture(m_Snapshots / name, a, width, height)) << name;
            const auto found = theirs.find(name);
            ASSERT_TRUE(found != theirs.end() && found->second.read) << name;
            EXPECT_EQ(found->second.width, width) << name;
            EXPECT_EQ(found->second.height, height) << name;
            const size_t off = PixelsOff(a, found->second.colours, 0);
            std::printf("%s: %zu pixels differ\n", name.c_str(), off);
            EXPECT_EQ(off, 0u) << name;
        }
    }
};

TEST_P(ArchivePlayTest, SavesInTheChapterAndLoadsTheSaveFromTheLoadScreen) {
    CPlayer player(m_Snapshots);
    // The logo movie plays before the login screen, its frames shown from the player's thread.
    long movieFrames = -1;
    player.Add(
        "the logo played", [] { return ScreenIs("Log28"); },
        [&] { movieFrames = m_pHost->GetFrames().GetFrameCount() - player.GetFrames(); });
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);
    CGameState opened, saved, loaded;
    player.Add("the chapter", InTheChapter, [&] { opened = CGameState::Read(kJournalEntry); });

    const fs::path profile = Installation() / "Archive" / "USER01";
    OpenTheMenu(player, "the save");
    player.Add(
        "the in-game menu", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(kMenuSave); });
    player.Add(
        "the save screen", [] { return ScreenIs("Sav26"); },
        [&] {
            player.Wait(2);
            player.Snapshot("01-the-save-screen");
            player.ClickWidget(kFirstSlot);
        });
    player.Add(
        "the game saved",
        [&] {
            return !ModalScreen() && InTheChapter() && !Game()->m_bSaveRequest &&
                   fs::exists(profile / "G01C.SAV");
        },
        [&] { saved = CGameState::Read(kJournalEntry); });
    OpenTheMenu(player, "the quit");
    player.Add(
        "the in-game menu again", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(kMenuQuit); });
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeLoad); });
    // The load screen shows the save's thumbnail, read back from the saves' folder.
    bool thumbnail = false;
    player.Add(
        "the load screen", [] { return ScreenIs("Loa28"); },
        [&] {
            const auto* load = dynamic_cast<const CIntChargement*>(ModalScreen());
            thumbnail = load && load->m_pThumbnail && load->m_pThumbnail->HasPicture();
            player.Wait(2);
            player.Snapshot("02-the-load-screen");
            player.ClickWidget(kLoadButton);
        });
    player.Add("the loaded game", InTheChapter, [&] {
        loaded = CGameState::Read(kJournalEntry);
        player.Wait(5);
        player.Snapshot("03-loaded");
    });

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    EXPECT_GT(movieFrames, 0);
    if (GetParam() == CInstallation::kArchives) {
        // The movie and the data came from the archives: the installation holds no such folders.
        EXPECT_FALSE(fs::exists(Installation() / "Movies"));
        EXPECT_FALSE(fs::exists(Installation() / "Scenario"));
        EXPECT_TRUE(fs::exists(Installation() / kDemoDiskArchive));
    }
    EXPECT_EQ(opened.quest, 5u);
    EXPECT_EQ(opened.chapter, 1u);
    EXPECT_EQ(opened.side, 0);
    EXPECT_EQ(opened.player, CGame::kHero);
    EXPECT_TRUE(fs::exists(profile / "G01C.SAV"));
    EXPECT_TRUE(fs::exists(profile / "G01C.tga"));
    EXPECT_TRUE(thumbnail);
    ExpectSameState(opened, saved, "the saved game");
    ExpectSameState(saved, loaded, "the loaded game");
    EXPECT_EQ(player.GetWritten(),
              (std::vector<std::string>{"01-the-save-screen", "02-the-load-screen", "03-loaded"}));
    CompareWithTheOtherInstallation();
}

INSTANTIATE_TEST_SUITE_P(Installations, ArchivePlayTest,
                         ::testing::Values(CInstallation::kLooseFiles, CInstallation::kArchives),
                         InstallationParamName);

} // namespace archive_play_test
} // namespace
