/*
 * Plays a localised movie in a begun game and captures the font and size handed to the subtitle
 * hook. SetUp supplies a fake player, the subtitle text and its timing, and the hook stores what
 * it gets in globals that the test reads after PlayMovie returns.
 */
#include "game_fixture.h"
#include "shell/audio_link.h"
#include "shell/movie.h"
#include "testing/fake_audio_link.h"
#include "testing/timing_writer.h"

#include <mutex>

namespace {

// Guards the two values below, so the hook may run on a thread other than the test's.
std::mutex g_SubtitleLock;
std::string g_SubtitleFont;
int g_SubtitleSize = 0;

// The game's localised movies under a half preset: subtitles from the preset's folder, drawn in
// its movie font at the size for the screen's width.
class GameMovieTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SetAudioLink(&m_Audio);
        m_Audio.m_MakePlayer = [this]() -> std::unique_ptr<CMoviePlayer> {
            return std::make_unique<CFakeMoviePlayer>(m_Record, std::vector<int>{0, 15, 30}, 8, 6,
                                                      CPixelFormat::CodeR5G6B5);
        };
        m_SavedHooks = GetMovieHooks();
        GetMovieHooks().DrawSubtitle = [](CImage&, const CWString&, const char* font, int size) {
            std::lock_guard<std::mutex> guard(g_SubtitleLock);
            g_SubtitleFont = font;
            g_SubtitleSize = size;
        };
        g_SubtitleFont.clear();
        g_SubtitleSize = 0;
        CLocalePreset& preset = GetLocalePreset(GetCurrentPreset());
        preset.m_bHalf = true;
        preset.m_Fonts[kFontMovie] = {"Narkisim", 16, 21};
        m_System.m_DataRoots = {"/game/"};
        const std::string movie =
            "/game/" + std::string(GetLocaleMoviesDir().c_str()) + "intro2.zqv";
        m_System.m_HostFolders.insert(Lower(movie));
        PutFile(Catalogs() + "Intro2.cat", BuildCatalog({{10, u"Hallo"}}, true));
        // Entry 10 here refers to text 10 of the catalogue above; the numbers must agree for the
        // subtitle to have words.
        PutFile(std::string(GetLocaleDir().c_str()) + "Intro2.tmc",
                BuildTimingFile({{10, 500, 2500}}));
    }
    void TearDown() override {
        GetMovieHooks() = m_SavedHooks;
        // The link points at a member of this fixture, so it must be cleared before the fixture is
        // destroyed.
        SetAudioLink(nullptr);
        GameTest::TearDown();
    }
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), ::tolower);
        return text;
    }

    CFakeAudioLink m_Audio;
    std::shared_ptr<CFakeMovieRecord> m_Record = std::make_shared<CFakeMovieRecord>();
    CMovieHooks m_SavedHooks;
};

TEST_F(GameMovieTest, SubtitlesTakeThePresetsMovieFontForTheScreenWidth) {
    // The preset's {"Narkisim", 16, 21} gives 16 at width 640 and 21 at 800. As the sizes differ,
    // a value left from the first pass cannot satisfy the second.
    for (const auto& [width, size] : {std::pair{640, 16}, std::pair{800, 21}}) {
        SCOPED_TRACE(width);
        m_System.m_DisplayWidth = width;
        Begin();
        m_pGame->PlayMovie("Intro2", true);
        std::lock_guard<std::mutex> guard(g_SubtitleLock);
        EXPECT_EQ(g_SubtitleFont, "Narkisim");
        EXPECT_EQ(g_SubtitleSize, size);
    }
}

} // namespace
