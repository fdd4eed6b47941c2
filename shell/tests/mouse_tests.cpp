/*
 * Covers the cursor process and the tooltip box by looking at their state and at the pixels they
 * leave on a small fake screen. The cursor tests write one flat-coloured sprite per name, so a
 * single pixel or sprite name tells which shape is shown. Shape changes come through
 * SetMouseCursor, SetBusyCursor or SetCursor, and positions through OnMouseMove or the input state
 * at creation. The tooltip tests draw over noise and compare the whole screen with letter maps, in
 * both 16-bit formats.
 */
#include "data_root_fixture.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "shell/mouse.h"
#include "shell/settings.h"
#include "shell/toolkit_link.h"
#include "testing/noise_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every cursor sprite but "cheval", each its own colour.
const struct {
    const char* name;
    uint16_t colour;
} kSprites[] = {{"sablier", 0x1001}, {"objet", 0x1002}, {"dialogue", 0x1003}, {"pointoff", 0x1004},
                {"pointon", 0x1005}, {"suite", 0x1006}, {"epee", 0x1007}};

class MouseTest : public DataRootTest {
protected:
    void SetUp() override {
        DataRootTest::SetUp();
        GetShellSettings().m_InterfaceDir = "Interface";
        // The sprite files and the screen have to exist before the cursor is created and added
        // below, since it loads its sprites and takes its place on that screen.
        for (const auto& sprite : kSprites) PutSprite("interface", sprite.name, sprite.colour);
        ASSERT_TRUE(m_System.CreateScreen(16, 12, CPixelFormat::CodeR5G6B5));
        InstallMouseServices();
        m_pMouse = new CMouse;
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    // An empty name stands for no sprite, so the string comparisons need no null check.
    const char* SpriteName() const {
        return m_pMouse->m_pSprite ? m_pMouse->m_pSprite->GetName() : "";
    }
    // Raw 5-6-5 value, directly comparable with the colours in kSprites; the caller keeps x and y
    // on the screen.
    uint16_t Pixel(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(y))[x];
    }
    CMouse* m_pMouse = nullptr;
};

TEST_F(MouseTest, BeginsOnThePlainPointer) {
    EXPECT_EQ(m_pMouse->m_Shape, 103);
    EXPECT_EQ(m_pMouse->m_Remembered, 103);
    EXPECT_STREQ(SpriteName(), "pointoff");
    int width = 0, height = 0;
    // The sprites are 2 x 2, which is why the drawing test looks at (5, 6) and (6, 7).
    m_pMouse->GetPictureSize(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(m_pMouse->m_DrawLayer, 30200);
    EXPECT_STREQ(m_pMouse->GetName(), "Mouse");
    // Nine of the ten sprites load; every one animates at 30 a second.
    EXPECT_EQ(m_pMouse->m_pSprites->GetSprites().GetCount(), 9);
    // First and Next keep the position inside the list, so a second walk must not be started
    // within this loop.
    for (CSprite* sprite = m_pMouse->m_pSprites->First(); sprite;
         sprite = m_pMouse->m_pSprites->Next())
        EXPECT_FLOAT_EQ(sprite->m_Speed, 30.0f);
}

TEST_F(MouseTest, ShapeChanges) {
    // The steps run in order on one cursor, each starting from the state left by the one before,
    // so rows cannot be reordered freely.
    struct Step {
        const char* action;
        int value;
        int shape;
        const char* sprite;
    };
    const Step steps[] = {
        // Busy twice, then off once: back to the shape before the first.
        {"shape", 104, 104, "pointon"},
        {"busy", 1, 100, "sablier"},
        {"busy", 1, 100, "sablier"},
        {"busy", 0, 104, "pointon"},
        // A shape set while busy waits for the end of busy mode.
        {"busy", 1, 100, "sablier"},
        {"shape", 105, 100, "sablier"},
        {"busy", 0, 105, "suite"},
        // A shape without a sprite, or outside the table, keeps the sprite shown.
        {"shape", 109, 109, "suite"},
        {"shape", 42, 42, "suite"},
        {"shape", 106, 106, "epee"},
        {"shape", 107, 107, "epee"},
    };
    for (const Step& step : steps) {
        if (std::strcmp(step.action, "shape") == 0)
            SetMouseCursor(step.value);
        else
            SetBusyCursor(step.value != 0);
        EXPECT_EQ(m_pMouse->m_Shape, step.shape) << step.action << " " << step.value;
        EXPECT_STREQ(SpriteName(), step.sprite) << step.action << " " << step.value;
    }
}

TEST_F(MouseTest, SharedSpritesStillCountAsAChange) {
    m_pMouse->SetCursor(101);
    ASSERT_STREQ(SpriteName(), "objet");
    CSprite* objet = m_pMouse->m_pSprite;
    // Zero is a marker: if SetCursor treats the call as a change, the step becomes 1 again.
    objet->m_Step = 0;
    m_pMouse->SetCursor(108);
    EXPECT_EQ(m_pMouse->m_Shape, 108);
    // The name search meets the sprite of shape 101 first; its step is set forward again.
    EXPECT_EQ(m_pMouse->m_pSprite, objet);
    EXPECT_EQ(objet->m_Step, 1);
    objet->m_Step = 0;
    // The same shape again is not a change, so the marker survives and a running animation is not
    // restarted.
    m_pMouse->SetCursor(108);
    EXPECT_EQ(objet->m_Step, 0);
}

TEST_F(MouseTest, HiddenCursorTracksThePointer) {
    m_pMouse->m_bVisible = false;
    // False lets the move go on to other listeners; the position is stored even while the cursor
    // is hidden.
    EXPECT_FALSE(m_pMouse->OnMouseMove(5, 6, 0));
    EXPECT_EQ(m_pMouse->m_X, 5);
    EXPECT_EQ(m_pMouse->m_Y, 6);
    // Cleared to 0, so any other value found later was drawn by the cursor.
    ClearImage(m_System.m_Screen, 0);
    m_pMouse->Draw();
    EXPECT_EQ(Pixel(5, 6), 0);
    m_pMouse->m_bVisible = true;
    m_pMouse->Draw();
    EXPECT_EQ(Pixel(5, 6), 0x1004);
    EXPECT_EQ(Pixel(6, 7), 0x1004);
    // The pixel left of the pointer stays empty: this sprite's top left corner lies on the pointer
    // position.
    EXPECT_EQ(Pixel(4, 6), 0);
    // Near the edge the sprite is cut to the screen.
    m_pMouse->OnMouseMove(15, 11, 0);
    m_pMouse->Draw();
    EXPECT_EQ(Pixel(15, 11), 0x1004);
}

// A pointer made anew (the display re-opened) starts where the input is, cut to its screen of
// 16 x 12, until the next move tells it more.
TEST_F(MouseTest, ANewPointerStartsWhereTheInputIsOnItsScreen) {
    const struct {
        // The position is cut per axis: (700, 500) becomes (15, 11), while (-3, 4) becomes (0, 4)
        // and keeps its y.
        int inputX, inputY, x, y;
    } cases[] = {{5, 6, 5, 6}, {0, 0, 0, 0}, {700, 500, 15, 11}, {-3, 4, 0, 4}, {15, 12, 15, 11}};
    for (const auto& c : cases) {
        m_System.m_MouseX = c.inputX;
        m_System.m_MouseY = c.inputY;
        auto* mouse = new CMouse;
        ASSERT_TRUE(AddProcess(mouse, true, false, true));
        EXPECT_EQ(mouse->m_X, c.x) << c.inputX << "," << c.inputY;
        EXPECT_EQ(mouse->m_Y, c.y) << c.inputX << "," << c.inputY;
        // Removing takes the process off the layer without freeing it, hence the delete that
        // follows.
        RemoveProcess(mouse);
        delete mouse;
    }
}

TEST_F(MouseTest, StartUpCreatesHiddenCursorAndTooltip) {
    // Drops the fixture's cursor first; otherwise the search by name could find that one instead
    // of the one made at start-up.
    ClearProcessLayer();
    CreateShellProcesses();
    auto* mouse = dynamic_cast<CMouse*>(FindProcess("Mouse"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->m_bVisible);
    EXPECT_TRUE(mouse->m_bKeepActive);
    CProcess* bulle = FindProcess("Bulle");
    ASSERT_NE(bulle, nullptr);
    // Ten below the cursor's own layer of 30200.
    EXPECT_EQ(bulle->m_DrawLayer, 30190);
    GetShellServices().ShowMouseCursor(mouse, true);
    EXPECT_TRUE(mouse->m_bVisible);
}

// The tooltip box over a noise screen: each letter of a map names what a pixel becomes.
struct BulleCase {
    const char* name;
    bool translucent;
    bool border;
    // The right and bottom edges belong to the box: with (1, 1, 5, 5) the border reaches column
    // and row 5, its corner pixels are left out, and the fill covers 2 to 4 with or without a
    // border.
    CRect box;
    // Seven rows of seven letters, one per screen pixel. d is darkened, g is grey over the old
    // pixel, G is grey over the darkened one, k is black, c the box colour, b the border colour,
    // and a dot means unchanged.
    const char* map[7];
};

const BulleCase kBulleCases[] = {
    {"translucent, border",
     true,
     true,
     CRect(1, 1, 5, 5),
     {".......", "..ggg..", ".gGddg.", ".gdddk.", ".kddkk.", "..kkk..", "......."}},
    {"translucent",
     true,
     false,
     CRect(1, 1, 5, 5),
     {".......", ".......", "..ddd..", "..ddd..", "..ddd..", ".......", "......."}},
    {"opaque, border",
     false,
     true,
     CRect(1, 1, 5, 5),
     {".......", "..bbb..", ".bbcbb.", ".bcccb.", ".bbcbb.", "..bbb..", "......."}},
    {"opaque",
     false,
     false,
     CRect(1, 1, 5, 5),
     {".......", ".......", "..ccc..", "..ccc..", "..ccc..", ".......", "......."}},
    // Partly off screen: only what lies on the screen is drawn.
    {"opaque, border, off the top left",
     false,
     true,
     CRect(-3, -2, 2, 1),
     {"cbb....", "bb.....", ".......", ".......", ".......", ".......", "......."}},
    {"translucent, border, off the bottom right",
     true,
     true,
     CRect(4, 5, 9, 9),
     {".......", ".......", ".......", ".......", ".......", ".....gg", "....gGd"}},
};

class BulleTest : public ShellTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_Format = CPixelFormat::FromCode(GetParam());
        // The source keeps a pointer to m_Format, so TearDown has to clear it before the fixture
        // goes away.
        SetScreenPixelFormatSource(&m_Format);
        ASSERT_TRUE(m_System.CreateScreen(7, 7, GetParam()));
        GetToolkitLink().GetBulleBox = [] { return static_cast<const CBulleBox*>(&s_Box); };
    }
    void TearDown() override {
        // Replaces the whole link with a default one, so the lambda returning s_Box does not reach
        // later tests.
        GetToolkitLink() = CToolkitLink();
        SetScreenPixelFormatSource(nullptr);
        ShellTest::TearDown();
    }
    // Static because the lambda given to the toolkit link has no capture and returns its address.
    static inline CBulleBox s_Box;
    CPixelFormat m_Format;
};

TEST_P(BulleTest, DrawsTheBoxPixels) {
    const uint16_t mask = GetParam() == CPixelFormat::CodeR5G5B5 ? 0x7BDE : 0xF7DE;
    const auto pixel = [&](uint32_t colour) {
        return static_cast<uint16_t>(CPixelFormat::ColorToPixel(m_Format, colour));
    };
    // Both halves lose their lowest channel bits before they are added, so the order of blending
    // matters for the exact result.
    const auto half = [&](uint16_t a, uint16_t b) {
        return static_cast<uint16_t>(((a & mask) >> 1) + ((b & mask) >> 1));
    };
    const uint16_t grey = pixel(0xFF969696);
    const uint16_t box = pixel(0xFF3060C0);
    const uint16_t border = pixel(0xFFE0A010);
    auto noise = MakeNoiseImage(7, 7, GetParam());
    CBulle bulle;
    for (const BulleCase& c : kBulleCases) {
        // Restores the noise before each case, because translucent drawing depends on what is
        // already on the screen.
        CopyImage(m_System.m_Screen, *noise);
        s_Box = CBulleBox{true, c.box, c.translucent, c.border, 0xFF3060C0, 0xFFE0A010, nullptr};
        EXPECT_TRUE(bulle.Draw());
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint16_t before = reinterpret_cast<const uint16_t*>(noise->Row(y))[x];
                const uint16_t dark = static_cast<uint16_t>((before & mask) >> 1);
                uint16_t expected = before;
                switch (c.map[y][x]) {
                case 'd':
                    expected = dark;
                    break;
                case 'g':
                    expected = half(before, grey);
                    break;
                case 'G':
                    // Grey is blended onto the already darkened pixel, so the fill has to be drawn
                    // before the border here.
                    expected = half(dark, grey);
                    break;
                case 'k':
                    expected = 0;
                    break;
                case 'c':
                    expected = box;
                    break;
                case 'b':
                    expected = border;
                    break;
                default:
                    break;
                }
                EXPECT_EQ(reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(y))[x], expected)
                    << c.name << " at " << x << "," << y;
            }
    }
    // A hidden box draws nothing.
    CopyImage(m_System.m_Screen, *noise);
    s_Box.m_bShown = false;
    bulle.Draw();
    // Compares 98 bytes, two for each of the 7 x 7 pixels, so one changed pixel is enough to fail.
    EXPECT_EQ(std::memcmp(m_System.m_Screen.m_pPixels, noise->m_pPixels, 7 * 7 * 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, BulleTest,
                         ::testing::Values(CPixelFormat::CodeR5G5B5, CPixelFormat::CodeR5G6B5));

} // namespace
