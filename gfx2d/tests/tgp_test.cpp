/*
 * Checks the unpacker of a byte-oriented match format, the picture loader built on it and a
 * row-flipping copy. Hand-written streams fix the format itself, while round trips through the
 * test packer cover long and irregular data. The loader tests start from one good file and patch
 * single header fields or cut its end, so that each refusal has one cause. Errors are compared
 * word for word.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "gfx2d/tgp.h"
#include "test_images.h"
#include "testing/tgp_writer.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

TEST(TgpUnpackTest, WorkedByteSequences) {
    struct Case {
        std::vector<uint8_t> packed;
        std::vector<uint8_t> unpacked;
    };
    // The first four bytes form a control word, low byte first, with flags taken from the top bit:
    // 1 is a literal, 00 a short match followed by two length bits, 01 a long match. In the second
    // case 0x9A is 1 00 11 01: a literal, a short match with field 3, then the end. Lengths are
    // the field plus 2, so 1 + 5 gives six bytes. A long match keeps its length in the low three
    // bits: 0xFFF4 has field 4, hence length 6, and distance 2.
    const Case cases[] = {
        // Literal, then a long match with length 0 and the extra byte 0: the end.
        {Bytes({0x00, 0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0x00}), {0x41}},
        // Literal, short match of length field 3 one byte back, end marker.
        {Bytes({0x00, 0x00, 0x00, 0x9A, 0x41, 0xFF, 0x00, 0x00, 0x00}),
         std::vector<uint8_t>(6, 0x41)},
        // Literal, long match 0xFFF9 (one byte back, length field 1), end marker.
        {Bytes({0x00, 0x00, 0x00, 0xA8, 0x42, 0xF9, 0xFF, 0x00, 0x00, 0x00}),
         std::vector<uint8_t>(4, 0x42)},
        // Two literals, then a long match of length 6 two bytes back repeating the pair.
        {Bytes({0x00, 0x00, 0x00, 0xD4, 0x01, 0x02, 0xF4, 0xFF, 0x00, 0x00, 0x00}),
         Bytes({1, 2, 1, 2, 1, 2, 1, 2})},
    };
    for (const Case& c : cases) {
        // The buffer is larger than any result here, so the byte just after the output exists and
        // must still hold the filler.
        std::vector<uint8_t> output(16, 0xEE);
        const CTgpUnpackResult result = TgpUnpack(c.packed, output);
        ASSERT_TRUE(result) << result.error;
        ASSERT_EQ(result.count, c.unpacked.size());
        EXPECT_TRUE(std::equal(c.unpacked.begin(), c.unpacked.end(), output.begin()));
        EXPECT_EQ(output[result.count], 0xEE);
    }
}

TEST(TgpUnpackTest, BadStreamsAreErrors) {
    struct Case {
        std::vector<uint8_t> packed;
        size_t capacity;
        const char* error;
    };
    // The first three streams stop inside the control word, before the literal's byte and inside a
    // long match. The overrun cases are valid up to the point where the output is full; only the
    // capacity makes them fail.
    const Case cases[] = {
        {Bytes({0x00, 0x00}), 16, "the packed data ends before its end marker"},
        {Bytes({0x00, 0x00, 0x00, 0x80}), 16, "the packed data ends before its end marker"},
        {Bytes({0x00, 0x00, 0x00, 0xA0, 0x41, 0x00}), 16,
         "the packed data ends before its end marker"},
        // A match before any output.
        {Bytes({0x00, 0x00, 0x00, 0x40, 0xF9, 0xFF}), 16,
         "a match reaches back before the start of the data"},
        // A short match two bytes back after one literal.
        {Bytes({0x00, 0x00, 0x00, 0x80 | 0x08, 0x41, 0xFE}), 16,
         "a match reaches back before the start of the data"},
        // Six bytes into a buffer of four.
        {Bytes({0x00, 0x00, 0x00, 0x9A, 0x41, 0xFF, 0x00, 0x00, 0x00}), 4,
         "the unpacked data overruns its buffer"},
        // A literal into no room at all.
        {Bytes({0x00, 0x00, 0x00, 0x80, 0x41}), 0, "the unpacked data overruns its buffer"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> output(c.capacity);
        const CTgpUnpackResult result = TgpUnpack(c.packed, output);
        ASSERT_FALSE(result);
        EXPECT_STREQ(result.error, c.error);
        // Even after a failure the count must stay within the buffer.
        EXPECT_LE(result.count, c.capacity);
    }
}

TEST(TgpUnpackTest, RoundTripsThroughThePacker) {
    CRandom random;
    // A fixed seed makes each run use the same data.
    random.Seed(7);
    std::vector<std::vector<uint8_t>> inputs;
    // Empty input still has to produce a stream that unpacks without error to zero bytes.
    inputs.push_back({});
    inputs.push_back({0x41});
    inputs.push_back(std::vector<uint8_t>(20000, 0x5A));
    std::vector<uint8_t> noise(5000), mixed;
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random.Next());
    inputs.push_back(noise);
    // Repeats at distances from 1 to past the long reach, of every match length.
    for (int block = 0; block < 300; ++block) {
        const size_t length = size_t(random.Next() % 300);
        const size_t distance = 1 + size_t(random.Next()) % 9000;
        // A repeat is made only if enough data already lies behind it. The source position moves
        // along with the growing vector, so a distance of 1 repeats the last byte. Other blocks
        // use just four values, which makes short accidental matches frequent.
        if (mixed.size() >= distance && random.Next() % 2)
            for (size_t k = 0; k < length; ++k) mixed.push_back(mixed[mixed.size() - distance]);
        else
            for (size_t k = 0; k < length; ++k) mixed.push_back(uint8_t(random.Next() % 4));
    }
    inputs.push_back(mixed);
    for (const std::vector<uint8_t>& input : inputs) {
        const std::vector<uint8_t> packed = TgpPack(input);
        // The output has exactly the input's size, so one byte too many would be reported as an
        // overrun.
        std::vector<uint8_t> output(input.size());
        const CTgpUnpackResult result = TgpUnpack(packed, output);
        ASSERT_TRUE(result) << result.error << " size " << input.size();
        EXPECT_EQ(result.count, input.size());
        EXPECT_EQ(output, input);
    }
}

TEST(TgpLoadTest, PicturesAndBadFiles) {
    const std::vector<uint16_t> pixels = {0xF800, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFFF};
    std::istringstream stream(BuildTgp(2, 3, pixels));
    CMemoryImage image;
    std::string error;
    ASSERT_TRUE(TgpLoad(stream, "map.tgp", image, &error)) << error;
    EXPECT_EQ(image.m_Format.GetCode(), 138u);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(pixels.begin(), pixels.end()));

    const std::string good = BuildTgp(2, 3, pixels);
    // Rewrites the packed length, held low byte first in header bytes 40 to 43, and leaves the
    // data as it was.
    auto withLength = [&](uint32_t length) {
        std::string file = good;
        for (int i = 0; i < 4; ++i) file[40 + i] = char(length >> (8 * i));
        return file;
    };
    std::string wider = good;
    wider[0] = 3;
    std::string huge = good;
    // Changes the second byte of the height: 3 becomes 0x4003, or 16387, which is above the limit
    // of 8192.
    huge[5] = 0x40;
    std::string tall = good;
    // A height of 0x1F03, or 7939, is within the limit, but the few packed bytes present cannot
    // fill that many rows.
    tall[5] = 0x1F;
    struct Case {
        std::string file, message;
    };
    // A length of 0xFFFFFFF0 would wrap round if the header size were added to it in 32 bits.
    // Taking 3 off the true length hides just the end marker, a two-byte match and its extra byte.
    // The wider picture needs 3 x 3 pixels of two bytes, 18 in all, against the 12 that unpack.
    const Case cases[] = {
        {good.substr(0, 30), "the header is cut short"},
        {withLength(0xFFFFFFF0), "the file is shorter than its packed length"},
        {good.substr(0, good.size() - 1), "the file is shorter than its packed length"},
        {withLength(uint32_t(good.size() - kTgpHeaderSize - 3)),
         "the packed data ends before its end marker"},
        {wider, "the packed data holds 12 bytes, the picture needs 18"},
        {huge, "the picture is larger than 8192 pixels on a side"},
        {tall, "the packed data is too short for the picture"},
    };
    for (const Case& c : cases) {
        std::istringstream bad(c.file);
        CMemoryImage picture;
        EXPECT_FALSE(TgpLoad(bad, "bad.tgp", picture, &error));
        EXPECT_EQ(error, "TGP picture \"bad.tgp\": " + c.message);
    }
}

TEST(CopyRowsFlippedTest, ReversesRowOrder) {
    // Odd counts have a middle row that must stay in place. At most 17 x 8 = 136 bytes are
    // numbered, so no value repeats and a misplaced row cannot pass unnoticed.
    for (size_t rows : {size_t(3), size_t(16), size_t(17)}) {
        std::vector<uint8_t> source(rows * 8), destination(rows * 8);
        for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i);
        CopyRowsFlipped(source.data(), destination.data(), 8, rows);
        for (size_t row = 0; row < rows; ++row)
            EXPECT_TRUE(std::equal(source.begin() + row * 8, source.begin() + row * 8 + 8,
                                   destination.begin() + (rows - 1 - row) * 8));
    }
    // Rows of any width, not only multiples of four bytes.
    const uint8_t odd[6] = {1, 2, 3, 4, 5, 6};
    uint8_t flipped[6] = {};
    // Rows 1 2 3 and 4 5 6 become 4 5 6 1 2 3: whole rows swap, while the bytes inside each keep
    // their order.
    CopyRowsFlipped(odd, flipped, 3, 2);
    EXPECT_EQ(flipped[0], 4);
    EXPECT_EQ(flipped[5], 3);
}

} // namespace
