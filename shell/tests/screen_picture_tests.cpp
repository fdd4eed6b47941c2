/*
 * Tests how the shell draws full-screen pictures from its data files and how it fades between a
 * picture and black. The fixture names the screens folder, creates a tiny 16-bit screen and
 * installs a clock that moves whenever it is read, so a timed fade advances without real waiting.
 * A test stores picture bytes in the fake system under a lower-case path, calls the shell, and
 * then reads pixels from the frames the fake system kept.
 */
#include "foundation/task.h"
#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "testing/tga_writer.h"
#include "testing/tgp_writer.h"

namespace {

// A clock that moves a tenth of a second each time it is read.
class CSteppingClock final : public CClockSource {
public:
    double Now() override { return m_Time += 0.1; }
    double m_Time = 0;
};

class ScreenPictureTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        GetShellSettings().m_ScreensDir = "Screens";
        // Four by two gives eight pixels, the same size as the pictures Tga builds, so a loop over
        // indexes 0 to 7 covers a whole frame.
        m_System.CreateScreen(4, 2, CPixelFormat::CodeR5G6B5);
        SetClockSource(&m_Clock);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the pointer to it is withdrawn before the
        // fixture goes.
        SetClockSource(nullptr);
        ShellTest::TearDown();
    }
    void Tga(const std::string& path, uint32_t colour) {
        CTgaWriterPicture picture;
        picture.width = 4;
        picture.height = 2;
        picture.pixels.assign(8, colour);
        m_System.m_DataFileBytes[Lower(path)] = BuildTga(picture);
    }
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // A pixel takes two bytes, low byte first: 0x00 followed by 0xF8 gives 0xF800.
    uint16_t Pixel(const std::vector<uint8_t>& frame, int index) const {
        return static_cast<uint16_t>(frame[index * 2] | frame[index * 2 + 1] << 8);
    }
    CSteppingClock m_Clock;
};

TEST_F(ScreenPictureTest, TgaPictureIsDrawnOncePerBufferOfTheChain) {
    Tga("Screens\\800x600\\Couv.tga", 0xFFFF0000);
    m_System.m_bKeepFrames = true;
    EXPECT_TRUE(ShowCoverPicture(false));
    ASSERT_EQ(m_System.m_Frames.size(), 3u);
    // The opaque red 0xFFFF0000 keeps its five red bits in 5-6-5 format, which is 0xF800.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Pixel(m_System.m_Frames.back(), i), 0xF800);
}

TEST_F(ScreenPictureTest, PackedPictureComesFirstAndTheFolderFollowsTheWidth) {
    m_System.m_DisplayWidth = 640;
    Tga("Screens\\640x480\\Map.tga", 0xFFFF0000);
    const std::vector<uint16_t> pixels(8, 0x07E0);
    // Both files answer to the name Map. The TGA would give red, 0xF800, and the packed picture
    // gives green, 0x07E0, so the pixel tells which one was drawn.
    m_System.m_DataFileBytes["screens\\640x480\\map.tgp"] = BuildTgp(4, 2, pixels);
    m_System.m_bKeepFrames = true;
    EXPECT_TRUE(ShowScreenPicture("Map", false));
    ASSERT_FALSE(m_System.m_Frames.empty());
    EXPECT_EQ(Pixel(m_System.m_Frames.back(), 5), 0x07E0);
}

TEST_F(ScreenPictureTest, MissingOrBrokenPicturesDrawNothing) {
    EXPECT_FALSE(ShowScreenPicture("Couv", false));
    m_System.m_DataFileBytes["screens\\800x600\\couv.tgp"] = std::string(50, '\x7f');
    EXPECT_FALSE(ShowScreenPicture("Couv", false));
    Tga("Screens\\800x600\\Other.tga", 0xFFFFFFFF);
    // A TGA header takes 18 bytes, so a file cut to 20 has at most two bytes left for its pixels.
    m_System.m_DataFileBytes["screens\\800x600\\other.tga"].resize(20);
    EXPECT_FALSE(ShowScreenPicture("Other", false));
    EXPECT_EQ(m_System.m_FlipCount, 0);
}

TEST_F(ScreenPictureTest, NoScreenNoPicture) {
    Tga("Screens\\800x600\\Couv.tga", 0xFFFF0000);
    m_System.m_bHasScreen = false;
    EXPECT_FALSE(ShowCoverPicture(false));
}

TEST_F(ScreenPictureTest, FadeInRisesFromBlackToThePicture) {
    Tga("Screens\\800x600\\Couv.tga", 0xFFFFFFFF);
    m_System.m_bKeepFrames = true;
    EXPECT_TRUE(ShowCoverPicture(true));
    ASSERT_GT(m_System.m_Frames.size(), 4u);
    // Below 0x8000 the top red bit is clear, so the first frame of a white picture is still dark.
    EXPECT_LT(Pixel(m_System.m_Frames.front(), 0), 0x8000);
    EXPECT_EQ(Pixel(m_System.m_Frames.back(), 0), 0xFFFF);
}

TEST_F(ScreenPictureTest, FadeToBlackEndsBlack) {
    Tga("Screens\\800x600\\Couv.tga", 0xFFFFFFFF);
    ShowCoverPicture(false);
    // Frames are kept only from here on, so the front frame belongs to the fade and not to the
    // picture shown before it.
    m_System.m_bKeepFrames = true;
    FadeScreenToBlack();
    ASSERT_GT(m_System.m_Frames.size(), 3u);
    EXPECT_GT(Pixel(m_System.m_Frames.front(), 0), 0x8000);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Pixel(m_System.m_Frames.back(), i), 0);
}

} // namespace
