/*
 * Checks the QMS sound decoder against files built in memory: header checks, single steps of the
 * decode arithmetic, split reads, stereo and the version gate. The decoder reads straight from the
 * string that holds the file, so that string must outlive any stream opened on it. A stream
 * carries predictor, step index, read position and remaining frames from one Adpcm_Decode call to
 * the next. Adpcm_Init sets state shared by the whole process, so the fixture calls it before each
 * of its tests.
 */
#include "media/adpcm.h"
#include "testing/qms_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The header starts at the first byte of the string. The pointer is good only while the string
// lives and is not resized.
const QmsHeader* Header(const std::string& file) {
    return reinterpret_cast<const QmsHeader*>(file.data());
}

// One cycle takes `period` samples, as the factor is two pi; a negative amplitude turns the wave
// upside down. The cast drops the fraction, so the amplitude has to stay within 16 bits.
std::vector<int16_t> Sine(size_t samples, double period, double amplitude) {
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < samples; ++i)
        pcm.push_back(static_cast<int16_t>(amplitude * std::sin(6.283185307 * i / period)));
    return pcm;
}

class AdpcmTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test of the fixture runs on a
    // codec that refused its version.
    void SetUp() override { ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), 0); }
};

TEST_F(AdpcmTest, HeaderChecksAndInfo) {
    struct Case {
        const char* magic;
        const char* version;
        uint32_t flags;
        int code;
        int pcmSize;
    } cases[] = {
        {"DRAL_QMS", "1.20", 0, kAdpcmOk, 200},          {"DRAL_QMS", "1.20", 1, kAdpcmOk, 400},
        {"DRAL_QMS", "1.20", 3, kAdpcmOk, 400},          {"dral_qms", "1.20", 0, kAdpcmNotQms, 0},
        {"DRAL_QMS", "1.50", 0, kAdpcmBadQmsVersion, 0},
    };
    for (const Case& c : cases) {
        // 100 frames of 16-bit sound give 200 bytes in mono and 400 in stereo. Bit 0 of the flags
        // alone selects stereo: flags of 3 still give 400 bytes and a stereo value of 1.
        const std::string file = BuildQmsHeader(c.magic, c.version, 100, 22050, 0, 0, c.flags);
        int size = 0;
        int rate = 0;
        int stereo = -1;
        EXPECT_EQ(Adpcm_GetInfo(Header(file), &size, &rate, &stereo), c.code) << c.magic;
        if (c.code == kAdpcmOk) {
            EXPECT_EQ(size, c.pcmSize);
            EXPECT_EQ(rate, 22050);
            EXPECT_EQ(stereo, int(c.flags & 1));
        }
        AdpcmStream stream;
        EXPECT_EQ(Adpcm_OpenStream(Header(file), &stream), c.code);
    }
    const std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 1, 1, 0, 0, 0);
    int value = 0;
    EXPECT_EQ(Adpcm_GetInfo(nullptr, &value, &value, &value), 10);
    EXPECT_EQ(Adpcm_GetInfo(Header(file), nullptr, &value, &value), 5);
    EXPECT_EQ(Adpcm_GetInfo(Header(file), &value, nullptr, &value), 7);
    EXPECT_EQ(Adpcm_GetInfo(Header(file), &value, &value, nullptr), 11);
    // The header is tested before the stream: two nulls give 10, and 12 comes only once the header
    // is there.
    EXPECT_EQ(Adpcm_OpenStream(nullptr, nullptr), 10);
    EXPECT_EQ(Adpcm_OpenStream(Header(file), nullptr), 12);
    EXPECT_STREQ(Adpcm_GetVersionText(), "1.20");
    EXPECT_STREQ(Adpcm_GetErrorText(13), "File is not a valid QMS file.");
    EXPECT_STREQ(Adpcm_GetErrorText(99), "Unknown ErrorCode parameter");
}

TEST_F(AdpcmTest, AFrameCountBeyondAnIntIsCutToWholeFrames) {
    // A stereo frame is 4 bytes, so this count would need about 17 billion bytes, far past an int.
    // The reported size has to stay positive and a multiple of 4, or it would end inside a frame.
    const std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 0xFFFFFFFFu, 22050, 0, 0, 1);
    int size = 0;
    int rate = 0;
    int stereo = 0;
    ASSERT_EQ(Adpcm_GetInfo(Header(file), &size, &rate, &stereo), 0);
    EXPECT_GT(size, 0);
    EXPECT_EQ(size % 4, 0);
}

TEST_F(AdpcmTest, DecodesCodesAsTheStepTableSays) {
    // Codes of 7 raise the index by 8 a sample until it stays at 88; codes 0..15 table.
    struct Case {
        uint8_t byte;
        int16_t first;  // high nibble from predictor 1000, index 0 (step 7)
        int16_t second; // low nibble after it
    } cases[] = {
        {0x00, 1000, 1000}, {0x40, 1007, 1008}, {0x70, 1011, 1013},
        {0xF0, 989, 991},   {0x17, 1001, 1012}, {0x8F, 1000, 989},
    };
    for (const Case& c : cases) {
        std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 2, 22050, 1000, 0, 0);
        file += static_cast<char>(c.byte);
        AdpcmStream stream;
        // 0x40 traced: code 4 at step 7 adds 7 + 7/8 = 7, giving 1007, and raises the index to 2.
        // Code 0 then adds an eighth of step 9, which is 1, giving 1008. In 0xF0 the sign bit
        // makes the first change -11, giving 989, and the next code adds 16/8 = 2.
        ASSERT_EQ(Adpcm_OpenStream(Header(file), &stream), 0);
        int16_t out[2] = {};
        int16_t* cursor = out;
        int shortBy = -1;
        ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 2, &shortBy), 0);
        EXPECT_EQ(out[0], c.first) << int(c.byte);
        EXPECT_EQ(out[1], c.second) << int(c.byte);
        EXPECT_EQ(shortBy, 0);
        EXPECT_EQ(cursor, out + 2);
    }
    std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 30, 22050, 0, 0, 0);
    file += std::string(15, '\x77');
    AdpcmStream stream;
    ASSERT_EQ(Adpcm_OpenStream(Header(file), &stream), 0);
    std::vector<int16_t> out(30);
    int16_t* cursor = out.data();
    int shortBy = 0;
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 5, &shortBy), 0);
    // Five codes of 7 add 8 each, so 5 x 8 = 40. The odd count also stops in the middle of a byte,
    // and the next call goes on with its low nibble.
    EXPECT_EQ(stream.leftIndex, 40);
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 25, &shortBy), 0);
    // 25 more codes would bring the index to 240; it is held at 88, the last entry of the step
    // table.
    EXPECT_EQ(stream.leftIndex, 88);
    EXPECT_EQ(stream.leftStep, 32767);
}

TEST_F(AdpcmTest, APredictorPastTheRangeWrapsInsteadOfSaturating) {
    std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 2, 22050, 32760, 0, 0);
    file += '\x70';
    AdpcmStream stream;
    ASSERT_EQ(Adpcm_OpenStream(Header(file), &stream), 0);
    int16_t out[2];
    int16_t* cursor = out;
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 2, nullptr), 0);
    // 32760 + 11 = 32771 does not fit 16 bits and is written as -32765. The stream keeps the uncut
    // value, so the second step adds 2 to 32771 and not to the wrapped sample.
    EXPECT_EQ(out[0], 32771 - 65536);
    EXPECT_EQ(out[1], 32773 - 65536);
    EXPECT_EQ(stream.leftPredictor, 32773);
}

TEST_F(AdpcmTest, SplitDecodesFollowThePendingNibble) {
    // Mono: 3 frames then 1 take exactly 2 bytes; 100 asked of 60 decodes 60, short by 40.
    const std::vector<int16_t> pcm = Sine(61, 17.0, 12000.0);
    const CQmsEncoded encoded = EncodeQms(pcm, 22050, false);
    // Each row adds up to 61 frames. An odd part ends a call inside a byte, so the unused nibble
    // has to survive in the stream until the next call.
    struct Split {
        std::vector<int> parts;
    } splits[] = {{{61}}, {{3, 1, 57}}, {{1, 1, 1, 58}}, {{7, 54}}, {{60, 1}}};
    for (const Split& split : splits) {
        AdpcmStream stream;
        ASSERT_EQ(Adpcm_OpenStream(Header(encoded.file), &stream), 0);
        std::vector<int16_t> out(61);
        int16_t* cursor = out.data();
        for (int part : split.parts) ASSERT_EQ(Adpcm_Decode(&cursor, &stream, part, nullptr), 0);
        // Compared with the encoder's own reconstruction and not with the sine: ADPCM loses
        // detail, but the decoder has to match exactly.
        EXPECT_EQ(out, encoded.reconstructed);
        // 61 nibbles after the 32-byte header take 31 bytes; the half-used last byte counts as
        // consumed.
        EXPECT_EQ(stream.data, reinterpret_cast<const uint8_t*>(encoded.file.data()) + 32 + 31);
    }
    AdpcmStream stream;
    ASSERT_EQ(Adpcm_OpenStream(Header(encoded.file), &stream), 0);
    std::vector<int16_t> out(100);
    int16_t* cursor = out.data();
    const uint8_t* start = stream.data;
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 3, nullptr), 0);
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 1, nullptr), 0);
    EXPECT_EQ(stream.data - start, 2);
    int shortBy = 0;
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 100, &shortBy), 0);
    // 4 of the 61 frames are already decoded, so 57 are left and 100 - 57 = 43 are missing.
    EXPECT_EQ(shortBy, 43);
    EXPECT_EQ(stream.remainingFrames, 0u);
    EXPECT_EQ(cursor - out.data(), 61);

    // A decode of no frame writes nothing and leaves the stream as it was.
    const AdpcmStream before = stream;
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 5, &shortBy), 0);
    EXPECT_EQ(shortBy, 5);
    EXPECT_EQ(std::memcmp(&before, &stream, sizeof stream), 0);
    EXPECT_EQ(cursor - out.data(), 61);
}

TEST_F(AdpcmTest, StereoTakesOneByteAFrame) {
    std::vector<int16_t> pcm;
    const std::vector<int16_t> a = Sine(40, 31.0, 9000.0);
    const std::vector<int16_t> b = Sine(40, 37.0, -12000.0);
    for (size_t i = 0; i < 40; ++i) {
        pcm.push_back(a[i]);
        pcm.push_back(b[i]);
    }
    const CQmsEncoded encoded = EncodeQms(pcm, 11025, true);
    EXPECT_EQ(encoded.file.size(), 32u + 40);
    AdpcmStream stream;
    ASSERT_EQ(Adpcm_OpenStream(Header(encoded.file), &stream), 0);
    EXPECT_EQ(stream.stereo, 1u);
    std::vector<int16_t> out(80);
    int16_t* cursor = out.data();
    // 13 is odd, yet no nibble is left over, because a stereo frame uses up both nibbles of its
    // byte.
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 13, nullptr), 0);
    ASSERT_EQ(Adpcm_Decode(&cursor, &stream, 27, nullptr), 0);
    EXPECT_EQ(out, encoded.reconstructed);
    // The encoder follows the sound closely enough to be a fixture for the mixer.
    for (size_t i = 40; i < 80; ++i) EXPECT_NEAR(out[i], pcm[i], 2500) << i;
}

// Uses no fixture, since it makes the failing Adpcm_Init call itself. A refused version disables
// the codec even if an earlier test had enabled it.
TEST(AdpcmInit, AWrongVersionLeavesTheCodecDisabled) {
    EXPECT_EQ(Adpcm_Init(179), kAdpcmWrongVersion);
    const std::string file = BuildQmsHeader("DRAL_QMS", "1.20", 1, 1, 0, 0, 0);
    AdpcmStream stream{};
    int16_t out[1];
    int16_t* cursor = out;
    int value = 0;
    EXPECT_EQ(Adpcm_GetInfo(Header(file), &value, &value, &value), kAdpcmNotInitialised);
    EXPECT_EQ(Adpcm_OpenStream(Header(file), &stream), kAdpcmNotInitialised);
    EXPECT_EQ(Adpcm_Decode(&cursor, &stream, 1, nullptr), kAdpcmNotInitialised);
    // Enables the codec again, for the argument checks below and for whatever runs later in the
    // same process.
    EXPECT_EQ(Adpcm_Init(180), kAdpcmOk);
    EXPECT_EQ(Adpcm_Decode(nullptr, &stream, 1, nullptr), 4);
    EXPECT_EQ(Adpcm_Decode(&cursor, nullptr, 1, nullptr), 10);
}

} // namespace
