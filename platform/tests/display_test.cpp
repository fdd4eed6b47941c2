/*
 * Checks how a display is selected and published, and how texture formats and usable hardware are
 * judged. The fixture-based tests call SelectDisplayDevice, SetSoftwareScreenFormat or the
 * DirectDraw driver calls, then read shared globals such as DisplayKind, ScreenPixelFormat and
 * DisplayModeChanged. These globals keep their values between calls, so a flag has to be reset
 * before the call whose effect on it is being tested. The format and hardware tests select no
 * display and run tables of inputs through one function each.
 */
#include "platform_fixture.h"

#include "platform/system.h"

namespace {

// Adds nothing to the fixture, but gives these tests a suite name of their own; m_pHost comes from
// the base class.
class DisplaySelection : public CDisplayFixture {};

TEST_F(DisplaySelection, TwoDimensionalDisplayRaisesBothSoftwareFlags) {
    ASSERT_TRUE(ListDisplayDevices());
    // An assertion rather than an expectation, because the next line dereferences the head of this
    // list.
    ASSERT_EQ(DisplayDevices.GetCount(), 1);
    auto* device = static_cast<CDisplayDevice*>(DisplayDevices.GetHead());
    EXPECT_STREQ(device->GetName(), "display");
    EXPECT_FALSE(device->m_bUsableHardware);
    for (uint32_t kind : {kDisplay2D, kDisplayDirect3D, kDisplayDirect3DSoftwareWarp}) {
        // Reset on each pass, or the true values left by the first kind would let the later kinds
        // pass without setting anything.
        SoftwareWarpFlag = false;
        SoftwareDisplayFlag = false;
        DisplayModeChanged = false;
        ASSERT_TRUE(SelectDisplayDevice("display", 800, 600, false, "Oathvale", 0, kind));
        EXPECT_TRUE(SoftwareWarpFlag);
        EXPECT_TRUE(SoftwareDisplayFlag);
        EXPECT_TRUE(DisplayModeChanged);
        EXPECT_EQ(DisplayKind, kind);
        EXPECT_EQ(DisplayWidth, 800u);
        EXPECT_EQ(DisplayHeight, 600u);
        // Holds for the Direct3D kinds too: DisplayKind records the kind asked for, yet no
        // Direct3D device is created here.
        EXPECT_EQ(CDirect3D::GetDevice(), nullptr);
        EXPECT_FALSE(m_pHost->IsCursorVisible());
    }
    ClearModeChanged();
    EXPECT_FALSE(DisplayModeChanged);
}

TEST_F(DisplaySelection, FailedSelectionKeepsEveryPublishedValue) {
    // The size and full-screen flag differ from those of the failing call below, so a value
    // written before the failure would show up: 640 would become 1024, for instance.
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, true, "Oathvale", 0, kDisplay2D));
    // Taken by value, so it still holds the old format if the failing call changes the global.
    const CPixelFormat format = ScreenPixelFormat;
    // The successful selection raised this flag; it is lowered so that the check after the failing
    // call means something.
    DisplayModeChanged = false;
    EXPECT_FALSE(SelectDisplayDevice("no such adapter", 1024, 768, false, "Oathvale", 0, 1));
    EXPECT_TRUE(DisplayDeviceName == "display");
    EXPECT_EQ(DisplayKind, kDisplay2D);
    EXPECT_EQ(DisplayWidth, 640u);
    EXPECT_EQ(DisplayHeight, 480u);
    EXPECT_TRUE(DisplayFullScreen);
    EXPECT_TRUE(ScreenPixelFormat == format);
    EXPECT_FALSE(DisplayModeChanged);
    // Driver names are exact.
    EXPECT_FALSE(SelectDirectDrawDriver("Display"));
}

TEST_F(DisplaySelection, ScreenIsSixteenBitInEitherFormat) {
    for (uint32_t code : {CPixelFormat::CodeR5G5B5, CPixelFormat::CodeR5G6B5}) {
        SetSoftwareScreenFormat(code);
        ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplay2D));
        EXPECT_EQ(ScreenPixelFormat.GetCode(), code);
        EXPECT_EQ(ScreenSurface.m_Format.m_Bpp, 16u);
        // The host's frame format is read after a flip, so that it describes a frame shown with
        // the format set in this pass.
        MainWindow->Flip();
        EXPECT_EQ(m_pHost->IsFrameRgb565(), code == CPixelFormat::CodeR5G6B5);
    }
    // Replaces the loop's last code, CodeR5G6B5, before the window is opened directly.
    SetSoftwareScreenFormat(0);
    // A window asked for a deeper format still gets a 16-bit screen.
    MainWindow->Open(640, 480, CPixelFormat::FromCode(CPixelFormat::CodeX8R8G8B8), 0,
                     CPixelFormat(), "Oathvale");
    EXPECT_EQ(ScreenSurface.m_Format.m_Bpp, 16u);
}

TEST_F(DisplaySelection, DriverListIsEnumeratedOnceAndSelectionReleasesTheDisplay) {
    // The list may already have been enumerated in this process, so the count is compared with its
    // earlier value. Two DriverBegin calls may add at most one: 0 becomes 1, and 1 stays 1.
    const int before = CDirectDraw::GetEnumerationCount();
    CDirectDraw::DriverBegin();
    CDirectDraw::DriverBegin();
    EXPECT_LE(CDirectDraw::GetEnumerationCount(), before + 1);
    EXPECT_GE(CDirectDraw::GetEnumerationCount(), 1);
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplay2D));
    // Shows that a back surface exists first, so its absence below is the work of
    // SelectDirectDrawDriver.
    ASSERT_TRUE(BackSurface);
    ASSERT_TRUE(SelectDirectDrawDriver("display"));
    EXPECT_FALSE(BackSurface);
    EXPECT_EQ(ScreenSurface.GetSurface(), nullptr);
    EXPECT_EQ(CDirectDraw::GetDisplayModes().size(), 6u);
}

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

TEST(DisplayFormats, AlphaTextureFormatChoice) {
    const CPixelFormat a1 = Format(CPixelFormat::CodeA1R5G5B5);
    const CPixelFormat a4 = Format(CPixelFormat::CodeA4R4G4B4);
    const CPixelFormat a8 = Format(CPixelFormat::CodeA8R8G8B8);
    const CPixelFormat r565 = Format(CPixelFormat::CodeR5G6B5);
    struct CCase {
        std::vector<CPixelFormat> formats;
        bool found;
        CPixelFormat expected;
    };
    // The first 16-bit format with alpha wins, in list order: a1 beats the later a4, and a4 is
    // taken once r565 is passed over. The 32-bit a8 is not accepted, even when nothing else has
    // alpha.
    const CCase cases[] = {
        {{a1, a4, a1}, true, a1},
        {{r565, a4, a8}, true, a4},
        {{a8, r565}, false, CPixelFormat()},
        {{}, false, CPixelFormat()},
    };
    for (const CCase& c : cases) {
        // Made anew for each case; when nothing is found it must still equal a default format.
        CPixelFormat chosen;
        EXPECT_EQ(ChooseAlphaTextureFormat(c.formats, chosen), c.found);
        EXPECT_TRUE(chosen == c.expected);
    }
}

TEST(DisplayFormats, MaxAlphaTextureFormatChoice) {
    const CPixelFormat a1 = Format(CPixelFormat::CodeA1R5G5B5);
    const CPixelFormat a4 = Format(CPixelFormat::CodeA4R4G4B4);
    const CPixelFormat a8 = Format(CPixelFormat::CodeA8R8G8B8);
    CPixelFormat a8r5;
    // The colour masks 0x1F0000, 0x3E0 and 0x1F have five bits each, while the alpha mask
    // 0xFF000000 has eight.
    a8r5.Set(32, CPixelFormat::Rgb | CPixelFormat::Alpha, 0, 0x1F0000, 0x3E0, 0x1F, 0xFF000000);
    struct CCase {
        std::vector<CPixelFormat> formats;
        bool found;
        CPixelFormat expected;
    };
    // Here the most alpha bits win whatever the order, so a8 is chosen from both the first and the
    // last place. Unlike the choice above, 32-bit formats count.
    const CCase cases[] = {
        {{a1, a4, a8}, true, a8}, {{a8, a4, a1}, true, a8},
        {{a4, a8r5}, true, a4}, // 8 alpha bits over 5 red bits never qualify
        {{a1, a1}, true, a1},     {{Format(CPixelFormat::CodeR5G6B5)}, false, CPixelFormat()},
    };
    for (const CCase& c : cases) {
        CPixelFormat chosen;
        EXPECT_EQ(ChooseMaxAlphaTextureFormat(c.formats, chosen), c.found);
        EXPECT_TRUE(chosen == c.expected);
    }
}

TEST(DisplayFormats, UsableHardwareNeedsDepthAndAlphaCompare) {
    struct CCase {
        uint32_t depths;
        uint32_t alphaCaps;
        bool usable;
    };
    // Both conditions must hold. DDBD_16 has to be among the depths, so 0x100 alone fails even
    // with compare bits 0x7; of the compare bits, 0x1 or 0x4 is enough by itself, while 0x8 is
    // not.
    const CCase cases[] = {{DDBD_16, 0x1, true},
                           {DDBD_16 | 0x100, 0x4, true},
                           {0x100, 0x7, false},
                           {DDBD_16, 0x8, false}};
    for (const CCase& c : cases) {
        Direct3DDevice device;
        // The same in each case, so the result can vary only with the two capability fields.
        device.name = "Direct3D HAL";
        device.halDescription.dwDeviceZBufferBitDepth = c.depths;
        device.halDescription.dwAlphaCmpCaps = c.alphaCaps;
        EXPECT_EQ(HasUsableHardware(device), c.usable);
    }
}

} // namespace
