/*
 * Starts the whole platform on the headless host and checks what other libraries then get through
 * it: text conversion, warnings, the text device, the screen format and the local date in a save
 * header. OATHVALE_HOST is set before PlatformStartup, and PlatformShutdown ends each started test
 * because the host and hooks belong to the whole process. The viewport test needs no start-up and
 * checks only the stored description.
 */
#include "platform/platform.h"

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/platform_hooks.h"
#include "foundation/virtual_file.h"
#include "foundation/wstring.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/text_device.h"
#include "platform/code_page.h"
#include "platform/display.h"
#include "platform/headless_host.h"
#include "platform/window.h"
#include "user_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(PlatformStartup, InstallsTheHostAndTheFoundationHooks) {
    ::setenv("OATHVALE_HOST", "headless", 1);
    ASSERT_TRUE(PlatformStartup());
    CHeadlessHost* host = GetHeadlessHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(PlatformStartup()) << "a second start-up changes nothing";
    EXPECT_EQ(GetHeadlessHost(), host);

    // 8-bit text goes through the code page, warnings through a message box.
    ASSERT_TRUE(SetCodePage(1251));
    // Byte C0 is a Cyrillic letter in page 1251, and 80 is the euro sign in 1252. Changing the
    // page between the two shows that the conversion follows the current page, not the one at
    // start-up.
    EXPECT_EQ(AnsiToWide("\xC0"), u"\u0410");
    SetCodePage(1252);
    EXPECT_EQ(AnsiToWide("\x80"), u"\u20AC");
    WarningMessage("Unable to load font '%s %u'...", "Dral", 12u);
    ASSERT_FALSE(host->GetMessages().empty());
    EXPECT_EQ(host->GetMessages().back().caption, "Warning");
    EXPECT_EQ(host->GetMessages().back().text, "Unable to load font 'Dral 12'...");

    // The 2D text drawers draw through the platform's fonts.
    EXPECT_NE(GetTextDevice(), nullptr);

    // The screen format the 2D library reads is the display's.
    ASSERT_TRUE(SelectDisplayDevice("display", 640, 480, false, "Oathvale", 0, kDisplay2D));
    EXPECT_TRUE(GetScreenPixelFormat() == ScreenPixelFormat);
    EXPECT_EQ(GetScreenPixelFormat().GetCode(), GetSoftwareScreenFormat());
    // One shutdown undoes both start-up calls above, so start-ups are not counted.
    PlatformShutdown();
    EXPECT_FALSE(BackSurface);
    EXPECT_EQ(GetTextDevice(), nullptr);
}

class CNoThumbnail : public CSaveThumbnail {
public:
    // BeginSave is given a thumbnail, but the test reads only the header, so four bytes are
    // enough.
    bool WriteTga(CVirtualFile& file) const override { return file.Write("TGA!", 4); }
};

CUtcTime SaveTime() {
    return CUtcTime{3, 16, 12, 2026, 13, 45, 7};
}

// Once the platform runs, a save's header gives the date and time of the save in the player's
// own format, as the load list shows them.
TEST(PlatformStartup, SavesShowTheirDateInThePlayersFormat) {
    CUserLocale user;
    ASSERT_TRUE(CUserLocale::Installed("de_DE.UTF-8"));
    CUserLocale::Set("LANG", "de_DE.UTF-8");
    // In TZ strings the sign is reversed: CET-1 lies one hour ahead of UTC, with no summer time.
    // The save at 13:45:07 UTC must therefore show as 14:45:07.
    CUserLocale::Set("TZ", "CET-1");
    ::setenv("OATHVALE_HOST", "headless", 1);
    ASSERT_TRUE(PlatformStartup());
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("saves-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Profiles" / "USER01");
    GetDataRoots().Add((root.string() + "\\").c_str());
    SetUtcTimeHook(SaveTime);
    const CNoThumbnail thumbnail;
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', &thumbnail, false));
    ASSERT_TRUE(CArchiveWriter::BeginSection("Int") && CArchiveWriter::WriteUInt("Side", 0) &&
                CArchiveWriter::WriteUInt("Quest", 1) && CArchiveWriter::WriteUInt("Chapt", 1));
    ASSERT_TRUE(CArchiveWriter::Close());
    // The save was written with 'C' and is asked for with 'c': the case of the letter must not
    // matter.
    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'c', false));
    EXPECT_STREQ(GetSaveHeader().m_Date, "16.12.2026");
    EXPECT_STREQ(GetSaveHeader().m_Time, "14:45:07");

    // The reader lets go of the save before its folder is deleted, and the fixed clock and data
    // root are removed so that later tests do not inherit them.
    ReleaseSaveReader();
    SetUtcTimeHook(nullptr);
    ClearDataRoots();
    std::filesystem::remove_all(root);
    PlatformShutdown();
}

TEST(PlatformStartup, ViewportKeepsTheRectangle) {
    // Both corners belong to the rectangle, so the width is 109 - 10 + 1 = 100 and the height 219
    // - 20 + 1 = 200.
    CDirect3DViewport::Viewport(CRect(10, 20, 109, 219));
    const D3DVIEWPORT2& viewport = CDirect3DViewport::GetDescription();
    EXPECT_EQ(viewport.dwX, 10u);
    EXPECT_EQ(viewport.dwY, 20u);
    EXPECT_EQ(viewport.dwWidth, 100u);
    EXPECT_EQ(viewport.dwHeight, 200u);
    EXPECT_EQ(viewport.dvClipX, -1.0f);
    CDirect3DViewport::Release();
    EXPECT_EQ(CDirect3DViewport::GetDescription().dwWidth, 0u);
}

} // namespace
