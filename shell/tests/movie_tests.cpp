/*
 * Checks movie playback from the subtitle logic up to the PlayMovie call. The cursor and the
 * timing reader are tested alone first; the fixture then runs whole movies through a fake audio
 * link, whose player steps through a fixed list of frames. What the player was given and did is
 * read back from a record it shares with the fixture, while the replaced movie hooks note subtitle
 * draws and archive lookups in globals. SetUp has to install the link, roots and hooks before a
 * test plays anything, and TearDown puts the hooks back.
 */
#include "foundation/errors.h"
#include "gfx2d/pixel_format.h"
#include "shell/audio_link.h"
#include "shell/input_dispatch.h"
#include "shell/movie.h"
#include "shell_fixture.h"
#include "testing/catalog_writer.h"
#include "testing/fake_audio_link.h"
#include "testing/timing_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Start and end are in milliseconds of movie time, the unit the cursor converts a frame number to.
CMovieSubtitle Entry(int id, int start, int end) {
    CMovieSubtitle entry;
    entry.m_Id = id;
    entry.m_Start = start;
    entry.m_End = end;
    return entry;
}

// One cursor goes through the whole table, so each row depends on the rows before it and the
// frames have to stay in rising order.
TEST(SubtitleCursor, FollowsTheFrames) {
    CSubtitleCursor cursor;
    // Movie time is frame x 1000 / 15: frame 15 is 1000 ms, 30 is 2000, 31 is 2066.
    cursor.Reset({Entry(5, 1000, 2000), Entry(6, 2000, 3000), Entry(7, 5000, 4000)});
    const struct {
        int frame;
        int shown; // the id drawn, 0 for none
        // Index of the entry the cursor waits for or shows. After the last entry it equals the
        // entry count, 3 here.
        int current;
    } frames[] = {
        {0, 0, 0},  {14, 0, 0}, // before the first entry
        {15, 5, 0}, {30, 5, 0}, // inside it, its end included
        {31, 0, 1},             // past its end: one frame without a subtitle
        {32, 6, 1}, {45, 6, 1}, {46, 0, 2}, {59, 0, 2}, // before a start...
        {61, 0, 3},                                     // ...with the end already past: moves on
        {90, 0, 3},
    };
    for (const auto& f : frames) {
        // The third entry ends (4000) before it starts (5000). Frame 59 is 3933 ms and still waits
        // on it; frame 61 is 4066 ms, past the end, so the cursor steps over it although its start
        // was never reached.
        const CMovieSubtitle* shown = cursor.OnFrame(f.frame);
        EXPECT_EQ(shown ? shown->m_Id : 0, f.shown) << f.frame;
        EXPECT_EQ(cursor.GetCurrent(), f.current) << f.frame;
    }
    // With no entries the current index is -1, not 0, and a frame gives null rather than an entry.
    CSubtitleCursor none;
    none.Reset({});
    EXPECT_EQ(none.GetCurrent(), -1);
    EXPECT_EQ(none.OnFrame(15), nullptr);
}

// Entries are read as a stream of words taken three at a time, so line breaks carry no meaning:
// the first two cases lay out the same six numbers differently and have to give the same entries.
TEST(MovieTiming, ReadsWordsAcrossLines) {
    const struct {
        const char* text;
        bool ok;
        // The entries flattened to id, start, end, three numbers for each. It is empty when
        // nothing could be read.
        std::vector<int> numbers;
    } cases[] = {
        {"5 1000 2000\r\n6 2000 3000\r\n", true, {5, 1000, 2000, 6, 2000, 3000}},
        {"5\n1000 2000 6\n\n// a comment\n2000\n3000 // end\n",
         true,
         {5, 1000, 2000, 6, 2000, 3000}},
        {"5 1000 2000 6 2000\n", true, {5, 1000, 2000}}, // a short last entry is dropped
        {"", true, {}},
        // A word counts by its leading letters, digits and '_': a sign or what follows a digit
        // run is not read.
        {"-1 0 10\n", true, {0, 0, 10}},
        {"5 1000, 2000;\n", true, {5, 1000, 2000}},
        {"5 1000 99999999999\n", true, {5, 1000, INT32_MAX}},
        // A value holding a letter is no number: no subtitles at all.
        {"5 x 2000\n", false, {}},
        {"5 1000 2000 6 20o0 3000\n", false, {}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case. Where the read is refused, the list must come back empty
        // even if a good entry came before the bad value, as in the case with 20o0.
        std::vector<CMovieSubtitle> entries;
        EXPECT_EQ(ReadMovieTiming(c.text, entries), c.ok) << c.text;
        std::vector<int> numbers;
        for (const CMovieSubtitle& entry : entries) {
            numbers.push_back(entry.m_Id);
            numbers.push_back(entry.m_Start);
            numbers.push_back(entry.m_End);
        }
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    std::vector<CMovieSubtitle> entries;
    // The writer that the movie tests below use for their timing files has to produce text this
    // reader accepts.
    EXPECT_TRUE(ReadMovieTiming(BuildTimingFile({{1, 0, 500}, {2, 600, 900}}), entries));
    EXPECT_EQ(entries.size(), 2u);
}

// Held by the drawing hook while it records a call. The tests read the records without it, after
// PlayMovie has returned.
std::mutex g_DrawnLock;
// One text for each draw call in call order, so a subtitle shown on two frames is in here twice.
// These records are globals because the hooks that fill them capture nothing and cannot reach the
// fixture.
std::vector<std::u16string> g_Drawn;
// Font and size keep only the last draw call. SetUp does not reset them, so check them only in a
// test that has drawn something.
std::string g_DrawnFont;
int g_DrawnSize = 0;
// Each lookup is noted as the root index, a space and the path, which lets a test check the order
// in which the roots were asked.
std::vector<std::string> g_ArchiveLookups;
// Contents of the pretend archive: four bytes that are not part of the movie, then the movie
// itself.
std::string g_ArchiveBytes;

// Plays "Intro" on an 8 x 6 screen with a fake player of the same size and pixel format. Tests
// change the members below before calling Play to choose the frames, a failing start or a movie
// that does not end by itself.
class MovieTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetAudioLink(&m_Audio);
        ASSERT_TRUE(m_System.CreateScreen(8, 6, CPixelFormat::CodeR5G6B5));
        // The order matters: a movie is looked for under /game/ first, then under /disc/, and the
        // index in this list is the root number the archive hook receives.
        m_System.m_DataRoots = {"/game/", "/disc/"};
        // Shared with each player made, so the results can still be read once PlayMovie has
        // finished with its player.
        m_Record = std::make_shared<CFakeMovieRecord>();
        // The settings are read when the player is made, not now, so a test may still change them
        // after SetUp.
        m_Audio.m_MakePlayer = [this]() -> std::unique_ptr<CMoviePlayer> {
            ++m_PlayersMade;
            auto player = std::make_unique<CFakeMoviePlayer>(m_Record, m_Frames, 8, 6,
                                                             CPixelFormat::CodeR5G6B5);
            player->m_bHoldAtEnd = m_bHold;
            player->m_bStartFails = m_bStartFails;
            return player;
        };
        // Saved before the first hook is replaced; TearDown restores from this copy, otherwise the
        // test hooks would stay in force for later tests.
        m_SavedHooks = GetMovieHooks();
        GetMovieHooks().DrawSubtitle = [](CImage&, const CWString& text, const char* font,
                                          int size) {
            std::lock_guard<std::mutex> guard(g_DrawnLock);
            g_Drawn.emplace_back(text.GetText());
            g_DrawnFont = font;
            g_DrawnSize = size;
        };
        // Only root 1 holds the intro, which forces the search to go on after root 0 has answered
        // null.
        GetMovieHooks().OpenArchiveMember = [](int root, const char* path) -> std::FILE* {
            g_ArchiveLookups.push_back(std::to_string(root) + " " + path);
            if (root != 1 || std::string(path) != "Movies\\Intro.zqv") return nullptr;
            std::FILE* file = std::tmpfile();
            std::fwrite(g_ArchiveBytes.data(), 1, g_ArchiveBytes.size(), file);
            // Leaves the file positioned behind "head", as for a member in the middle of an
            // archive. The reader has to start from the current position and not rewind.
            std::fseek(file, 4, SEEK_SET);
            return file;
        };
        // Globals outlive the fixture, so the notes of the previous test have to go.
        g_Drawn.clear();
        g_ArchiveLookups.clear();
        g_ArchiveBytes = "headMOVIEDATA";
    }
    // A key press as the pump delivers it.
    void Press(int keyIndex) {
        // OnPumpKeyDown takes no argument; the key has to be in place before the call, as the
        // listener's log in the stop key test shows.
        m_System.m_LastKeyIndex = keyIndex;
        OnPumpKeyDown();
    }
    void TearDown() override {
        // The hooks and the link are undone before the base class is torn down. The link points at
        // a member of this fixture and must not be left installed after it.
        GetMovieHooks() = m_SavedHooks;
        SetAudioLink(nullptr);
        ShellTest::TearDown();
    }
    // Enters the file in the set of existing files and stores its bytes. Paths go in here in lower
    // case although the code under test asks for "Subs\Intro.cat" and the like, so the lookup has
    // to fold the case.
    void PutFile(const std::string& path, const std::string& bytes) {
        m_System.m_DataFiles.insert(path);
        m_System.m_DataFileBytes[path] = bytes;
    }
    // Timing entry 12 has no text in the catalog on purpose, and the catalog's second text belongs
    // to the third timing entry, so texts have to be matched by id and not by position.
    void PutSubtitles() {
        PutFile("subs\\intro.cat", BuildCatalog({{10, u"Bonjour"}, {11, u"Adieu"}}, true));
        PutFile("timing\\intro.tmc",
                BuildTimingFile({{10, 1000, 2000}, {12, 2000, 2500}, {11, 2500, 3000}}));
    }
    // The defaults give folders and a font; a test passes null to see what replaces them. The size
    // is fixed at 22.
    bool Play(const char* subs = "Subs\\", const char* timing = "Timing\\",
              const char* font = "Arial") {
        return PlayMovie("Movies\\", "Intro", subs, timing, font, 22);
    }

    CFakeAudioLink m_Audio;
    std::shared_ptr<CFakeMovieRecord> m_Record;
    // Frame numbers the player presents, in order. At 15 frames a second they run from 0 to 2666
    // ms and fall before, inside and between the entries of PutSubtitles.
    std::vector<int> m_Frames = {0, 15, 30, 31, 32, 38, 39, 40};
    // Keeps the movie going after its last frame until something stops it, which the stop key test
    // needs.
    bool m_bHold = false;
    bool m_bStartFails = false;
    // Counts a player whose start fails too, which tells "not found" (none made) from "not
    // started" (one made).
    int m_PlayersMade = 0;
    CMovieHooks m_SavedHooks;
};

TEST_F(MovieTest, PlaysFromTheFirstRootThatHoldsItWithSubtitles) {
    // Only the second root holds the movie. The part after the root is in lower case here, yet the
    // player has to receive the name in the case the caller used.
    m_System.m_HostFolders.insert("/disc/movies\\intro.zqv");
    PutSubtitles();
    ASSERT_TRUE(Play());
    EXPECT_EQ(m_Record->path, "/disc/Movies\\Intro.zqv");
    EXPECT_TRUE(m_Record->waited);
    EXPECT_EQ(m_Record->framesShown, 8);
    // Frames 15 and 30 show the first entry, 31 nothing, 32 (2133 ms) the entry whose id the
    // catalog lacks, empty; 38 (2533) steps past it and shows nothing; 39 and 40 the third.
    EXPECT_EQ(g_Drawn,
              (std::vector<std::u16string>{u"Bonjour", u"Bonjour", u"", u"Adieu", u"Adieu"}));
    EXPECT_EQ(g_DrawnFont, "Arial");
    EXPECT_EQ(g_DrawnSize, 22);
    // Every frame was copied to the screen and presented.
    EXPECT_EQ(m_System.m_FlipCount, 8);
    // One pixel stands for the picture. The expected value goes through the screen's own format,
    // so the comparison holds for the 16-bit pixel actually stored.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(3))[4],
              CPixelFormat::ColorToPixel(m_System.m_Screen.m_Format, 0xFF102030));
    EXPECT_EQ(m_Record->params.m_Mode, -21);
    EXPECT_EQ(m_Record->params.m_Flags, 0x8000);
    EXPECT_EQ(m_Record->params.m_pScreen, &m_System.m_Screen);
    EXPECT_TRUE(m_Record->options.m_bSound);
    EXPECT_EQ(m_Record->options.m_Fixed[1], 2);
}

// Subtitles need both files, and both readable. Missing or bad ones cost the subtitles only: the
// movie itself still plays and reports success.
TEST_F(MovieTest, WithoutCatalogOrTimingThereAreNoSubtitles) {
    m_System.m_HostFolders.insert("/game/movies\\intro.zqv");
    const struct {
        bool catalog;
        bool timing;
        const char* timingText;
    } cases[] = {{false, true, nullptr}, {true, false, nullptr}, {true, true, "10 x 2000\n"}};
    for (const auto& c : cases) {
        // The rounds share one fixture, so files left by the previous case have to be removed
        // first.
        m_System.m_DataFiles.clear();
        m_System.m_DataFileBytes.clear();
        PutSubtitles();
        // Only the entry in the set goes and the bytes stay behind, which is enough to make the
        // file count as missing.
        if (!c.catalog) m_System.m_DataFiles.erase("subs\\intro.cat");
        if (!c.timing) m_System.m_DataFiles.erase("timing\\intro.tmc");
        if (c.timingText) PutFile("timing\\intro.tmc", c.timingText);
        g_Drawn.clear();
        EXPECT_TRUE(Play());
        EXPECT_TRUE(g_Drawn.empty());
    }
    // A file that is no timing file is named in the warning.
    EXPECT_NE(std::string(GetMessageBuffer()).find("Timing\\Intro.tmc"), std::string::npos);
}

// Null folders mean the files are looked up by bare name, and a null font becomes "Times".
TEST_F(MovieTest, FolderlessSubtitlesAndTheDefaultFont) {
    m_System.m_HostFolders.insert("/game/movies\\intro.zqv");
    PutFile("intro.cat", BuildCatalog({{10, u"Bonjour"}}, false));
    // The entry lasts from 0 to 5000 ms and the last frame is at 2666 ms, so each of the eight
    // frames draws it.
    PutFile("intro.tmc", BuildTimingFile({{10, 0, 5000}}));
    ASSERT_TRUE(Play(nullptr, nullptr, nullptr));
    EXPECT_EQ(g_Drawn.size(), 8u);
    EXPECT_EQ(g_DrawnFont, "Times");
}

// Goes through the failures in turn: no file, so no player is made; a file whose player does not
// start; and no link at all, though the file is there and the start would now work.
TEST_F(MovieTest, NotFoundOrNotStarted) {
    EXPECT_FALSE(Play());
    EXPECT_EQ(m_PlayersMade, 0);
    m_System.m_HostFolders.insert("/game/movies\\intro.zqv");
    m_bStartFails = true;
    EXPECT_FALSE(Play());
    EXPECT_EQ(m_PlayersMade, 1);
    // Without the audio and video services no movie opens.
    SetAudioLink(nullptr);
    m_bStartFails = false;
    EXPECT_FALSE(Play());
}

// In this mode the movie comes from the archive hook as an open stream, so the player gets no
// path. The roots are asked in order until one answers.
TEST_F(MovieTest, BigFileModeReadsTheArchiveThroughAFileOfItsOwn) {
    m_System.m_bBigFileMode = true;
    ASSERT_TRUE(Play());
    EXPECT_EQ(g_ArchiveLookups,
              (std::vector<std::string>{"0 Movies\\Intro.zqv", "1 Movies\\Intro.zqv"}));
    // The stream begins after the four bytes the hook skipped: of "headMOVIEDATA" the player sees
    // "MOVIEDATA", and the record holds its first eight characters.
    EXPECT_EQ(m_Record->streamStart, "MOVIEDAT");
    EXPECT_TRUE(m_Record->path.empty());
    // A movie only on the hard disk is not found in BigFile mode.
    m_System.m_HostFolders.insert("/game/movies\\other.zqv");
    EXPECT_FALSE(PlayMovie("Movies\\", "Other", nullptr, nullptr, nullptr, 25));
}

TEST_F(MovieTest, StopKeysEndTheMovie) {
    m_System.m_HostFolders.insert("/game/movies\\intro.zqv");
    // Without this the movie could end by itself and the test would not show that the key did it.
    m_bHold = true;
    std::vector<std::string> log;
    ASSERT_TRUE(AddProcess(new CLogProcess(log, "listener", 100, 100), false, false, false));
    for (int key : {1, 28, 57, 156}) {
        // Player record, pump count and log are shared by the rounds, and the pump numbers below
        // count from zero in each.
        m_Record->stopped = false;
        m_System.m_PumpCount = 0;
        log.clear();
        // Another key is passed over; the stop key ends the movie at once. Both reach the
        // processes.
        m_System.m_OnPump = [this, key] {
            if (m_System.m_PumpCount == 3) Press(30);
            if (m_System.m_PumpCount == 10) Press(key);
        };
        ASSERT_TRUE(Play()) << key;
        EXPECT_TRUE(m_Record->stopped) << key;
        // The count stops at exactly 10: the movie ends in the pump that brought the key, with no
        // further one.
        EXPECT_EQ(m_System.m_PumpCount, 10) << key;
        EXPECT_EQ(log,
                  (std::vector<std::string>{"key down listener 30 0 0",
                                            "key down listener " + std::to_string(key) + " 0 0"}))
            << key;
    }
    // A stop key already held when the movie starts is no press: only a new press stops it.
    m_Record->stopped = false;
    // The key is down from the start, is let go at pump 5 and is pressed anew at pump 8. Ending at
    // 8 shows that the held key was not taken for a press.
    m_System.m_KeysDown = {28};
    m_System.m_PumpCount = 0;
    m_System.m_OnPump = [this] {
        if (m_System.m_PumpCount == 5) m_System.m_KeysDown.clear();
        if (m_System.m_PumpCount == 8) Press(28);
    };
    ASSERT_TRUE(Play());
    EXPECT_EQ(m_System.m_PumpCount, 8);
    // The callback acts on pump counts and would go on pressing keys in any later pumping.
    m_System.m_OnPump = nullptr;
    // After the movie a press reaches nobody's watch.
    Press(1);
}

// The service call takes no subtitle or timing folder, so both files lie without one. The null
// font again becomes "Times", and the size is passed on as given.
TEST_F(MovieTest, LogoMoviesGoThroughTheService) {
    InstallMovieServices();
    m_System.m_HostFolders.insert("/game/movies\\logok.zqv");
    PutFile("logok.cat", BuildCatalog({{1, u"Logo"}}, false));
    PutFile("logok.tmc", BuildTimingFile({{1, 0, 9000}}));
    EXPECT_TRUE(GetShellServices().PlayMovie("Movies\\", "LogoK", nullptr, 25));
    EXPECT_EQ(g_DrawnFont, "Times");
    EXPECT_EQ(g_DrawnSize, 25);
    EXPECT_FALSE(GetShellServices().PlayMovie("Movies\\", "LogoP", nullptr, 25));
}

} // namespace
