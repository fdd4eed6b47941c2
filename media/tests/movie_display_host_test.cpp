#include "gfx2d/memory_image.h"
#include "media/movie_display.h"
#include "platform/headless_host.h"
#include "platform/window_class.h"

#include <gtest/gtest.h>

#include <memory>

namespace movie_display_host_test {

using namespace Tarrok;

namespace {

char g_HostInstance;
constexpr const char* kHostClass = "HostMovieClass";

// The movie display on the host's own DirectDraw (no client surfaces, no stand-in factory): the
// mode it sets, the surfaces it makes and what the host shows.
class HostMovieDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<CHeadlessHost>();
        m_pHost = host.get();
        SetHost(std::move(host));
        CWindowClass windowClass;
        if (!GetWindowClassInfo(&g_HostInstance, kHostClass, windowClass)) {
            windowClass.m_pInstance = &g_HostInstance;
            windowClass.m_Name = kHostClass;
            ASSERT_TRUE(RegisterWindowClass(windowClass));
        }
    }

    // A display with its own window and the host's DirectDraw, for a picture of that size.
    void Prepare(CMovieDisplay& display, uint32_t width, uint32_t height, uint32_t depth) {
        display.SetInstance(&g_HostInstance);
        display.SetPictureSize(width, height, depth);
        ASSERT_EQ(display.SetDirectDraw(nullptr), 0);
        ASSERT_EQ(display.TakeClass(kHostClass), 0);
        ASSERT_EQ(display.AttachWindow(nullptr), 0);
    }

    // A picture surface of the display's format, every pixel `colour`.
    static std::unique_ptr<CImage> Picture(CMovieDisplay& display, uint32_t width, uint32_t height,
                                           uint16_t colour) {
        int code = -1;
        std::unique_ptr<CImage> picture = display.CreatePictureSurface(width, height, &code);
        EXPECT_EQ(code, 0);
        if (!picture) return nullptr;
        CImageLock lock(*picture, kImageLockWrite);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                *reinterpret_cast<uint16_t*>(picture->PixelAddress(int(x), int(y))) = colour;
        return picture;
    }

    uint16_t Shown(int x, int y) const {
        return m_pHost->GetFrame()[size_t(y) * size_t(m_pHost->GetFrameWidth()) + size_t(x)];
    }

    CHeadlessHost* m_pHost = nullptr;
};

TEST_F(HostMovieDisplay, FullScreenSetsAModeOfTheDriverAndShowsTheCentredPicture) {
    struct Case {
        uint32_t width, height, depth;
        int code;           // of the full-screen set-up
        uint32_t modeWidth; // the screen the host opens
        uint32_t modeHeight;
    };
    // The driver has 640 x 480, 800 x 600 and 1024 x 768 at 15 and 16 bits: another mode falls
    // back to 640 x 480, except where 640 wide was the mode refused.
    const Case cases[] = {
        {640, 480, 16, 0, 640, 480}, {800, 600, 15, 0, 800, 600}, {1024, 768, 16, 0, 1024, 768},
        {512, 384, 16, 0, 640, 480}, {320, 240, 15, 0, 640, 480}, {640, 400, 16, -23, 0, 0},
        {640, 480, 24, -23, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
        SetHost(std::make_unique<CHeadlessHost>());
        m_pHost = GetHeadlessHost();
        CMovieDisplay display;
        Prepare(display, c.width, c.height, c.depth);
        ASSERT_EQ(display.FullScreenSetUp(), c.code);
        if (c.code != 0) {
            EXPECT_FALSE(m_pHost->IsDisplayOpen());
            continue;
        }
        EXPECT_TRUE(m_pHost->IsFullScreen());
        EXPECT_EQ(m_pHost->GetCaption(), "Tarrok 0.2");
        EXPECT_EQ(m_pHost->GetDisplayWidth(), int(c.modeWidth));
        EXPECT_EQ(m_pHost->GetDisplayHeight(), int(c.modeHeight));
        EXPECT_EQ(display.Depth(), c.depth);
        ASSERT_NE(display.Back(), nullptr);
        EXPECT_NE(display.Back(), display.Primary());
        const uint16_t white = c.depth == 15 ? 0x7FFF : 0xFFFF;
        std::unique_ptr<CImage> picture = Picture(display, c.width, c.height, white);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(display.PresentPicture(picture.get(), DDBLTFAST_WAIT), 0);
        EXPECT_EQ(m_pHost->GetFrameCount(), 0); // drawn in the back buffer, shown at the flip
        ASSERT_EQ(display.Flip(), 0);
        ASSERT_EQ(m_pHost->GetFrameCount(), 1);
        ASSERT_EQ(m_pHost->GetFrameWidth(), int(c.modeWidth));
        ASSERT_EQ(m_pHost->GetFrameHeight(), int(c.modeHeight));
        EXPECT_EQ(m_pHost->IsFrameRgb565(), c.depth == 16);
        const int left = int(c.modeWidth - c.width) / 2;
        const int top = int(c.modeHeight - c.height) / 2;
        EXPECT_EQ(Shown(left, top), white);
        EXPECT_EQ(Shown(left + int(c.width) - 1, top + int(c.height) - 1), white);
        if (left > 0) {
            EXPECT_EQ(Shown(left - 1, top), 0);
        }
        if (top > 0) {
            EXPECT_EQ(Shown(left, top - 1), 0);
        }
        EXPECT_EQ(display.Release(), 0);
    }
}

// In a window the picture goes into the primary at the window's client area, which is the
// screen the host shows at once.
TEST_F(HostMovieDisplay, AWindowedPictureIsShownAtTheWindowsPlace) {
    ASSERT_TRUE(m_pHost->OpenDisplay("Oathvale 2", 640, 480, false));
    CMovieDisplay display;
    Prepare(display, 320, 200, 16);
    ASSERT_EQ(display.WindowedSetUp(), 0);
    EXPECT_EQ(display.Depth(), 16u);
    ASSERT_NE(display.Primary(), nullptr);
    EXPECT_EQ(display.Primary()->m_Width, 640u);
    std::unique_ptr<CImage> picture = Picture(display, 320, 200, 0xF800);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(display.PresentPicture(picture.get(), 0), 0);
    ASSERT_EQ(m_pHost->GetFrameCount(), 1);
    EXPECT_TRUE(m_pHost->IsFrameRgb565());
    // The own window is centred on the 640 x 480 desktop.
    EXPECT_EQ(Shown(160, 140), 0xF800);
    EXPECT_EQ(Shown(479, 339), 0xF800);
    EXPECT_EQ(Shown(159, 140), 0);
    EXPECT_EQ(Shown(160, 340), 0);
    EXPECT_EQ(display.Flip(), 0); // no back buffer: nothing more is shown
    EXPECT_EQ(m_pHost->GetFrameCount(), 1);
    // A host that cannot show the frame (its display closed) fails the presentation.
    m_pHost->CloseDisplay();
    EXPECT_EQ(display.PresentPicture(picture.get(), 0), -23);
}

} // namespace

} // namespace movie_display_host_test
