#include <gtest/gtest.h>

#include "fake_clock.h"
#include "foundation/task.h"
#include "gfx2d/screen_transition.h"
#include "test_images.h"

namespace {

class ScreenTransitionTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&clock); }
    void TearDown() override { SetClockSource(nullptr); }

    // A picture filled with one pixel value.
    static void Picture(CMemoryImage& image, uint32_t width, uint32_t height, uint32_t value,
                        uint32_t code = 138, int32_t pitch = 0) {
        ASSERT_TRUE(image.Create(width, height, Format(code), pitch, 1));
        FillAll(image, value);
    }

    CFakeClock clock;
};

TEST_F(ScreenTransitionTest, LevelKernels) {
    CScreenTransition transition(true);
    CMemoryImage from, to, out;
    Picture(from, 3, 2, 0);
    Picture(to, 3, 2, 0);
    Picture(out, 3, 2, 0);
    FillAll(from, 0x1234);
    FillAll(to, 0xFFFF);
    transition.DrawCrossFade(out, from, to, 31, false, nullptr);
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(6, 0xF7BE));
    transition.DrawCrossFade(out, to, from, 0, false, nullptr);
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(6, 0xF7BE));
    // Halfway: every channel of white and black at 15/32 and 16/32 of full.
    FillAll(from, 0);
    transition.DrawCrossFade(out, from, to, 15, false, nullptr);
    EXPECT_EQ(Pixels(out)[0], (14u << 11) | (29u << 5) | 14u);

    CScreenTransition layout555(false);
    CMemoryImage image;
    Picture(image, 3, 1, 0x7FFF, 136);
    CMemoryImage faded;
    Picture(faded, 3, 1, 0, 136);
    DrawColourFade(faded, image, 0, 0, false, nullptr);
    EXPECT_EQ(Pixels(faded), std::vector<uint32_t>(3, 0x7BDE));
    DrawColourFade(faded, image, 0x7C00, 31, false, nullptr);
    EXPECT_EQ(Pixels(faded), std::vector<uint32_t>(3, 30u << 10));
    // The first transition's tables follow its own layout again when it draws.
    FillAll(to, 0xFFFF);
    FillAll(from, 0);
    transition.DrawCrossFade(out, from, to, 31, false, nullptr);
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(6, 0xF7BE));
}

TEST_F(ScreenTransitionTest, FineLevelsDrawAlternateHalves) {
    CScreenTransition transition(true);
    CMemoryImage from, to, out;
    Picture(from, 3, 2, 0);
    Picture(to, 3, 2, 0);
    Picture(out, 3, 2, 0);
    FillAll(from, 0);
    FillAll(to, 0xFFFF);
    FillAll(out, 0x1111);
    transition.DrawCrossFade(out, from, to, 63, true, nullptr);
    EXPECT_EQ(Pixels(out), (std::vector<uint32_t>{0x1111, 0xF7BE, 0x1111, 0xF7BE, 0x1111, 0xF7BE}));
    transition.DrawCrossFade(out, from, to, 62, true, nullptr);
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(6, 0xF7BE));
}

TEST_F(ScreenTransitionTest, TimedCrossFadeFromFirstToFinalStep) {
    CScreenTransition transition(true);
    CMemoryImage from, to, out;
    Picture(from, 4, 2, 0);
    Picture(to, 4, 2, 0);
    Picture(out, 4, 2, 0);
    FillAll(from, 0xFFFF);
    FillAll(to, 0x1234);
    transition.StartCrossFade(1000, false);
    EXPECT_TRUE(transition.Step(out, from, &to, nullptr));
    EXPECT_EQ(transition.GetLevel(), 0);
    EXPECT_EQ(Pixels(out)[0], 0xF7BEu);
    clock.now += 0.5;
    EXPECT_TRUE(transition.Step(out, from, &to, nullptr));
    EXPECT_EQ(transition.GetLevel(), 15);
    clock.now += 0.7;
    EXPECT_FALSE(transition.Step(out, from, &to, nullptr));
    // The final state is the last level again: the second picture at 31/32, red 2 -> 1, green
    // 17 -> 16, blue 20 -> 19.
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(8, 0x0A13));
}

TEST_F(ScreenTransitionTest, OneLevelPerStepAndZeroDuration) {
    CScreenTransition transition(true);
    CMemoryImage image, out;
    Picture(image, 2, 2, 0);
    Picture(out, 2, 2, 0);
    FillAll(image, 0xFFFF);
    transition.StartFadeOut(-1, true, 0x001F);
    for (int step = 1; step <= 64; ++step) {
        EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr)) << step;
        EXPECT_EQ(transition.GetLevel(), step - 1);
    }
    // Both halves end at the last table level: blue 31 at 31/32.
    EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(4, 0x001E));
    // Fine, that final state is level 63, which draws only the odd half.
    FillAll(out, 0x1111);
    EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out), (std::vector<uint32_t>{0x1111, 0x001E, 0x001E, 0x1111}));

    // No division by zero: a transition of no length draws its final state at once.
    for (int32_t duration : {0, -5}) {
        FillAll(out, 0);
        transition.StartFadeIn(duration, false, 0);
        EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr)) << duration;
        EXPECT_EQ(Pixels(out), std::vector<uint32_t>(4, 0xF7BE));
        EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr)) << duration;
    }
    // A clock that jumps far ahead or back never indexes outside the tables.
    transition.StartFadeOut(500, false, 0);
    EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr));
    clock.now -= 10;
    EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(transition.GetLevel(), 0);
    clock.now += 1e12;
    EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr));
}

// The level is truncated: a clock between the last level and the one after it still draws the
// last level and reports the transition running, as often as the clock stays there.
TEST_F(ScreenTransitionTest, ALevelPastTheLastIsTheLastUntilTheNextBegins) {
    struct CCase {
        bool fine;
        int32_t max;
    };
    for (const CCase c : {CCase{false, 31}, CCase{true, 63}}) {
        CScreenTransition transition(true);
        CMemoryImage image, out;
        Picture(image, 2, 2, 0);
        Picture(out, 2, 2, 0);
        FillAll(image, 0xFFFF);
        transition.StartFadeOut(1000, c.fine, 0x001F);
        const double start = clock.now;
        EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr)) << c.fine;
        // Half a level past the last.
        clock.now = start + (c.max + 0.5) / c.max;
        for (int step = 0; step < 2; ++step) {
            FillAll(out, 0x1111);
            EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr)) << c.fine << " " << step;
            EXPECT_EQ(transition.GetLevel(), c.max) << c.fine << " " << step;
            // The last level: blue 31 at 31/32, on the odd half only when fine.
            const std::vector<uint32_t> last =
                c.fine ? std::vector<uint32_t>{0x1111, 0x001E, 0x001E, 0x1111}
                       : std::vector<uint32_t>(4, 0x001E);
            EXPECT_EQ(Pixels(out), last) << c.fine << " " << step;
        }
        clock.now = start + (c.max + 1.25) / c.max;
        EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr)) << c.fine;
        EXPECT_EQ(transition.GetLevel(), c.max + 1) << c.fine;
    }
}

TEST_F(ScreenTransitionTest, FadeInRunsFromTheColourToThePicture) {
    CScreenTransition transition(true);
    CMemoryImage image, out;
    Picture(image, 2, 1, 0);
    Picture(out, 2, 1, 0);
    FillAll(image, 0xFFFF);
    transition.StartFadeIn(1000, false, 0);
    EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out)[0], 0u);
    clock.now += 0.5;
    EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out)[0], (14u << 11) | (29u << 5) | 14u);
    clock.now += 0.5;
    EXPECT_TRUE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out)[0], 0xF7BEu);
    // The final state is the last level again, not the picture itself.
    clock.now += 0.1;
    FillAll(out, 0);
    EXPECT_FALSE(transition.Step(out, image, nullptr, nullptr));
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(2, 0xF7BE));
}

TEST_F(ScreenTransitionTest, RectangleEntersEachImageAtItsOwnPitch) {
    CScreenTransition transition(true);
    CMemoryImage from, to, out;
    Picture(from, 4, 4, 0);
    Picture(to, 4, 4, 0, 138, 7);
    Picture(out, 6, 6, 0);
    FillAll(from, 0);
    FillAll(to, 0);
    SetPixel(to, 2, 1, 0xFFFF);
    SetPixel(to, 3, 2, 0xFFFF);
    FillAll(out, 0x1111);
    const CRect rect(2, 1, 3, 2);
    transition.DrawCrossFade(out, from, to, 31, false, &rect);
    const std::vector<uint32_t> pixels = Pixels(out);
    EXPECT_EQ(GetPixel(out, 2, 1), 0xF7BEu);
    EXPECT_EQ(GetPixel(out, 3, 1), 0u);
    EXPECT_EQ(GetPixel(out, 3, 2), 0xF7BEu);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x1111u), 32);
    // A rectangle reaching past the smaller images is cut to them.
    const CRect wide(0, 0, 5, 5);
    transition.DrawCrossFade(out, from, to, 31, false, &wide);
    EXPECT_EQ(GetPixel(out, 5, 5), 0x1111u);
    EXPECT_EQ(GetPixel(out, 3, 3), 0u);
}

} // namespace
