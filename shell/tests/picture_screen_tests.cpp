/*
 * Checks the full-screen picture and the map built on it, by drawing to an 8 x 6 16-bit screen and
 * reading pixels back. Pictures of one plain colour are put into the fake data files, Begin loads
 * them, Run moves the fade and the closing on, and Draw puts the result on the screen. Time comes
 * from a clock that the tests set by hand, so each fade step is reached exactly. Run has to come
 * before Draw in a frame for the drawn level to match the state.
 */
#include "data_root_fixture.h"
#include "foundation/errors.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "shell/picture_screen.h"
#include "shell_clock.h"
#include "testing/tga_writer.h"
#include "testing/tgp_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;
constexpr uint16_t kTgpColour = 0x07E0;     // green in r5g6b5
constexpr uint32_t kTgaColour = 0xFFFF0000; // red
// Pure blue, which is what clearing with 0xFF0000FF leaves in r5g6b5. It differs from both picture
// colours, so an undrawn pixel is recognised.
constexpr uint16_t kScreenColour = 0x001F;

// A picture of one colour gives the same value wherever a test looks. The size defaults to that of
// the screen.
std::string Tgp(uint16_t colour, int width = kWidth, int height = kHeight) {
    std::vector<uint16_t> pixels(static_cast<size_t>(width * height), colour);
    return BuildTgp(width, height, pixels);
}

std::string Tga(uint32_t colour) {
    CTgaWriterPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.assign(kWidth * kHeight, colour);
    return BuildTga(picture);
}

class PictureScreenTest : public DataRootTest {
protected:
    void SetUp() override {
        DataRootTest::SetUp();
        ASSERT_TRUE(m_System.CreateScreen(kWidth, kHeight, CPixelFormat::CodeR5G6B5));
        ClearImage(m_System.m_Screen, 0xFF0000FF);
    }
    // Reads the row as 16-bit pixels, which holds only for the r5g6b5 screen made in SetUp.
    // Coordinates are not checked and have to lie within 8 x 6.
    uint16_t Pixel(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(y))[x];
    }
    // Stands still until a test moves it, so fades advance only by the times written in the tests.
    CManualClock m_Clock;
};

// Both kinds of file exist for "Couv" and the green packed one has to win; "Other" has only the
// TGA. With neither file, Begin answers false.
TEST_F(PictureScreenTest, PackedPictureComesBeforeTheTga) {
    m_System.m_DataFileBytes["screens\\couv.tgp"] = Tgp(kTgpColour);
    m_System.m_DataFileBytes["screens\\couv.tga"] = Tga(kTgaColour);
    m_System.m_DataFileBytes["screens\\other.tga"] = Tga(kTgaColour);
    CPictureScreen packed("Screens\\", "Couv", false, false, false);
    ASSERT_TRUE(packed.Begin());
    packed.Draw();
    EXPECT_EQ(Pixel(3, 2), kTgpColour);
    CPictureScreen tga("Screens\\", "Other", false, false, false);
    ASSERT_TRUE(tga.Begin());
    tga.Draw();
    // Red as r5g6b5: the five red bits full, 31 x 2048 = 0xF800.
    EXPECT_EQ(Pixel(3, 2), 0xF800);
    CPictureScreen missing("Screens\\", "None", false, false, false);
    EXPECT_FALSE(missing.Begin());
}

TEST_F(PictureScreenTest, ABadPackedPictureIsRefusedNamingTheFile) {
    std::string bad = Tgp(kTgpColour);
    // A packed length far beyond the file.
    bad[40] = '\xFF';
    bad[41] = '\xFF';
    bad[42] = '\xFF';
    m_System.m_DataFileBytes["screens\\couv.tgp"] = bad;
    // A picture larger than the file could ever unpack to.
    std::string huge = Tgp(kTgpColour);
    // Only the size bytes change; the data behind them is still that of an 8 x 6 picture.
    huge[0] = huge[1] = huge[4] = huge[5] = '\x7F';
    m_System.m_DataFileBytes["screens\\huge.tgp"] = huge;
    for (const char* name : {"Couv", "Huge"}) {
        CPictureScreen picture("Screens\\", name, false, false, false);
        EXPECT_FALSE(picture.Begin()) << name;
        // The message has to hold folder and name as the caller wrote them, not in the lower case
        // used for the lookup.
        EXPECT_NE(std::strstr(GetMessageBuffer(), (std::string("Screens\\") + name).c_str()),
                  nullptr)
            << GetMessageBuffer();
    }
    // As the cover it ends the program, as any cover that does not start.
    CProcess* cover = new CPictureScreen("Screens\\", "Couv", false, false, false);
    EXPECT_THROW(AddProcess(cover, true, false, true), CFakeExit);
    // The exit is an exception here, so control comes back and the test has to take the cover off
    // the list and delete it itself.
    RemoveProcess(cover);
    delete cover;
}

// The three flags are fade, close on click, and end when closed. The rows are one run in time
// order: a click at 100.5, during the fade-in, is remembered, the picture is reached at 101.1, and
// the fade-out begins with the next frame.
TEST_F(PictureScreenTest, FadesInWaitsForAClickAndFadesOut) {
    m_System.m_DataFileBytes["screens\\map.tgp"] = Tgp(kTgpColour);
    CPictureScreen picture("Screens\\", "Map", true, true, true);
    ASSERT_TRUE(picture.Begin());
    // Negative, so they cannot be mistaken for a 16-bit pixel value; the exact comparison below
    // runs only for values from 0 up.
    constexpr int kUnchecked = -1, kMixed = -2;
    // A fade's last frame is its last level again: the target at 31/32 of each channel.
    constexpr uint16_t kPictureAtLastLevel = 0x07A0; // green 63 -> 61
    constexpr uint16_t kScreenAtLastLevel = 0x001E;  // blue 31 -> 30
    const struct {
        double at;
        bool click;
        int state;
        int screen; // a pixel value, kMixed or kUnchecked
    } steps[] = {
        // The first level of a fade already scales the picture: no exact colour there.
        {100.0, false, CPictureScreen::kFadingIn, kUnchecked},
        {100.5, true, CPictureScreen::kFadingIn, kMixed}, // a click while fading in waits
        {101.1, false, CPictureScreen::kShown, kPictureAtLastLevel},
        {101.2, false, CPictureScreen::kFadingOut, kUnchecked}, // then the fade-out starts at once
        {101.7, false, CPictureScreen::kFadingOut, kMixed},
        {102.3, false, CPictureScreen::kFadedOut, kScreenAtLastLevel},
    };
    for (const auto& step : steps) {
        m_Clock.m_Now = step.at;
        // The click arrives before the frame's Run, as input would.
        if (step.click) picture.OnLButtonUp(1, 1, 0);
        EXPECT_EQ(picture.Run(), 1);
        picture.Draw();
        EXPECT_EQ(picture.m_FadeState, step.state) << step.at;
        const uint16_t pixel = Pixel(2, 2);
        if (step.screen >= 0) {
            EXPECT_EQ(pixel, step.screen) << step.at;
        }
        if (step.screen == kMixed) {
            // Halfway through a fade the pixel may be neither the old screen nor the plain
            // picture. Its exact value is left open.
            EXPECT_NE(pixel, kScreenColour) << step.at;
            EXPECT_NE(pixel, kTgpColour) << step.at;
        }
        EXPECT_FALSE(picture.m_bModalDone) << step.at;
    }
    // The faded-out frame is still drawn with the screen unfinished; it takes one more Run to set
    // the done flag and result 1.
    picture.Run();
    EXPECT_TRUE(picture.m_bModalDone);
    EXPECT_EQ(picture.m_ModalResult, 1);
}

// Without a click the picture stays. At 101.1 the fade's last level is drawn, slightly dark at
// 0x07A0, and only the frame at 101.2 brings the full 0x07E0.
TEST_F(PictureScreenTest, TheFrameAfterTheFadeInShowsThePictureItself) {
    m_System.m_DataFileBytes["screens\\map.tgp"] = Tgp(kTgpColour);
    CPictureScreen picture("Screens\\", "Map", true, true, true);
    ASSERT_TRUE(picture.Begin());
    for (double at : {100.0, 101.1, 101.2}) {
        m_Clock.m_Now = at;
        picture.Run();
        picture.Draw();
    }
    EXPECT_EQ(picture.m_FadeState, CPictureScreen::kShown);
    EXPECT_EQ(Pixel(2, 2), kTgpColour);
}

// Closing takes both flags, close on click and end when closed. Each of the first two screens
// lacks one of them and stays open; the third has both and, having no fade, is done at the first
// Run after the click.
TEST_F(PictureScreenTest, ClicksEndOnlyWhatShouldEnd) {
    m_System.m_DataFileBytes["screens\\couv.tgp"] = Tgp(kTgpColour);
    // The cover: no fade, no end when closed; a click never ends it.
    CPictureScreen cover("Screens\\", "Couv", false, true, false);
    ASSERT_TRUE(cover.Begin());
    EXPECT_FALSE(cover.OnLButtonUp(0, 0, 0));
    cover.Run();
    EXPECT_FALSE(cover.m_bModalDone);
    // Not closing on click: the click is not even noted.
    CPictureScreen still("Screens\\", "Couv", false, false, true);
    ASSERT_TRUE(still.Begin());
    still.OnLButtonUp(0, 0, 0);
    still.Run();
    EXPECT_FALSE(still.m_bModalDone);
    CPictureScreen closing("Screens\\", "Couv", false, true, true);
    ASSERT_TRUE(closing.Begin());
    closing.OnLButtonUp(0, 0, 0);
    closing.Run();
    EXPECT_TRUE(closing.m_bModalDone);
}

// The circle is cut into eight steps of 45 degrees, rounded down: 44 gives 0, 45 gives 1 and 359
// gives 7. The second argument adds 8 and so picks from the other set of eight arrows.
TEST(MapArrows, HeadingToArrow) {
    const struct {
        unsigned angle;
        unsigned outdoors;
    } cases[] = {{0, 0}, {44, 0}, {45, 1}, {90, 2}, {180, 4}, {315, 7}, {359, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(CMapScreen::ArrowIndex(c.angle, false), c.outdoors) << c.angle;
        EXPECT_EQ(CMapScreen::ArrowIndex(c.angle, true), c.outdoors + 8) << c.angle;
    }
}

// Each of the 16 arrows has its own colour, 0x2000 plus its number, so the pixel at the player's
// place tells which one was drawn.
TEST_F(PictureScreenTest, MapShowsOneArrowAtThePlayer) {
    for (unsigned i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "map%02uc", i);
        PutSprite("maps", name, static_cast<uint16_t>(0x2000 + i), 1);
    }
    m_System.m_DataFileBytes["screens\\map007.tgp"] = Tgp(kTgpColour);
    // The number is padded to three digits: 7 gives the name "Map007" and the picture map007. The
    // arrows are loaded by the constructor, before Begin.
    CMapScreen map(7, "Screens\\", "Maps\\", false, false);
    EXPECT_STREQ(map.GetName(), "Map007");
    EXPECT_EQ(map.m_pSprites->GetSprites().GetCount(), 16);
    ASSERT_TRUE(map.Begin());
    map.m_MapX = 3;
    map.m_MapY = 4;
    const struct {
        unsigned angle;
        bool inZi;
        unsigned arrow;
    } cases[] = {{359, false, 7}, {44, false, 0}, {45, false, 1}, {45, true, 9}, {0, true, 8}};
    for (const auto& c : cases) {
        map.m_Angle = c.angle;
        map.m_bInZi = c.inZi;
        m_Clock.m_Now += 2.0; // past the fade-in
        map.Draw();
        EXPECT_EQ(map.m_Sprite, c.arrow) << c.angle;
        EXPECT_EQ(Pixel(3, 4), 0x2000 + c.arrow) << c.angle;
        // The same map is drawn for each case, so this also shows that the arrow of the case
        // before was hidden again.
        int visible = 0;
        for (CSprite* sprite = map.m_pSprites->First(); sprite; sprite = map.m_pSprites->Next())
            visible += sprite->IsVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1);
    }
}

} // namespace
