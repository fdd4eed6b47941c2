/*
 * Checks how widgets measure and draw themselves: tiled frames, picture sizes, colours, tooltips,
 * text direction and text background. The tests build widgets directly, then read back their state
 * or the pixels they leave in a 16-bit image. The tooltip tests share one global tooltip box, and
 * the timed one moves the fixture's clock by hand and calls Update to let the wait run. Rectangles
 * include their right and bottom edges, so a width of 100 starting at 100 ends at 199.
 */
#include "widget_fixture.h"

#include "gfx2d/memory_image.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/text_draw.h"
#include "platform/gdi_text_device.h"
#include "shell/mouse.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_statique.h"

#include <memory>

namespace {

class AppearanceTest : public WidgetTest {
protected:
    // A root with a nine-part frame of 16-pixel tiles, each part its own colour.
    std::unique_ptr<CWidgetObjet> FramedRoot(const char* topLeft = "p0") {
        for (int i = 0; i < 9; ++i)
            PutSprite("p" + std::to_string(i), 16, 16, static_cast<uint16_t>(0x1000 + i));
        auto root = std::make_unique<CWidgetObjet>(nullptr);
        const CString words[] = {"fond", "100", "100", "100", "50", "PATTERNS", topLeft, "p1",
                                 "p2",   "p3",  "p4",  "p5",  "p6", "p7",       "p8"};
        // A root's block has no id: name, left, top, width and height take five words, PATTERNS
        // and its nine names the other ten.
        root->ParseParams(words, 15);
        root->Create();
        return root;
    }
};

// A width of 100 needs 7 tiles of 16 (112) and a height of 50 needs 4 (64). The surplus of 12 and
// 14 is split evenly, giving shifts of 6 and 7. One more tile on each side makes 144 by 96, hence
// 143 and 95 between inclusive edges.
TEST_F(AppearanceTest, PatternFrameEnlargesToWholeTilesCentredAndFramed) {
    auto root = FramedRoot();
    EXPECT_EQ(root->GetTileSize(), 16);
    EXPECT_EQ(root->GetPatternTiles().x, 7);
    EXPECT_EQ(root->GetPatternTiles().y, 4);
    // Content shifted left by 6 and up by 7, then framed by one tile.
    EXPECT_EQ(root->GetRect(),
              CRect(100 - 6 - 16, 100 - 7 - 16, 100 - 6 - 16 + 143, 100 - 7 - 16 + 95));
    CMemoryImage image;
    ASSERT_TRUE(image.Create(300, 300, GetScreenPixelFormat(), 0, 1));
    ClearImage(image, 0);
    ASSERT_TRUE(image.Lock(0));
    root->Redraw(&image, nullptr, 1);
    auto pixel = [&](int x, int y) { return reinterpret_cast<uint16_t*>(image.Row(y))[x]; };
    const CRect r = root->GetRect();
    // p0 to p3 are the corners, clockwise from the top left; p4 to p7 are the left, top, right and
    // bottom edges, and p8 fills the middle. An offset of 20 lands just past the 16-pixel corner
    // tile.
    EXPECT_EQ(pixel(r.left, r.top), 0x1000);
    EXPECT_EQ(pixel(r.right, r.top), 0x1001);
    EXPECT_EQ(pixel(r.right, r.bottom), 0x1002);
    EXPECT_EQ(pixel(r.left, r.bottom), 0x1003);
    EXPECT_EQ(pixel(r.left, r.top + 20), 0x1004);
    EXPECT_EQ(pixel(r.left + 20, r.top), 0x1005);
    EXPECT_EQ(pixel(r.right, r.top + 20), 0x1006);
    EXPECT_EQ(pixel(r.left + 20, r.bottom), 0x1007);
    EXPECT_EQ(pixel(r.left + 60, r.top + 40), 0x1008);
    EXPECT_EQ(pixel(r.right + 1, r.top), 0);
    image.Unlock();
}

// Without a usable top-left picture the tile size is 0, so the rectangle keeps its 100 by 50. The
// other eight pictures do exist, so the untouched pixel at (110, 110) shows that they are not
// drawn either.
TEST_F(AppearanceTest, AFrameWithoutATopLeftPictureDrawsNothingAndDividesByNothing) {
    // One character: no picture; an empty file: a picture of no height.
    std::filesystem::create_directories(m_Root + "/640X480");
    ASSERT_TRUE(WriteSprFixture(m_Root + "/640X480/vide.spr", WriteSprFile({}, 0)));
    for (const char* topLeft : {"x", "vide"}) {
        auto root = FramedRoot(topLeft);
        EXPECT_EQ(root->GetTileSize(), 0) << topLeft;
        EXPECT_EQ(root->GetRect(), CRect(100, 100, 199, 149)) << topLeft;
        CMemoryImage image;
        ASSERT_TRUE(image.Create(300, 300, GetScreenPixelFormat(), 0, 1));
        ClearImage(image, 0);
        ASSERT_TRUE(image.Lock(0));
        root->Redraw(&image, nullptr, 1);
        EXPECT_EQ(reinterpret_cast<uint16_t*>(image.Row(110))[110], 0) << topLeft;
        image.Unlock();
    }
}

// A negative component also counts as above the range: -1 gives 0xFF, not 0. The alpha byte is
// 0xFF in each case.
TEST_F(AppearanceTest, ColourComponentsAboveTheRangeCountAsFull) {
    struct Case {
        int r, g, b;
        uint32_t colour;
    };
    const Case cases[] = {
        {300, -1, 7, 0xFFFFFF07}, {255, 256, 0, 0xFFFFFF00}, {1, 2, 3, 0xFF010203}};
    for (const Case& c : cases) EXPECT_EQ(WidgetColour(c.r, c.g, c.b), c.colour);
}

// A one-character name is the templates' way to say "no picture", so it must stay silent. A longer
// name that matches no file throws, and the message buffer then names the sprite.
TEST_F(AppearanceTest, AOneCharacterPictureNameAddsNoSpriteAndNoError) {
    CWidgetObjet widget(nullptr);
    EXPECT_EQ(widget.AddSprite("x", 1), nullptr);
    EXPECT_EQ(widget.AddSprite("", 1), nullptr);
    EXPECT_EQ(widget.GetSprites().GetSprites().GetCount(), 0);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_THROW(widget.AddSprite("absent", 3), std::exception);
    EXPECT_NE(std::string(GetMessageBuffer()).find("Sprite non trouvé (nom:absent;id_widget:"),
              std::string::npos);
}

TEST_F(AppearanceTest, AWidgetWithoutSizeTakesItsPicturesSize) {
    PutSprite("image", 12, 7, 0x3333);
    CWidgetObjet widget(nullptr);
    widget.Place("w", 1, 5, 5, 0, 0);
    widget.SetBitmap("image");
    // The picture is 12 by 7, so the inclusive edges are 5 + 12 - 1 = 16 and 5 + 7 - 1 = 11.
    EXPECT_EQ(widget.GetRect(), CRect(5, 5, 16, 11));
}

// The tooltip opens above and left of the pointer near the bottom-right corner, and the shell's
// "Bulle" draws it inside the screen however wide it is.
TEST_F(AppearanceTest, ATooltipAtTheBottomRightStaysOnScreen) {
    InstallWidgetToolkit();
    auto* mouse = new CMouse;
    ASSERT_TRUE(AddProcess(mouse, true, false, true));
    CWidgetObjet root(nullptr);
    root.Place("root", 0, 0, 0, 640, 480);
    auto* corner = new CWidgetObjet(nullptr);
    root.AddChild(corner);
    corner->Place("corner", 1, 560, 400, 80, 80);
    corner->SetBulle(-1, u"Une aide", 255, 255, 255, false, false, false, false, false, false, true,
                     false, false, true, false, 0, 0, 128, 255, 255, 255);
    root.OnMouseMove(630, 470, 0);
    // The wait is judged in Update against the clock: 0.4 s after the move is too early, 0.6 s is
    // enough.
    m_Clock.m_Now += 0.4;
    root.Update();
    EXPECT_FALSE(GetBulleBox().m_bShown); // not yet half a second
    m_Clock.m_Now += 0.2;
    root.Update();
    const CBulleBox& box = GetBulleBox();
    ASSERT_TRUE(box.m_bShown);
    EXPECT_GE(box.m_Box.left, 0);
    EXPECT_GE(box.m_Box.top, 0);
    EXPECT_LE(box.m_Box.right, 639);
    EXPECT_LE(box.m_Box.bottom, 479);
    EXPECT_LT(box.m_Box.bottom, 470); // above the pointer
    EXPECT_EQ(GetWidgetState().m_pBulleOwner, corner);
    // A move restarts the wait; leaving the widget ends the tooltip.
    root.OnMouseMove(10, 10, 0);
    EXPECT_FALSE(GetBulleBox().m_bShown);

    // A text wider than the screen: the box is placed as the rule says, "Bulle" cuts it.
    std::u16string wide(200, u'W');
    corner->SetBulleText(-1, wide.c_str());
    root.OnMouseMove(630, 470, 0);
    m_Clock.m_Now += 1.0;
    root.Update();
    ASSERT_TRUE(GetBulleBox().m_bShown);
    EXPECT_LT(GetBulleBox().m_Box.left, 0);
    ClearImage(m_System.m_Screen, 0);
    CBulle bulle;
    EXPECT_TRUE(bulle.Draw());
    // Blue 128 keeps its top five bits in a 5-6-5 pixel: 128 / 8 = 16 = 0x10. Finding it in column
    // 0 shows that the box is cut at the screen's edge and still drawn.
    EXPECT_EQ(ScreenPixel(0, GetBulleBox().m_Box.top + 1), 0x0010); // box colour 0,0,128
}

TEST_F(AppearanceTest, ATooltipWithoutBackgroundIsWhiteAndAMissingIdShowsNothing) {
    CWidgetObjet widget(nullptr);
    widget.SetBulle(600, nullptr, 10, 20, 30, false, false, false, false, false, false, true, false,
                    false, true, true, 0, 0, 0, 0, 0, 0);
    // The last flag before the background colour asks for no background; the text is then white
    // whatever colour was given, here 10, 20, 30.
    EXPECT_EQ(widget.GetBulleTextColour(), 0xFFFFFFFFu);
    // A tooltip is shown first so that the second call has something to hide; otherwise the final
    // check could pass on a box that was never shown.
    ShowBulleBox(-1, CWString(u"avant"), 0, false, false, false, false, false, false, true, false,
                 false, true, false, 0, 0, {10, 10});
    ASSERT_TRUE(GetBulleBox().m_bShown);
    ShowBulleBox(9999, CWString(), 0, false, false, false, false, false, false, true, false, false,
                 true, false, 0, 0, {10, 10});
    EXPECT_FALSE(GetBulleBox().m_bShown);
}

// Alignment 0 is left and 2 is right. Turning the direction swaps them, and turning it back must
// restore the first value, not swap from a stale one.
TEST_F(AppearanceTest, RightToLeftMirrorsTheAlignmentAndBack) {
    CWidgetObjet widget(nullptr);
    widget.Place("w", 1, 0, 0, 100, 20);
    widget.SetTextParams(600, 255, 255, 255, "ignored", 12, false, false, false, false, false,
                         false, true, false, false, 0, false, 2);
    EXPECT_EQ(widget.GetAlignment(), 0);
    EXPECT_EQ(m_Text.m_LastFontName, "Test"); // the toolkit's font, never the template's
    widget.SetRightToLeft(true);
    EXPECT_EQ(widget.GetAlignment(), 2);
    ASSERT_NE(widget.GetTextDraw(), nullptr);
    EXPECT_EQ(widget.GetTextDraw()->m_RightToLeft, 1);
    widget.SetRightToLeft(false);
    EXPECT_EQ(widget.GetAlignment(), 0);
    EXPECT_EQ(widget.GetTextDraw()->m_RightToLeft, 0);
}

// Through the platform's own text device: a right-to-left caption shows each character once,
// in mirrored order, exactly where the same characters reversed show left to right.
TEST_F(AppearanceTest, ARightToLeftCaptionIsMirroredOnceEndToEnd) {
    SetWidgetDCCalls({});
    CGdiTextDevice device;
    GetWidgetToolkit().m_FontName = "DejaVu Sans Mono";
    auto render = [&](bool rightToLeft, const char16_t* text, int alignment) {
        // The direction is set on the toolkit before the widgets are built, so that they are
        // created with it.
        GetWidgetToolkit().m_bRightToLeft = rightToLeft;
        CWidgetObjet root(nullptr);
        root.Place("root", 0, 0, 0, 120, 30);
        auto* label = new CWidgetStatique(nullptr);
        root.AddChild(label);
        label->Place("label", 1, 0, 0, 120, 30);
        label->SetTextParams(0, 255, 255, 255, "", 16, false, false, false, false, false, false,
                             true, false, false, alignment, false, 2);
        label->SetText(text);
        CMemoryImage image;
        EXPECT_TRUE(image.Create(120, 30, GetScreenPixelFormat(), 0, 1));
        ClearImage(image, 0);
        HDC dc = CreateWidgetDC(&image);
        root.Redraw(nullptr, dc, 0);
        DeleteWidgetDC(dc);
        std::vector<uint16_t> pixels(120 * 30);
        for (int y = 0; y < 30; ++y) std::memcpy(&pixels[size_t(y) * 120], image.Row(y), 240);
        return pixels;
    };
    const auto mirrored = render(true, u"Lbq", 0);
    const auto reversed = render(false, u"qbL", 2);
    const auto forwards = render(false, u"Lbq", 2);
    EXPECT_EQ(mirrored, reversed);
    // A caption mirrored twice would come out in its original order. Comparing with the unreversed
    // text at the same alignment rules that out, and also proves that the two equal images are not
    // simply blank.
    EXPECT_NE(mirrored, forwards);
    // The toolkit is shared, so the direction is put back once the images are made.
    GetWidgetToolkit().m_bRightToLeft = false;
}

} // namespace

namespace {

// SetTextBackground returns whether the colour changed, not whether the background became opaque,
// so a false result can still alter how the text is drawn.
TEST_F(AppearanceTest, AnOpaqueTextBackgroundReachesTheDrawerEvenWithItsColourUnchanged) {
    CWidgetObjet widget(nullptr);
    widget.Place("w", 1, 0, 0, 100, 20);
    widget.SetText(u"texte");
    ASSERT_TRUE(widget.GetTextDraw()->m_Transparent);
    // The colour is already 0: no change reported, but the background is opaque from now on.
    EXPECT_FALSE(widget.SetTextBackground(0));
    EXPECT_FALSE(widget.GetTextDraw()->m_Transparent);
    EXPECT_TRUE(widget.SetTextBackground(0xFF102030));
    EXPECT_EQ(widget.GetTextDraw()->m_BkColor, 0xFF102030u);
    // Opacity must survive a rebuild of the text, not only last until the next one.
    widget.RebuildText();
    EXPECT_FALSE(widget.GetTextDraw()->m_Transparent);
}

} // namespace
