#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panorama/depth_unpack.h"
#include "testing/panorama_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Unpacks a "ZB3" chunk body (header and data) of w x h.
int Unpack3(const CZB3Data& d, std::vector<int32_t>& out) {
    const std::vector<uint8_t> body = Bytes(BuildZB3ChunkBody(d));
    out.assign(size_t(d.width) * d.height, 0x5A5A5A5A);
    return UnpackZB3(std::span(body).subspan(kZB3HeaderSize), out.data(), body.data());
}

CZB3Data Flat(uint16_t word, float a, float b) {
    CZB3Data d;
    d.width = 16, d.height = 8, d.a = a, d.b = b;
    const size_t grid = 5 * 3;
    d.runCodes = {uint8_t(128 + grid), 0};
    d.literals.assign(grid, word);
    d.blockMasks = {0};
    return d;
}

int32_t Output(double v, double a, double b) {
    return int32_t(std::nearbyint(512.0 * (4194304.0 / b - 1.0 - v * (1.0 / b - 1.0 / a))));
}

TEST(UnpackZB3Test, FlatGridAndEqualRange) {
    std::vector<int32_t> out;
    ASSERT_EQ(Unpack3(Flat(1000, 1.0f, 100.0f), out), kUnpackOk);
    for (int32_t v : out) EXPECT_EQ(v, Output(64000.0, 1.0, 100.0));
    // With A = B the grid does not matter.
    ASSERT_EQ(Unpack3(Flat(1000, 4.0f, 4.0f), out), kUnpackOk);
    const int32_t same = out[0];
    ASSERT_EQ(Unpack3(Flat(7, 4.0f, 4.0f), out), kUnpackOk);
    for (int32_t v : out) EXPECT_EQ(v, same);
    EXPECT_EQ(same, Output(0, 4.0, 4.0));
}

TEST(UnpackZB3Test, InterpolationRunsAndResiduals) {
    CZB3Data d = Flat(0, 1.0f, 64.0f);
    // Zero run of 5 (grid row 0), then row 1 literal 0..4 times 16, then zeros for row 2.
    d.runCodes = {5, 128 + 5, 5, 0};
    d.literals = {0, 16, 32, 48, 64};
    // Block 0: one u16 pixel mask (1,0); block 1: a u32 pair mask (1,1); the rest none.
    d.blockMasks = {0xB0000000};
    d.pixelMasks16 = {0x8001};           // pixels 0 and 15 of block 0: byte residuals
    d.byteResiduals = {5, -3, 9};        // X = 0: 5 -> 6, -3 -> -3; the third for block 1
    d.pixelMasks32 = {0xC0000000 | 0x2}; // pixel 0 word residual, pixel 15 byte residual
    d.wordResiduals = {-100};
    std::vector<int32_t> out;
    ASSERT_EQ(Unpack3(d, out), kUnpackOk);
    auto value = [&](int x, int y) {
        // Invert the output mapping to the value v.
        const double a = 1.0, b = 64.0;
        return std::lround((4194304.0 / b - 1.0 - out[size_t(y) * 16 + size_t(x)] / 512.0) /
                           (1.0 / b - 1.0 / a));
    };
    // Block (0, 0): TL 0, TR 0, BL 0 (row 1 col 0), BR 16: pixel (r, x) = (2x+1)(2r+1) * 16.
    EXPECT_EQ(value(0, 0), 16 + 64 * 6);
    EXPECT_EQ(value(1, 0), 3 * 16);
    EXPECT_EQ(value(3, 3), 49 * 16 - 64 * 3);
    // Block (1, 0): TL 0, TR 0, BL 16, BR 32.
    EXPECT_EQ(value(4, 0), 8 * 16 + 16 - 6400);
    EXPECT_EQ(value(7, 3), 7 * (128 + 16 * 7) + 64 * 10);
    // Block (0, 1): TL 0, TR 16, BL 0, BR 0.
    EXPECT_EQ(value(0, 4), 128 - 16);
}

TEST(UnpackZB3Test, SignWordMapsByteResiduals) {
    struct Case {
        uint32_t signWord;
        int8_t e;
        int32_t residual;
    };
    const Case cases[] = {{0, 5, 6},          {0, -3, -3},          {0, 0, 1},
                          {0xFFFFFFFF, 5, 5}, {0xFFFFFFFF, -3, -2}, {0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        CZB3Data d = Flat(1000, 1.0f, 64.0f);
        d.signWord = c.signWord;
        d.blockMasks = {0x80000000};
        d.pixelMasks16 = {0x8000};
        d.byteResiduals = {c.e};
        std::vector<int32_t> out;
        ASSERT_EQ(Unpack3(d, out), kUnpackOk);
        EXPECT_EQ(out[0], Output(64000.0 + 64.0 * c.residual, 1.0, 64.0)) << int(c.e);
        EXPECT_EQ(out[1], Output(64000.0, 1.0, 64.0));
    }
}

TEST(UnpackZB3Test, DamagedDataIsRefused) {
    std::vector<int32_t> out(16 * 8);
    const std::vector<uint8_t> body = Bytes(BuildZB3ChunkBody(Flat(1, 1.0f, 64.0f)));
    EXPECT_EQ(UnpackZB3({}, out.data(), body.data()), kUnpackNoData);
    EXPECT_EQ(UnpackZB3(std::span(body).subspan(88), out.data(), nullptr), kUnpackNoHeader);

    struct Case {
        const char* what;
        void (*damage)(CZB3Data&);
        int result;
    };
    const Case cases[] = {
        {"A zero", [](CZB3Data& d) { d.a = 0.0f; }, kUnpackBadRange},
        {"B zero", [](CZB3Data& d) { d.b = 0.0f; }, kUnpackBadRange},
        {"width", [](CZB3Data& d) { d.width = 12; }, kUnpackBadSize},
        {"run past the grid",
         [](CZB3Data& d) {
             d.runCodes = {127, 127, 0};
         },
         kUnpackBadGrid},
        {"literals missing", [](CZB3Data& d) { d.literals.resize(3); }, kUnpackBadGrid},
        {"no block masks", [](CZB3Data& d) { d.blockMasks.clear(); }, kUnpackShortSection},
        {"no pixel mask", [](CZB3Data& d) { d.blockMasks = {0x80000000}; }, kUnpackShortSection},
        {"no residual",
         [](CZB3Data& d) {
             d.blockMasks = {0xC0000000};
             d.pixelMasks32 = {0xF0000000};
             d.wordResiduals = {1};
         },
         kUnpackShortSection},
    };
    for (const Case& c : cases) {
        CZB3Data d = Flat(1, 1.0f, 64.0f);
        c.damage(d);
        std::vector<int32_t> result;
        EXPECT_EQ(Unpack3(d, result), c.result) << c.what;
    }
    // Section lengths past the data.
    std::vector<uint8_t> lying = body;
    lying[60] = 0xFF;
    EXPECT_EQ(UnpackZB3(std::span(lying).subspan(88), out.data(), lying.data()),
              kUnpackBadSections);
}

TEST(UnpackZB3Test, EncoderRoundTrip) {
    std::vector<int32_t> depths(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            depths[size_t(y) * 64 + size_t(x)] =
                int32_t(2147483648.0 / (1.5 + 0.1 * x + 0.3 * ((x / 8 + y / 8) % 3))) - 512;
    const CZB3Data d = EncodeZB3(64, 32, 1.0f, 128.0f, depths, {0, 0, 0});
    std::vector<int32_t> out;
    ASSERT_EQ(Unpack3(d, out), kUnpackOk);
    for (size_t i = 0; i < depths.size(); ++i) EXPECT_NEAR(out[i], depths[i], 512 * 64) << i;
}

TEST(UnpackZBTest, CodesGridAndCommands) {
    EXPECT_EQ(ZBCodeValue(0), 1u);
    EXPECT_EQ(ZBCodeValue(0x7FF), 1u);
    EXPECT_EQ(ZBCodeValue(11 << 11), 2048u);
    EXPECT_EQ(ZBCodeValue(31 << 11 | 0x7FF), 4095u << 20);

    const uint32_t w = 16, h = 16;
    std::vector<uint16_t> grid(9, uint16_t(11 << 11)); // every corner 2048
    grid[4] = uint16_t(12 << 11);                      // the centre corner 4096
    CZBCommand replace{5, 3, std::vector<uint16_t>(64, uint16_t(13 << 11))};
    CZBCommand rows{7, 0, {}};
    for (int r = 0; r < 8; ++r) rows.codes.push_back(uint16_t((11 + (r & 1)) << 11));
    const std::vector<uint8_t> data = Bytes(BuildZBData(grid, {rows, {6, 0, {}}, replace}));
    std::vector<int32_t> out(w * h, -1);
    ASSERT_EQ(UnpackZB(data, out.data(), w, h), kUnpackOk);
    // Block 0 rows: even rows 2048, odd rows 4096.
    EXPECT_EQ(out[0], 2048);
    EXPECT_EQ(out[1 * 16 + 5], 4096);
    // Block 1 (top right): a = 2048, b = 2048, c = 4096 (centre), d = 2048.
    // Below the diagonal (j < i): a + i (c - a) / 8 + j (d - c) / 8.
    EXPECT_EQ(out[5 * 16 + 8 + 2], 2048 + 5 * 256 + 2 * -256);
    // On and above it: a + i (d - a) / 8 + (j - i) (b - a) / 8.
    EXPECT_EQ(out[2 * 16 + 8 + 6], 2048);
    // Block 3 replaced, exactly its 64 pixels.
    int replaced = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) replaced += out[y * w + x] == 8192;
    EXPECT_EQ(replaced, 64);
    EXPECT_EQ(out[8 * 16 + 8], 8192);
    EXPECT_EQ(out[15 * 16 + 15], 8192);
}

TEST(UnpackZBTest, DamagedDataIsRefused) {
    std::vector<int32_t> out(16 * 16);
    const std::vector<uint16_t> grid(9, 0);
    EXPECT_EQ(UnpackZB({}, out.data(), 16, 16), kUnpackNoData);
    EXPECT_EQ(
        UnpackZB(Bytes(BuildZBData(grid, {{5, 4, std::vector<uint16_t>(64)}})), out.data(), 16, 16),
        kUnpackBadBlock);
    EXPECT_EQ(UnpackZB(Bytes(BuildZBData(grid, {{5, 1, std::vector<uint16_t>(10)}}, false)),
                       out.data(), 16, 16),
              kUnpackShortData);
    EXPECT_EQ(UnpackZB(Bytes(BuildZBData({1, 2}, {})), out.data(), 16, 16), kUnpackShortData);
    EXPECT_EQ(UnpackZB(Bytes(BuildZBData(grid, {})), out.data(), 12, 16), kUnpackBadSize);
    // No end byte: the data's end ends the commands.
    EXPECT_EQ(UnpackZB(Bytes(BuildZBData(grid, {}, false)), out.data(), 16, 16), kUnpackOk);
}

} // namespace
