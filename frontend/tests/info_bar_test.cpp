/*
 * Checks an info bar that announces items in rows, one row per item kind, using the fixture's
 * sprites and a clock the tests set. Add opens a row or extends the one its kind already has, Run
 * drops rows whose time is up, and Draw places the sprites and paints them on the 16-bit screen.
 * Begin must succeed first, as SetUp asserts.
 */
#include "frontend/info_bar.h"
#include "frontend_fixture.h"
#include "gfx2d/sprite.h"

namespace {

class InfoBarTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        PutSprite("ItemsObj", 40, 20);
        PutSprite("ItemsDia", 40, 20);
        PutSprite("ItemsDst", 40, 20);
        PutSprite("Fleche", 30, 10);
        PutSprite("Support", 50, 50);
        // Each icon has its own colour, so a pixel read back from the screen tells which icon was
        // painted there.
        PutSprite("epeen", 8, 8, 0x1111);
        PutSprite("boucliern", 8, 8, 0x2222);
        PutSprite("villen", 8, 8, 0x3333);
        ASSERT_TRUE(m_Bar.Begin());
    }
    void TearDown() override {
        m_pBar.reset(); // its sprites go before the fixture counts them
        FrontEndTest::TearDown();
    }
    // m_Pitch counts pixels here, hence the factor 2 that turns the offset into bytes. The lock is
    // held until the value has been copied out.
    uint16_t Pixel(int x, int y) {
        CImage* screen = m_System.GetScreenImage();
        CImageLock lock(*screen, kImageLockRead);
        uint16_t value = 0;
        std::memcpy(&value, screen->m_pPixels + (y * screen->m_Pitch + x) * 2, 2);
        return value;
    }
    CInfoBar::CEntry* Entry(int index) {
        return static_cast<CInfoBar::CEntry*>(m_Bar.GetEntries().GetAt(index));
    }
    std::unique_ptr<CInfoBar> m_pBar = std::make_unique<CInfoBar>();
    // Bound to the object above, so it must stay declared after m_pBar and must not be used once
    // TearDown has reset it.
    CInfoBar& m_Bar = *m_pBar;
};

TEST_F(InfoBarTest, SecondItemOfAKindLengthensTheRowAndTakesTheIcon) {
    EXPECT_EQ(m_Bar.GetRowHeight(), 74);
    EXPECT_EQ(m_Bar.GetArrowColumn(), 130);
    m_Bar.Add(0, "epeen");
    m_Clock.m_Now += 1.0;
    m_Bar.Add(0, "boucliern");
    ASSERT_EQ(m_Bar.GetEntries().GetCount(), 1);
    const CInfoBar::CEntry* entry = Entry(0);
    EXPECT_DOUBLE_EQ(entry->m_Duration, 6.0);
    EXPECT_DOUBLE_EQ(entry->m_Start, 100.0);
    const CSprite* icon = m_Bar.FindSpriteById(entry->m_Icon);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->GetName(), "boucliern");
    EXPECT_EQ(m_Bar.FindSpriteByName("epeen"), nullptr);
    EXPECT_FLOAT_EQ(m_Bar.FindSpriteById(entry->m_Arrow)->m_Speed, 15.0f);

    // The row began at 100 and lasts 6 seconds, so it ends at 106: 105.9 keeps it and 106.1
    // removes it with its icon.
    m_Clock.m_Now = 105.9;
    m_Bar.Run();
    EXPECT_EQ(m_Bar.GetEntries().GetCount(), 1);
    m_Clock.m_Now = 106.1;
    m_Bar.Run();
    EXPECT_EQ(m_Bar.GetEntries().GetCount(), 0);
    EXPECT_EQ(m_Bar.FindSpriteByName("boucliern"), nullptr);
    EXPECT_EQ(m_Bar.FindSpriteByName("Fleche")->GetId(), 3); // only the shared arrow is left
}

TEST_F(InfoBarTest, RowsInOrderOfAnnouncementDrawnTopDown) {
    m_Bar.Add(0, "epeen");
    m_Bar.Add(2, "villen");
    ASSERT_EQ(m_Bar.GetEntries().GetCount(), 2);
    EXPECT_EQ(Entry(0)->m_Kind, 0);
    EXPECT_EQ(Entry(1)->m_Kind, 2);
    ASSERT_TRUE(m_Bar.Draw());
    // Row 1: support centred on 47 at x 10, its icon 8 and 7 further in; row 2 74 lower.
    const CSprite* first = m_Bar.FindSpriteById(Entry(0)->m_Icon);
    EXPECT_EQ(first->m_X, 18);
    EXPECT_EQ(first->m_Y, 47 - 25 + 7);
    const CSprite* second = m_Bar.FindSpriteById(Entry(1)->m_Icon);
    EXPECT_EQ(second->m_Y, 47 + 74 - 25 + 7);
    EXPECT_EQ(m_Bar.FindSpriteById(Entry(1)->m_Arrow)->m_X, 140);
    EXPECT_EQ(m_Bar.FindSpriteById(2)->m_X, 190);
    EXPECT_EQ(m_Bar.FindSpriteById(2)->m_Y, 47 + 74 - 10);
    EXPECT_EQ(Pixel(18, 47 - 25 + 7), 0x1111);
    EXPECT_EQ(Pixel(18, 47 + 74 - 25 + 7), 0x3333);
    EXPECT_EQ(Pixel(10, 47 - 25), 0x1234); // the support
}

TEST_F(InfoBarTest, MissingIconIsSkippedAndNoRowsDrawsNothing) {
    ASSERT_TRUE(m_Bar.Draw()); // no rows: the screen is not even locked
    m_Bar.Add(1, "absentn");
    const CInfoBar::CEntry* entry = Entry(0);
    EXPECT_EQ(m_Bar.FindSpriteById(entry->m_Icon), nullptr);
    // The missing icon still used up an id, so the arrow created after it gets the next one.
    EXPECT_EQ(entry->m_Arrow, entry->m_Icon + 1);
    EXPECT_TRUE(m_Bar.Draw());
    const int id = m_Bar.AddSprite("absent2", -1, true); // never animated, its id still taken
    EXPECT_EQ(m_Bar.FindSpriteById(id), nullptr);
    EXPECT_EQ(m_Bar.AddSprite("Fleche", -1, false), id + 1);
}

} // namespace
