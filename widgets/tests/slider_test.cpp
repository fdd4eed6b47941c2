/*
 * Drives a CWidgetSlider read from a template with mouse messages, timed frames and direct
 * setters, and checks its positions, values, pixel geometry and events. Build writes the template,
 * opens it in m_pScreen and returns the slider that screen owns, so a second Build ends the life
 * of the first slider. Mouse input goes through the screen, which also records the outgoing events
 * in m_Events; some tests clear that list first so that only their own step is compared.
 */
#include "widget_fixture.h"

#include "gfx2d/sprite.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_slider.h"

namespace {

class SliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PutSprite("piste", 200, 20, 0x0101);
        PutSprite("curseur", 20, 20, 0x0102);
        PutSprite("fleche", 10, 10, 0x0103);
    }
    // A 200 x 20 slider at (100, 100) with a 20-pixel thumb; params: min, max, initial, step,
    // horizontal, direction.
    CWidgetSlider* Build(const std::string& params, const std::string& extra = "",
                         const char* width = "200", const char* height = "20") {
        std::vector<std::string> words = {"s",       "7",          "100",     "100",
                                          width,     height,       "BITMAPS", "piste",
                                          "curseur", "CURSORZONE", "400",     "400"};
        // Splitting on blanks makes each parameter a template word of its own, and an empty
        // `extra` adds none.
        std::istringstream in(params + " " + extra);
        words.push_back("PARAMS");
        for (std::string w; in >> w;) words.push_back(w);
        // Every template holds both buttons and a text; `extra` picks one by its name, as in
        // "BOUTONHAUT haut 2".
        PutTemplate("slider",
                    {{"MAIN", {"m", "0", "0", "640", "480"}},
                     {"BOUTON", {"haut", "3", "0", "0", "10", "10", "BITMAPS", "fleche", "x", "x"}},
                     {"BOUTON", {"bas", "4", "0", "0", "10", "10", "BITMAPS", "fleche", "x", "x"}},
                     {"STATIQUE", {"texte", "5", "0", "0", "10", "10"}},
                     {"SLIDER", words}});
        m_pScreen = std::make_unique<CEventScreen>("slider");
        EXPECT_TRUE(m_pScreen->Begin());
        // The cast gives null when widget 7 is missing or of another class, so the tests check the
        // result before using it.
        return dynamic_cast<CWidgetSlider*>(m_pScreen->FindWidget(7));
    }
    void TearDown() override {
        // The screen must go before the base teardown, which resets the toolkit's state and
        // expects no living sprite file; a member left alone would outlast that check.
        m_pScreen.reset();
        WidgetTest::TearDown();
    }
    std::unique_ptr<CEventScreen> m_pScreen;
};

TEST_F(SliderTest, GeometryAndDragLandOnTheNearestPosition) {
    CWidgetSlider* slider = Build("0 9 0 1 1 1");
    ASSERT_NE(slider, nullptr);
    // The thumb travels 200 - 20 = 180 pixels over the 9 gaps between 10 positions, hence 20 a
    // gap.
    EXPECT_FLOAT_EQ(slider->GetSpacing(), 20.0f);
    m_pScreen->m_Events.clear();
    slider->SetPosition(3);
    // Position 3 puts the thumb's left edge at 100 + 3 x 20 = 160 and its centre half a thumb
    // further, at 170.
    EXPECT_EQ(slider->GetThumbCentre().x, 100 + 70);
    EXPECT_EQ(slider->GetThumbSprite()->m_X, 160);
    EXPECT_EQ(m_pScreen->m_Events, (std::vector<std::string>{"4 3 0 s"}));
    // Grab the thumb, then drag to 29, 31 and 41 pixels right of the left edge.
    m_pScreen->OnMouseMove(170, 110, 0);
    m_pScreen->OnLButtonDown(170, 110, 0);
    ASSERT_TRUE(slider->IsDragging());
    // Half a thumb comes off and half a gap is added before the division by 20, so the two tens
    // cancel: 29 and 31 give 1, 41 gives 2, and 280 would give 14 but is held at the last
    // position, 9.
    const std::pair<int, int> drags[] = {{29, 1}, {31, 1}, {41, 2}, {280, 9}};
    for (auto [x, position] : drags) {
        m_pScreen->OnMouseMove(100 + x, 110, 0x40);
        EXPECT_EQ(slider->GetPosition(), position) << x;
    }
    m_pScreen->OnMouseMove(150, 110, 0x40);
    m_pScreen->OnLButtonUp(150, 110, 0);
    EXPECT_FALSE(slider->IsPressed());
    EXPECT_EQ(slider->GetPosition(), 2); // (50 + 10 - 10) / 20
    // A release off the slider does not reach it: the next move without the button ends the
    // drag, and the thumb no longer follows the pointer.
    m_pScreen->OnLButtonDown(150, 110, 0);
    ASSERT_TRUE(slider->IsDragging());
    // 350 lies beyond the track's end, so the thumb stands at 9. The last move, to 120, would
    // bring it to position 1 if the drag were still on.
    m_pScreen->OnMouseMove(350, 110, 0x40);
    m_pScreen->OnLButtonUp(350, 110, 0);
    m_pScreen->OnMouseMove(120, 110, 0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetPosition(), 9);
}

TEST_F(SliderTest, ValuesOfAReversedSlider) {
    CWidgetSlider* slider = Build("0 10 0 1 1 0");
    ASSERT_NE(slider, nullptr);
    // The initial value counts from the track's start whatever the direction.
    EXPECT_EQ(slider->GetPosition(), 0);
    // In this direction the value is 10 - position: position 0 reads as 10, and value 3 lies at
    // position 7.
    EXPECT_EQ(slider->GetValue(), 10);
    slider->SetValue(10);
    EXPECT_EQ(slider->GetPosition(), 0);
    slider->SetValue(3);
    EXPECT_EQ(slider->GetPosition(), 7);
    m_pScreen->m_Events.clear();
    // Changing the direction leaves the thumb in place and changes only how its position reads: 7
    // is now value 7, and no event is sent.
    slider->SetReversed(false);
    EXPECT_EQ(slider->GetValue(), 7);
    EXPECT_TRUE(m_pScreen->m_Events.empty());
    // A new maximum puts the thumb back at position 0 and, unlike the change of direction, reports
    // it with event 4.
    slider->SetMax(20);
    EXPECT_EQ(slider->GetPosition(), 0);
    EXPECT_EQ(m_pScreen->Of(4).back(), "4 0 0 s");
}

TEST_F(SliderTest, HoldingTheTrackRepeatsEachFrameUntilTheThumbReachesThePointer) {
    CWidgetSlider* slider = Build("0 9 0 1 1 1");
    ASSERT_NE(slider, nullptr);
    m_pScreen->OnMouseMove(250, 110, 0);
    m_pScreen->OnLButtonDown(250, 110, 0);
    EXPECT_EQ(slider->GetPosition(), 1); // one step at once
    std::vector<int> positions;
    for (int frame = 0; frame < 12; ++frame) {
        // Steps of 0.125 are exact in binary, so the times add up without drift. Frames 1 to 3
        // leave position 1, frame 4 gives 2 and frame 9 reaches 7; the last three show that the
        // repeat stops there.
        m_Clock.m_Now += 0.125;
        m_pScreen->Run();
        positions.push_back(slider->GetPosition());
    }
    // Held from 0.375 s; then one step a frame until the thumb centre (110 + 20 p) reaches 250.
    EXPECT_EQ(positions, (std::vector<int>{1, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7}));
    m_pScreen->OnLButtonUp(250, 110, 0);
    EXPECT_FALSE(slider->IsHolding());
    // One step towards a pointer on the left.
    m_pScreen->OnMouseMove(101, 110, 0);
    m_pScreen->OnLButtonDown(101, 110, 0);
    // The thumb centre was at 250, so the press moves it one step back, from 7 to 6, and not
    // straight to the pointer.
    EXPECT_EQ(slider->GetPosition(), 6);
}

TEST_F(SliderTest, OnePositionAndAnInvertedRangeKeepTheThumbAtTheOrigin) {
    // A range of one value, then a minimum above the maximum, tried horizontally and again
    // vertically with the other direction.
    for (const char* params : {"5 5 5 1 1 1", "5 3 4 1 1 1", "5 3 4 1 0 0"}) {
        CWidgetSlider* slider = Build(params, "", "200", "200");
        ASSERT_NE(slider, nullptr) << params;
        EXPECT_EQ(slider->GetSpacing(), 0.0f) << params;
        EXPECT_EQ(slider->GetPosition(), 0) << params;
        // The thumb rests at the start of its axis, 100 + 20 / 2 = 110, and in the middle of the
        // other one, 100 + 200 / 2 = 200.
        EXPECT_EQ(slider->GetThumbCentre(),
                  (slider->IsHorizontal() ? CPoint{110, 200} : CPoint{200, 110}))
            << params;
        // Dragging and clicking the track stay put.
        m_pScreen->OnMouseMove(110, 110, 0);
        m_pScreen->OnLButtonDown(110, 110, 0);
        m_pScreen->OnMouseMove(290, 290, 0x40);
        m_pScreen->OnLButtonUp(290, 290, 0);
        m_pScreen->OnMouseMove(290, 290, 0);
        m_pScreen->OnLButtonDown(290, 290, 0);
        m_pScreen->OnLButtonUp(290, 290, 0);
        EXPECT_EQ(slider->GetPosition(), 0) << params;
        slider->SetRange(1, 1, 0);
        slider->Layout();
        EXPECT_EQ(slider->GetSpacing(), 0.0f) << params;
    }
}

TEST_F(SliderTest, StepButtonsMoveTheThumbTowardsThemselves) {
    CWidgetSlider* slider = Build("0 9 5 1 1 1", "BOUTONHAUT haut 2 BOUTONBAS bas 3");
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->GetUpButton(), m_pScreen->FindWidget(3));
    // Up button just left of the slider, down button just right.
    EXPECT_EQ(slider->GetUpButton()->GetRect(), CRect(90, 105, 99, 114));
    EXPECT_EQ(slider->GetDownButton()->GetRect(), CRect(300, 105, 309, 114));
    auto click = [&](int x, int y) {
        m_pScreen->OnMouseMove(x, y, 0);
        m_pScreen->OnLButtonDown(x, y, 0);
        m_pScreen->OnLButtonUp(x, y, 0);
    };
    // The button on the right adds the step given with BOUTONHAUT, 5 + 2 = 7, and the one on the
    // left takes off the step given with BOUTONBAS, 7 - 3 = 4.
    click(305, 110);
    EXPECT_EQ(slider->GetPosition(), 7); // the up step
    click(95, 110);
    EXPECT_EQ(slider->GetPosition(), 4); // the down step
    EXPECT_EQ(m_pScreen->Of(1).size(), 2u);
    slider->EnableUpButton(false);
    EXPECT_FALSE(slider->GetUpButton()->IsEnabled());
}

TEST_F(SliderTest, AStepButtonNamingAnotherKindIsSkipped) {
    CWidgetSlider* slider = Build("0 9 5 1 1 1", "BOUTONHAUT texte 2");
    ASSERT_NE(slider, nullptr);
    // A wrong kind costs only the button: the slider is still made, and the text stays a child of
    // the root.
    EXPECT_EQ(slider->GetUpButton(), nullptr);
    EXPECT_EQ(m_pScreen->FindWidget(5)->GetParentWidget(), m_pScreen->GetRoot());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("BOUTONHAUT"), std::string::npos);
}

} // namespace
