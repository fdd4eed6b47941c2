/*
 * Plays a generated movie from a fake archive and checks the flips and the picture left on the
 * screen. The test puts the file's bytes in g_MovieBytes, PlayMovie asks the replaced
 * OpenArchiveMember hook for the member, and the hook hands back a temporary file holding those
 * bytes. The bytes must therefore be set before PlayMovie is called.
 */
#include "gfx2d/pixel_format.h"
#include "shell/audio_link.h"
#include "shell/movie.h"
#include "shell/movie_player_link.h"
#include "shell_fixture.h"
#include "testing/zqv_movie_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Global so that the hook, a lambda without capture, can read it.
std::string g_MovieBytes;

class MovieLinkTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        InstallMediaAudioLink();
        ASSERT_TRUE(m_System.CreateScreen(640, 480, CPixelFormat::CodeR5G6B5));
        m_System.m_DataRoots = {"/game/"};
        m_System.m_bBigFileMode = true;
        // Saved whole before one entry is replaced, so TearDown can put back the original table.
        m_SavedHooks = GetMovieHooks();
        GetMovieHooks().OpenArchiveMember = [](int, const char* path) -> std::FILE* {
            // Answers to one exact path, so a wrongly joined folder, name or extension makes the
            // play fail.
            if (std::string(path) != "Movies\\Logo.zqv") return nullptr;
            std::FILE* file = std::tmpfile();
            // Four bytes of padding put the movie at offset 4, as a member inside an archive would
            // be. A player that rewinds to 0 would read the padding instead.
            std::fwrite("pad!", 1, 4, file);
            std::fwrite(g_MovieBytes.data(), 1, g_MovieBytes.size(), file);
            std::fseek(file, 4, SEEK_SET);
            return file;
        };
    }
    void TearDown() override {
        GetMovieHooks() = m_SavedHooks;
        SetAudioLink(nullptr);
        ShellTest::TearDown();
    }
    CMovieHooks m_SavedHooks;
};

// PlayMovie plays an archive member through the sound library's player: every picture reaches
// the screen and is flipped, after the player's clear and flip.
TEST_F(MovieLinkTest, PlaysThroughTheMoviePlayer) {
    CZqvMovieContent content;
    content.pictures = MoviePictures(512, 4, 4, 3);
    g_MovieBytes = BuildPlayableMovie(content).file;
    ASSERT_TRUE(PlayMovie("Movies\\", "Logo", nullptr, nullptr, nullptr, 25));
    EXPECT_EQ(m_System.m_FlipCount, 1 + 4);
    // The last of the four pictures, index 3, is what remains; its 512 x 4 pixels sit at the top
    // left of the screen.
    for (int y = 0; y < 4; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(y));
        EXPECT_EQ(std::vector<uint16_t>(row, row + 512),
                  std::vector<uint16_t>(content.pictures[3].begin() + y * 512,
                                        content.pictures[3].begin() + (y + 1) * 512))
            << y;
    }
    // A file that is no movie does not play.
    g_MovieBytes = "not a movie";
    EXPECT_FALSE(PlayMovie("Movies\\", "Logo", nullptr, nullptr, nullptr, 25));
}

} // namespace
