/*
 * Pins down the layout of the routine table and the way Select chooses a row from it. The table
 * tests read RoutineTable and RoutineIndex directly, since row numbers, kinds and the order of
 * neighbouring rows carry meaning. The selection tests build a CRasterizer for a given feature
 * word, bind images, call Select and compare the chosen row with what is published in the global
 * RasterState. As that state and its cache of the last request are shared between rasterisers, the
 * order of the calls matters.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Samples rows across the table, mostly around the places where one set ends and the next begins;
// a row inserted or removed shifts the ones after it and fails here.
TEST(RoutineTable, RowsKeepTheirPlacesModesAndKinds) {
    struct CCase {
        int row;
        // The low byte holds processor class bits, the bits above it target formats. 0x0601 is
        // class 1 for both 0x200 (r5g5b5) and 0x400 (r5g6b5); 0x0628 serves the classes 8 and 0x20
        // with one row; 0x2000 is a4r4g4b4.
        uint32_t kind;
        uint32_t mode;
        const char* name;
    };
    const CCase cases[] = {
        {0, 0x0601, 0x40000, "wireframe"},
        {1, 0x0601, 0x806, "Zi32b15C"},
        {2, 0x0601, 0x106, "Zi32b32C"},
        {3, 0x0601, 0x107, "Zi32FlatC"},
        {4, 0x0601, 0x1, "FlatC"},
        {5, 0x2001, 0x10117, "ShadowFlatC"},
        {6, 0x0601, 0x8008, "Texture8Linear1516C"},
        {17, 0x0601, 0x10508008, "Texture8LinearVarTransparencyOpacityGouraudmono1516C"},
        {18, 0x0601, 0x20800A, "Texture8FastPerspective1516C"},
        {42, 0x0601, 0x20810E, "Zi32Texture8FastPerspective1516C"},
        {66, 0x0601, 0x20000A, "Texture1516FastPerspective1516C"},
        {101, 0x0601, 0x1070010E,
         "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"},
        {102, 0x0610, 0x806, "Zi32b15AsmMMX3"},
        {104, 0x2010, 0x10117, "ShadowFlatK63D"},
        {105, 0x0610, 0x0010810E, "Zi32Texture8LinearGouraudmono1516K63D"},
        {209, 0x2020, 0x10117, "ShadowFlatP!!!"},
        {210, 0x0628, 0x806, "Zi32b15AsmMMX3"},
        {211, 0x0628, 0x106, "Zi32b32AsmMMX3"},
        {212, 0x2008, 0x10117, "ShadowFlatPII"},
        {246, 0x0628, 0x4030800A, "Texture8FastPerspectiveGouraudmono1516II"},
        {317, 0x0604, 0x806, "Zi32b15AsmMMX3"},
        {413, 0x0604, 0x4020000A, "Texture16FastPerspective1516MX"},
        {421, 0x0604, 0x4820000A, "Texture16FastPerspectiveDestSubSrcTransparency1516MX"},
        {422, 0x0601, 0x2108008, "Texture8LinearAddTransparencyGouraudmono1516C"},
        {429, 0x0601, 0x230010E, "Zi32Texture1516FastPerspectiveAddTransparencyGouraudmono1516C"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.row);
        const CRasterRoutine& row = RoutineTable[c.row];
        EXPECT_EQ(row.Kind, c.kind);
        EXPECT_EQ(row.Mode, c.mode);
        // Made into strings so that the characters are compared and not the addresses.
        EXPECT_EQ(std::string(row.Name), c.name);
        EXPECT_NE(row.Setup, nullptr);
        // The wireframe row does its work in Setup alone. Every other sampled row needs all three
        // routines.
        EXPECT_EQ(row.Walker == nullptr, c.row == 0);
        EXPECT_EQ(row.Span == nullptr, c.row == 0);
    }
}

// DrawAdaptive swaps a row with bit 30 for the row before it: that row must be its Linear twin.
TEST(RoutineTable, EveryAdaptiveRowFollowsItsLinearTwin) {
    // Starts at 1 because each adaptive row is compared with the row before it.
    for (int row = 1; row < RoutineCount; ++row) {
        const CRasterRoutine& r = RoutineTable[row];
        if ((r.Mode & RasterMode::Adaptive) == 0) continue;
        SCOPED_TRACE(row);
        const CRasterRoutine& twin = RoutineTable[row - 1];
        EXPECT_EQ(twin.Kind, r.Kind);
        // Adding the three bits to the twin must give exactly the adaptive mode, so texture, depth
        // and lighting bits have to agree. For 0x4020000A in row 413, a twin with mode 0x8 fits.
        EXPECT_EQ(twin.Mode | RasterMode::FastPerspective | RasterMode::Adaptive |
                      RasterMode::InterpolateQ,
                  r.Mode);
        // The comparison above would also pass if the twin already had the perspective bit, as
        // setting it twice changes nothing, so its absence is checked separately.
        EXPECT_EQ(twin.Mode & RasterMode::FastPerspective, 0u);
    }
}

TEST(RoutineTable, IndexStartsEachClassAtItsOwnSet) {
    CRasterizer rasterizer(kPortableWord);
    // The index is addressed by the class bit itself and gives the first row of that class's set.
    // RoutineCount, one past the last row, means that the value has no set of its own, as for 2, 0
    // and the combined value 3.
    const struct {
        uint32_t cpu;
        int row;
    } cases[] = {{1, 0},    {4, 317},          {8, 210},          {16, 102},
                 {32, 209}, {2, RoutineCount}, {0, RoutineCount}, {3, RoutineCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        EXPECT_EQ(RoutineIndex[c.cpu], c.row);
    }
}

// One request to Select with what it must choose and publish. Row 0 as the expected result means
// that the request could not be met and the wireframe row was taken.
struct CSelectionCase {
    const char* what;
    uint32_t featureWord;
    uint32_t targetFormat; // 0: no target
    bool depth;
    uint32_t texture; // format code, 0: none
    bool palette;
    uint32_t mode;
    int row;
    // Target format bit plus the class of the set used: a K6 on r5g6b5 gives 0x400 + 0x10 = 0x410.
    // When a class lacks the routine and the reference set steps in, the class part becomes 1, as
    // for flat on a Pentium III. Without a target the format part is 0.
    uint32_t currentKind;
    // The mode after Select has adjusted it. A request of 6 with a 32-bit depth image becomes
    // 0x106, and 0x4020000A loses bit 30 on the portable class.
    uint32_t currentMode;
};

// Covers the ways a request can end: in the set of the processor's own class, in the reference set
// when that class has no such row, or in the wireframe row when the target, depth image, texture
// or palette does not suit the mode.
TEST(RoutineSelection, PicksTheRowOfTheModeClassAndTarget) {
    constexpr uint32_t r565 = CPixelFormat::CodeR5G6B5;
    constexpr uint32_t r555 = CPixelFormat::CodeR5G5B5;
    constexpr uint32_t p8 = CPixelFormat::CodePalette8;
    constexpr uint32_t z16 = CPixelFormat::CodeZ16;
    const CSelectionCase cases[] = {
        {"MMX depth-only z32 falls back", kMmxWord, r565, true, 0, false, 0x106, 2, 0x401, 0x106},
        {"Pentium II depth format added", kPentiumIIWord, 0, true, 0, false, 6, 211, 0x8, 0x106},
        {"Pentium II b15", kPentiumIIWord, 0, true, 0, false, 0x806, 210, 0x8, 0x806},
        {"Pentium III b15", kPentiumIIIWord, 0, true, 0, false, 0x806, 210, 0x20, 0x806},
        {"portable drops bit 30", kPortableWord, r565, true, r565, false, 0x4020000A, 66, 0x401,
         0x0020000A},
        {"MMX keeps bit 30", kMmxWord, r555, true, r555, false, 0x4020000A, 413, 0x204, 0x4020000A},
        {"Pentium III Texture8 lit", kPentiumIIIWord, r565, true, p8, true, 0x4030800A, 246, 0x420,
         0x4030800A},
        {"K6 own set", kK6Word, r565, true, r565, false, 0x4020000A, 200, 0x410, 0x4020000A},
        {"shadow on r5g6b5", kPortableWord, r565, true, z16, false, 0x10117, 0, 0x401, 0x10117},
        {"shadow on a4r4g4b4", kPortableWord, CPixelFormat::CodeA4R4G4B4, true, z16, false, 0x10117,
         5, 0x2001, 0x10117},
        {"shadow on Pentium II", kPentiumIIWord, CPixelFormat::CodeA4R4G4B4, true, z16, false,
         0x10117, 212, 0x2008, 0x10117},
        {"shadow without a depth map", kPortableWord, CPixelFormat::CodeA4R4G4B4, true, 0, false,
         0x10117, 0, 0x2001, 0x10117},
        {"no depth image", kPortableWord, r565, false, r565, false, 0x20000A, 0, 0x401, 0x20000A},
        {"no palette", kPortableWord, r565, false, p8, false, 0x8008, 0, 0x401, 0x8008},
        {"8-bit target", kPortableWord, CPixelFormat::CodeR3G3B2, false, 0, false, 0x1, 0, 0x101,
         0x1},
        {"flat on Pentium III falls back", kPentiumIIIWord, r565, false, 0, false, 0x1, 4, 0x401,
         0x1},
        {"x87 class uses the reference set", kX87Word, r555, true, r555, false, 0x10E, 78, 0x201,
         0x10E},
        {"lit additive on the portable class", kPortableWord, r565, false, r565, false, 0x2100008,
         426, 0x401, 0x2100008},
        {"lit additive with depth on the portable class", kPortableWord, r555, true, p8, true,
         0x230810E, 425, 0x201, 0x230810E},
        {"lit additive on MMX", kMmxWord, r565, false, r565, false, 0x2100008, 416, 0x404,
         0x2100008},
    };
    for (const CSelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rasteriser per case makes the wireframe row current again, so a mode repeated from
        // the case before is still selected afresh.
        CRasterizer rasterizer(c.featureWord);
        // Format 0 leaves the pointer null, which stands for no target; the texture below is
        // treated alike.
        auto target = c.targetFormat ? MakeImage(8, 8, c.targetFormat) : nullptr;
        auto depth = MakeImage(8, 8, CPixelFormat::CodeZ32);
        auto texture = c.texture ? MakeImage(8, 8, c.texture) : nullptr;
        auto palette = MakeImage(256, 35, r565);
        rasterizer.SetTarget(target.get());
        // The depth image is always made but attached only on request, so the cases without one
        // test its absence.
        if (c.depth) rasterizer.SetDepthBuffer(depth.get());
        rasterizer.SetTexture(texture.get());
        if (c.palette) rasterizer.SetPalette(palette.get());
        // Comes last because the bound images decide the row; binding them afterwards would not
        // change it.
        rasterizer.Select(c.mode);
        EXPECT_EQ(rasterizer.CurrentRow - RoutineTable.data(), c.row);
        EXPECT_EQ(RasterState.CurrentKind, c.currentKind);
        EXPECT_EQ(RasterState.CurrentMode, c.currentMode);
        // Drawing goes through the pointers in RasterState, so they have to belong to the same row
        // as CurrentRow.
        EXPECT_EQ(RasterState.SetupRoutine, RoutineTable[c.row].Setup);
        EXPECT_EQ(RasterState.SpanRoutine, RoutineTable[c.row].Span);
    }
}

// A request equal to the last one returns early and keeps the row, even if the bound images have
// changed since. Code that binds a texture must therefore ask for another mode before the new
// texture can affect the choice.
TEST(RoutineSelection, RepeatedRequestKeepsThePublishedRow) {
    CRasterizer rasterizer(kPortableWord);
    auto target = MakeImage(8, 8, CPixelFormat::CodeR5G6B5);
    rasterizer.SetTarget(target.get());
    rasterizer.Select(RasterMode::Flat);
    ASSERT_EQ(rasterizer.CurrentRow, &RoutineTable[4]);
    // A second rasteriser asking for the same mode shares the cache and the row.
    CRasterizer other(kPortableWord);
    other.SetTarget(target.get());
    rasterizer.Select(RasterMode::Flat);
    other.Select(RasterMode::Flat);
    EXPECT_EQ(other.CurrentRow, &RoutineTable[4]);
    // The capabilities of the time of the selection hold until another mode is asked for.
    rasterizer.Select(0x8);
    // No texture is bound yet, so the textured mode ends in the wireframe row.
    EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[0]);
    auto texture = MakeImage(8, 8, CPixelFormat::CodeR5G6B5);
    rasterizer.SetTexture(texture.get());
    rasterizer.Select(0x8);
    // The texture is there now, but the mode is the one asked for last, so the earlier result
    // stands.
    EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[0]);
    // Asking for a different mode in between ends the repetition, and the next request for 0x8 is
    // judged with the texture bound.
    rasterizer.Select(RasterMode::Flat);
    rasterizer.Select(0x8);
    EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[54]);
}

// Gives a new rasteriser a valid row before anything is bound. The class found for the processor
// stays in Kind as 0x20, while CurrentKind describes the current row and is 0x201: class 1 with
// the r5g5b5 bit, which is in place before a target has been set.
TEST(RoutineSelection, ConstructionMakesTheWireframeRowCurrent) {
    CRasterizer rasterizer(kPentiumIIIWord);
    EXPECT_EQ(rasterizer.CurrentRow, &RoutineTable[0]);
    EXPECT_EQ(RasterState.CurrentMode, 0x40000u);
    EXPECT_EQ(RasterState.CurrentKind, 0x201u);
    EXPECT_EQ(rasterizer.Kind, 0x20u);
}

} // namespace
