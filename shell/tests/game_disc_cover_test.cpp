#include "game_fixture.h"
#include "shell/picture_screen.h"
#include "testing/tga_writer.h"

namespace {

// A game on a CD installation whose drive holds another disc at first; the cover picture of the
// display's size is there to be shown.
class GameDiscCoverTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GetShellSettings().m_InstallType = kInstallCd;
        GetInstallState().m_DiscRoot = "/cd/";
        m_System.m_VolumeLabels["/cd/"] = "OTHER";
        CTgaWriterPicture cover;
        cover.width = 640;
        cover.height = 480;
        cover.pixels.assign(640 * 480, 0xFF00FF00);
        PutFile("Screens\\640x480\\Couv.tga", BuildTga(cover));
        InstallPictureServices();
    }
    void TearDown() override {
        GetToolkitLink() = CToolkitLink();
        GetShellServices().CreatePictureScreen = nullptr;
        GameTest::TearDown();
    }
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    static CFakeShellSystem*& System() {
        static CFakeShellSystem* system = nullptr;
        return system;
    }
    static bool& Insert() {
        static bool insert = false;
        return insert;
    }
    // The question box: notes whether the cover is up behind it; the player inserts the disc
    // asked for (the box's text ends in its number) or gives up.
    static bool Ask(const char*, const CWString& text, int) {
        Seen().push_back(FindProcess("Couv") ? "box over the cover" : "box alone");
        if (!Insert()) return false;
        const std::u16string_view words = text.View();
        const size_t digit = words.find_first_of(u"123456789");
        System()->m_VolumeLabels["/cd/"] = std::string("VALEOATH") + char(words[digit]);
        return true;
    }
};

// A game begun without its disc shows the cover behind the box that asks for it, whether the
// player then inserts the disc or gives up; the cover goes once the question is over.
TEST_F(GameDiscCoverTest, TheCoverShowsBehindTheDiscQuestionWhenAGameBegins) {
    for (const bool inserted : {true, false}) {
        SCOPED_TRACE(inserted ? "inserted" : "refused");
        m_System.m_VolumeLabels["/cd/"] = "OTHER";
        Seen().clear();
        System() = &m_System;
        Insert() = inserted;
        GetToolkitLink().RunMessageBox = &Ask;
        m_pGame = std::make_unique<CGame>(5, 1, false, 1, true, false, false, false, 100, 100);
        EXPECT_EQ(m_pGame->Begin(), inserted);
        EXPECT_EQ(Seen(), std::vector<std::string>{"box over the cover"});
        EXPECT_EQ(FindProcess("Couv"), nullptr) << "removed after the question";
        m_pGame.reset();
    }
}

// Later in the game a quest that needs another disc asks for it over the game, without the
// cover.
TEST_F(GameDiscCoverTest, AQuestAskingForItsDiscDuringPlayShowsNoCover) {
    m_System.m_VolumeLabels["/cd/"] = "VALEOATH1";
    CGame& game = Begin();
    Seen().clear();
    System() = &m_System;
    Insert() = true;
    GetToolkitLink().RunMessageBox = &Ask;
    EXPECT_TRUE(game.OnQuestBegin(5, 2));
    EXPECT_EQ(Seen(), std::vector<std::string>{"box alone"});
}

} // namespace
