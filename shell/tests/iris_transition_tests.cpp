/*
 * Compares the iris opening with pixels worked out independently, first for fixed fractions
 * through DrawOpening and then over time through Start and Step. Source and target are noise
 * images, so a pixel taken from the wrong place or left undrawn is likely to show. Outside the
 * opening the target takes the fill colour, and at the ends of an opened row the source is blended
 * with it. The timing tests move a manual clock and check when Step stops answering true.
 */
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "shell/iris_transition.h"
#include "shell_clock.h"
#include "testing/noise_image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kColour = 0xFF204080;
constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 12;

// Reads a raw 16-bit pixel; both tested formats use two bytes. The coordinates are not checked
// against the image.
uint16_t At(const CImage& image, uint32_t x, uint32_t y) {
    return reinterpret_cast<const uint16_t*>(image.Row(static_cast<int32_t>(y)))[x];
}

// The mask clears the lowest bit of each channel, so the shift cannot push a bit into the channel
// below. That bit is lost: with mask 0xF7DE, 0xFFFF blended with itself gives 0x7BEF + 0x7BEF =
// 0xF7DE.
uint16_t Half(uint16_t a, uint16_t b, uint16_t mask) {
    return static_cast<uint16_t>(((a & mask) >> 1) + ((b & mask) >> 1));
}

struct IrisFormat {
    uint32_t code;
    uint16_t mask;
};

class IrisTest : public ::testing::TestWithParam<IrisFormat> {
protected:
    void SetUp() override {
        m_Source = MakeNoiseImage(kWidth, kHeight, GetParam().code);
        // Another seed than the source's, so old target pixels are not mistaken for copied ones.
        m_Target = MakeNoiseImage(kWidth, kHeight, GetParam().code, 99);
        m_Fill = static_cast<uint16_t>(
            CPixelFormat::ColorToPixel(CPixelFormat::FromCode(GetParam().code), kColour));
    }
    std::unique_ptr<CMemoryImage> m_Source;
    std::unique_ptr<CMemoryImage> m_Target;
    uint16_t m_Fill = 0;
};

TEST_P(IrisTest, FractionZeroOpensThreeRowsAroundTheCentre) {
    CIrisTransition::DrawOpening(*m_Target, *m_Source, kColour, 0.0f);
    const uint16_t mask = GetParam().mask;
    const uint32_t cx = kWidth / 2;
    const uint32_t cy = kHeight / 2;
    // With a 16 x 12 image the centre is (8, 6): row 6 shows columns 7 to 9, rows 5 and 7 show
    // column 8, and the rest is fill.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint16_t expected = m_Fill;
            const uint16_t source = At(*m_Source, x, y);
            if (y == cy && x == cx)
                expected = source;
            else if (y == cy && (x == cx - 1 || x == cx + 1))
                expected = Half(source, m_Fill, mask);
            // One pixel wide: both ends are that pixel, blended twice.
            else if ((y == cy - 1 || y == cy + 1) && x == cx)
                expected = Half(Half(source, m_Fill, mask), m_Fill, mask);
            EXPECT_EQ(At(*m_Target, x, y), expected) << x << "," << y;
        }
}

TEST_P(IrisTest, FractionOneCopiesEveryRowWithBlendedEnds) {
    CIrisTransition::DrawOpening(*m_Target, *m_Source, kColour, 1.0f);
    const uint16_t mask = GetParam().mask;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint16_t source = At(*m_Source, x, y);
            // Fully open, the blend remains in columns 0 and 15, so the result is not an exact
            // copy of the source.
            const bool end = x == 0 || x == kWidth - 1;
            EXPECT_EQ(At(*m_Target, x, y), end ? Half(source, m_Fill, mask) : source)
                << x << "," << y;
        }
}

TEST_P(IrisTest, TargetSmallerThanSourceIsLeftAlone) {
    // One column too narrow is enough for the draw to be refused.
    auto small = MakeNoiseImage(kWidth - 1, kHeight, GetParam().code, 5);
    const uint16_t before = At(*small, 3, 3);
    CIrisTransition::DrawOpening(*small, *m_Source, kColour, 1.0f);
    EXPECT_EQ(At(*small, 3, 3), before);
}

// The masks belong to the formats: 5-5-5 gives 0x7BDE and 5-6-5 gives 0xF7DE, both without the
// lowest bit of each channel.
INSTANTIATE_TEST_SUITE_P(Formats, IrisTest,
                         ::testing::Values(IrisFormat{CPixelFormat::CodeR5G5B5, 0x7BDE},
                                           IrisFormat{CPixelFormat::CodeR5G6B5, 0xF7DE}));

TEST(IrisTiming, EndsOnTheFirstStepPastTheDuration) {
    CManualClock clock;
    auto source = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
    auto target = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5, 3);
    CIrisTransition iris;
    iris.Start(1500, kColour);
    // Start does not read as progress 0; the value stays at -1 until a step is made.
    EXPECT_FLOAT_EQ(iris.m_Progress, -1.0f);

    struct Case {
        double at;
        bool running;
        float progress;
    };
    const Case cases[] = {
        {100.0, true, 0.0f},   // the first step starts the clock
        {100.75, true, 0.5f},  // half-way
        {101.5, true, 1.0f},   // exactly the duration is not past it
        {101.51, false, 1.0f}, // the first step past 1.5 s ends, fully open
    };
    for (const Case& c : cases) {
        clock.m_Now = c.at;
        EXPECT_EQ(iris.Step(*target, *source), c.running) << c.at;
        // On the ending step progress is not compared; the picture is checked after the loop
        // instead.
        if (c.running) {
            EXPECT_NEAR(iris.m_Progress, c.progress, 1e-4) << c.at;
        }
    }
    // The last step drew the whole picture.
    EXPECT_EQ(At(*target, 5, 0), At(*source, 5, 0));
    EXPECT_EQ(At(*target, 5, kHeight - 1), At(*source, 5, kHeight - 1));
}

TEST(IrisTiming, ZeroDurationOpensOnTheSecondStep) {
    CManualClock clock;
    auto source = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5);
    auto target = MakeNoiseImage(kWidth, kHeight, CPixelFormat::CodeR5G6B5, 3);
    CIrisTransition iris;
    iris.Start(0, kColour);
    // The clock is not moved between the two steps, so a zero duration ends without any time
    // passing.
    EXPECT_TRUE(iris.Step(*target, *source));
    EXPECT_FALSE(iris.Step(*target, *source));
}

} // namespace
