#include "platform/platform.h"

#include "foundation/errors.h"
#include "foundation/wstring.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/text_device.h"
#include "platform/code_page.h"
#include "platform/display.h"
#include "platform/headless_host.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    PlatformShutdown();
    EXPECT_FALSE(BackSurface);
    EXPECT_EQ(GetTextDevice(), nullptr);
}

TEST(PlatformStartup, ViewportKeepsTheRectangle) {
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
