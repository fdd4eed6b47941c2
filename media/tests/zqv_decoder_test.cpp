/*
 * Checks the key-picture codec and how decoder libraries are loaded, shared and freed. The first
 * two tests call ZqvKeyPicture directly; the rest build CZqvDecoder objects, which share one
 * library per width through a record with a use count. Where calls or load failures matter, a test
 * registers a fake library under the DLL's file name, and its entry points report into the global
 * g_Fake. With nothing registered, the built-in library decodes real payloads. The fixture resets
 * this shared state before a test and expects load counts and records to be back where they were
 * after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/decoder_library.h"
#include "media/zqv_decoder.h"
#include "testing/zqv_movie_writer.h"

namespace {

// Gives the encoder both repeats and noise: of every 21 pixels the first 7 are 0xF81F, the other
// 14 take bits 16 to 31 of a multiplied index. It is deterministic, so two calls with one size
// give equal pictures.
std::vector<uint16_t> Pattern(uint32_t width, uint32_t height) {
    std::vector<uint16_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 7) % 3 == 0 ? 0xF81F : uint16_t(i * 2654435761u >> 16);
    return pixels;
}

// Takes 5-6-5 to 5-5-5: the shift moves red and green down a bit, the mask drops green's lowest
// bit, and blue is put back from the unshifted value. 0xF81F gives 0x7C00 | 0x1F = 0x7C1F.
uint16_t To15(uint16_t p) {
    return uint16_t(((p >> 1) & 0x7FE0) | (p & 0x1F));
}

TEST(ZqvKeyPictureTest, RoundTripsInEveryDepth) {
    const std::vector<uint16_t> pixels = Pattern(64, 8);
    const std::vector<uint8_t> payload = ZqvKeyPicture::Encode(64, 8, pixels);
    std::vector<uint16_t> out(pixels.size());
    ASSERT_TRUE(ZqvKeyPicture::Decode(payload, 64, 8, 16, out.data()));
    EXPECT_EQ(out, pixels);
    ASSERT_TRUE(ZqvKeyPicture::Decode(payload, 64, 8, 15, out.data()));
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(out[i], To15(pixels[i])) << i;
    // Three bytes a pixel, blue first, each channel shifted up; a byte past the picture stays.
    std::vector<uint8_t> wide(pixels.size() * 3 + 1, 0xAA);
    ASSERT_TRUE(ZqvKeyPicture::Decode(payload, 64, 8, 24, wide.data()));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint16_t p = pixels[i];
        // The byte cast cuts off the channels above the one wanted: 0xF81F gives blue 0xF8, green
        // 0x00 and red 0xF8.
        EXPECT_EQ(wide[3 * i], uint8_t(p << 3)) << i;
        EXPECT_EQ(wide[3 * i + 1], uint8_t((p >> 5) << 2)) << i;
        EXPECT_EQ(wide[3 * i + 2], uint8_t((p >> 11) << 3)) << i;
    }
    EXPECT_EQ(wide.back(), 0xAA);
    EXPECT_FALSE(ZqvKeyPicture::Decode(payload, 64, 8, 32, wide.data()));
    // A flat picture packs into runs.
    const std::vector<uint16_t> flat(512 * 512, 0x1234);
    // Stored plainly, these pixels would take 524288 bytes, so the limit asks for a payload at
    // least 84 times smaller.
    EXPECT_LT(ZqvKeyPicture::Encode(512, 512, flat).size(), 6200u);
}

TEST(ZqvKeyPictureTest, RefusesOtherSizesAndDamage) {
    const std::vector<uint16_t> pixels = Pattern(16, 4);
    std::vector<uint8_t> payload = ZqvKeyPicture::Encode(16, 4, pixels);
    // One element more than the 64 pixels of a 16 by 4 picture, so that out[64] shows a write past
    // the end.
    std::vector<uint16_t> out(16 * 4 + 1, 0xAAAA);
    EXPECT_FALSE(ZqvKeyPicture::Decode(payload, 16, 8, 16, out.data()));
    std::vector<uint8_t> cut(payload.begin(), payload.end() - 3);
    EXPECT_FALSE(ZqvKeyPicture::Decode(cut, 16, 4, 16, out.data()));
    std::vector<uint8_t> foreign = payload;
    foreign[0] = 'X';
    EXPECT_FALSE(ZqvKeyPicture::Decode(foreign, 16, 4, 16, out.data()));
    // A run past the picture's end is refused, never written.
    std::vector<uint8_t> overrun(payload.begin(), payload.begin() + 8);
    overrun.insert(overrun.end(), {255, 0x11, 0x22});
    EXPECT_FALSE(ZqvKeyPicture::Decode(overrun, 16, 4, 16, out.data()));
    EXPECT_EQ(out[64], 0xAAAA);
}

// A library of our own that counts its calls and keeps what it was given.
struct CFakeCalls {
    int init = 0;
    int cleanup = 0;
    // What FakeDecode answers; a test changes it to make a decode fail.
    int decodeResult = 1;
    std::vector<int> initArguments;
    std::string initTag;
    // Points at itself to start as something other than null, so a null found here later was
    // stored by FakeDecode.
    const void* previous = &previous;
};
// Global because the entry points are plain functions with no context argument to carry it.
CFakeCalls g_Fake;
// The order is depth, height, width, the reverse of the CZqvDecoder constructor's.
int FakeInit(int bitsPerPixel, int height, int width, const void* header) {
    ++g_Fake.init;
    g_Fake.initArguments = {bitsPerPixel, height, width};
    // Reads exactly four bytes, so the header needs no terminator but must be at least that long.
    g_Fake.initTag.assign(static_cast<const char*>(header), 4);
    return 0; // a refusal the glue does not look at
}
// Writes no pixels: tests using the fake can check the result and the previous pointer, not a
// picture.
int FakeDecode(const void*, size_t, const void* previous, void*) {
    g_Fake.previous = previous;
    return g_Fake.decodeResult;
}
int FakeCleanup() {
    ++g_Fake.cleanup;
    return 1;
}
// Looks an entry point up by name. The name given as missing answers null, like an export the
// library lacks; a null missing leaves the library complete.
void* FakeEntry(const char* name, const char* missing) {
    if (missing && std::strcmp(name, missing) == 0) return nullptr;
    if (std::strcmp(name, "ZQVPI_Init") == 0) return reinterpret_cast<void*>(&FakeInit);
    if (std::strcmp(name, "ZQVPI_DecodeFrame") == 0) return reinterpret_cast<void*>(&FakeDecode);
    if (std::strcmp(name, "ZQVPI_Cleanup") == 0) return reinterpret_cast<void*>(&FakeCleanup);
    return nullptr;
}
// A registered lookup receives only the name, so each incomplete library needs a function of its
// own.
void* FullLookup(const char* name) {
    return FakeEntry(name, nullptr);
}
void* NoInitLookup(const char* name) {
    return FakeEntry(name, "ZQVPI_Init");
}
void* NoDecodeLookup(const char* name) {
    return FakeEntry(name, "ZQVPI_DecodeFrame");
}
void* NoCleanupLookup(const char* name) {
    return FakeEntry(name, "ZQVPI_Cleanup");
}

// Expects the width's record to hold no module, entry points or users; the second argument only
// labels a failure.
void ExpectEmptyRecord(uint32_t width, const char* what) {
    const CZqvDllRecord record = GetZqvDllRecord(width);
    EXPECT_EQ(record.module, nullptr) << what;
    EXPECT_EQ(record.init, nullptr) << what;
    EXPECT_EQ(record.decodeFrame, nullptr) << what;
    EXPECT_EQ(record.cleanup, nullptr) << what;
    EXPECT_EQ(record.useCount, 0) << what;
}

class ZqvDllTest : public testing::Test {
protected:
    void SetUp() override {
        ClearRegisteredDLLs();
        g_Fake = {};
        // Tests compare with this starting count, not with zero, so a library loaded earlier does
        // not upset them.
        m_Loaded = CountLoadedDLLs();
    }
    void TearDown() override {
        ClearRegisteredDLLs();
        // A failed ASSERT can leave a test with the movie library still loaded, so it is freed
        // before the count is compared.
        FreeDecoderLibrary();
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded);
        for (uint32_t width : {512u, 640u, 800u, 1024u}) ExpectEmptyRecord(width, "after");
    }
    int m_Loaded = 0;
};

TEST_F(ZqvDllTest, PanoramasOfOneWidthShareOneLibrary) {
    RegisterDLL("KX6_512.dll", &FullLookup);
    {
        CZqvDecoder a(512, 512, 16);
        // Asks for 15 bits but joins the library the first decoder started, so the arguments
        // recorded below still say 16.
        CZqvDecoder b(512, 512, 15);
        EXPECT_EQ(GetZqvDllRecord(512).useCount, 2);
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded + 1);
        // Init once, by the first, whatever it answered.
        EXPECT_EQ(g_Fake.init, 1);
        EXPECT_EQ(g_Fake.initArguments, (std::vector<int>{16, 512, 512}));
        EXPECT_EQ(g_Fake.initTag, "ZQV6");
        // Decoding gives no previous picture and succeeds on 1 only.
        uint16_t pixel = 0;
        EXPECT_TRUE(b.Decode("x", 1, &pixel));
        EXPECT_EQ(g_Fake.previous, nullptr);
        g_Fake.decodeResult = 2;
        EXPECT_FALSE(a.Decode("x", 1, &pixel));
        a.Release();
        // The second release must not count again: two users become one, not none, and the library
        // stays loaded for b.
        a.Release();
        EXPECT_FALSE(a.Decode("x", 1, &pixel));
        EXPECT_EQ(GetZqvDllRecord(512).useCount, 1);
        EXPECT_EQ(g_Fake.cleanup, 0);
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded + 1);
    }
    // The end of the scope dropped b, the last user, which runs cleanup once and unloads;
    // destroying the already released a adds nothing.
    EXPECT_EQ(g_Fake.cleanup, 1);
    EXPECT_EQ(CountLoadedDLLs(), m_Loaded);
}

TEST_F(ZqvDllTest, FirstUserFixesTheBuiltinLibrarysDepth) {
    const std::vector<uint16_t> pixels = Pattern(512, 512);
    const std::vector<uint8_t> payload = ZqvKeyPicture::Encode(512, 512, pixels);
    std::vector<uint16_t> in15(pixels.size()), out(pixels.size());
    std::transform(pixels.begin(), pixels.end(), in15.begin(), To15);
    for (const uint32_t first : {16u, 15u}) {
        CZqvDecoder a(512, 512, first);
        // 31 - first is the other depth: 15 after 16, 16 after 15. b still gets pictures in the
        // depth a asked for.
        CZqvDecoder b(512, 512, 31 - first);
        EXPECT_TRUE(b.Decode(payload.data(), payload.size(), out.data()));
        EXPECT_EQ(out, first == 16 ? pixels : in15) << first;
        // The library outlives its first user and keeps that user's depth. Both decoders are gone
        // when the pass ends, so the next one starts afresh.
        a.Release();
        EXPECT_TRUE(b.Decode(payload.data(), payload.size(), out.data()));
        EXPECT_EQ(out, first == 16 ? pixels : in15) << first;
    }
}

TEST_F(ZqvDllTest, UnsupportedWidthThrowsAndLoadsNothing) {
    // None of these is among the four widths that have a library: 512, 640, 800 and 1024.
    for (const uint32_t width : {700u, 0u, 320u}) {
        try {
            CZqvDecoder decoder(width, 512, 16);
            ADD_FAILURE() << width;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(),
                         "CZqvDll::CZqvDll (): taille décompression non supportée ()...");
        }
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded);
    }
}

TEST_F(ZqvDllTest, LoadFailuresThrowTheirMessages) {
    struct Case {
        uint32_t width;
        const char* fileName;
        CDllLookup lookup; // null: the file does not load
        const char* message;
    };
    // Each case fails one step later than the one before: loading the file, then finding init,
    // decode and cleanup.
    const Case cases[] = {
        {512, "KX6_512.dll", nullptr, "CZqvDll::CZqvDll (): échec ::LoadDLL ()..."},
        {640, "KX6_640.dll", &NoInitLookup,
         "CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_Init)..."},
        {800, "KX6_800.dll", &NoDecodeLookup,
         "CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_DecodeFrame)..."},
        {1024, "KX6_1024.dll", &NoCleanupLookup,
         "CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_Cleanup)..."},
    };
    for (const Case& c : cases) {
        // The framework calls this once per test; repeating it gives each case zeroed counters, no
        // registrations and a new starting count.
        SetUp();
        RegisterDLL(c.fileName, c.lookup);
        try {
            CZqvDecoder decoder(c.width, 512, 16);
            ADD_FAILURE() << c.fileName;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // Freed before the exception left, never initialised, the count untouched.
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded) << c.fileName;
        EXPECT_EQ(g_Fake.init, 0) << c.fileName;
        EXPECT_EQ(g_Fake.cleanup, 0) << c.fileName;
        ExpectEmptyRecord(c.width, c.fileName);
        // The next decoder of the width loads the library afresh.
        RegisterDLL(c.fileName, &FullLookup);
        {
            // A height of 480 and a depth of 15 differ from the failed attempt's 512 and 16, so
            // the recorded arguments must come from this decoder.
            CZqvDecoder decoder(c.width, 480, 15);
            EXPECT_EQ(CountLoadedDLLs(), m_Loaded + 1) << c.fileName;
            EXPECT_EQ(g_Fake.initArguments, (std::vector<int>{15, 480, int(c.width)}));
            EXPECT_EQ(GetZqvDllRecord(c.width).useCount, 1) << c.fileName;
        }
        EXPECT_EQ(g_Fake.cleanup, 1) << c.fileName;
        ExpectEmptyRecord(c.width, c.fileName);
    }
}

// A panorama's library and a movie's are libraries of their own: decoding with one never
// disturbs the other's picture size or depth.
TEST_F(ZqvDllTest, PanoramaAndMovieLibrariesDecodeSideBySide) {
    struct Case {
        uint32_t faceBits;
        int16_t movieWidth, movieHeight;
        int movieBits;
    };
    // The first two movies differ from the panorama in depth and size, the second sharing its
    // width of 512; the third shares its depth and differs only in size.
    const Case cases[] = {{15, 640, 480, 16}, {16, 512, 4, 24}, {15, 1024, 8, 15}};
    const std::vector<uint16_t> face = Pattern(512, 512);
    const std::vector<uint8_t> facePayload = ZqvKeyPicture::Encode(512, 512, face);
    for (const Case& c : cases) {
        const auto width = uint32_t(c.movieWidth), height = uint32_t(c.movieHeight);
        const auto movie = MoviePictures(c.movieWidth, c.movieHeight, 3, 4);
        const auto frameBytes = size_t(c.movieBits == 24 ? 3 : 2);
        // The pictures the movie's library must give, each decoded alone.
        std::vector<std::vector<uint8_t>> payloads, expected;
        for (size_t n = 0; n < movie.size(); ++n) {
            // Only the first picture is complete; each later one is coded as a change from the
            // picture before it.
            payloads.push_back(
                n == 0 ? ZqvKeyPicture::Encode(width, height, movie[n])
                       : ZqvDeltaPicture::Encode(width, height, movie[n], movie[n - 1]));
            expected.emplace_back(width * height * frameBytes);
            // Coding each picture again as a key picture keeps the expected bytes independent of
            // the delta decoding under test.
            ASSERT_TRUE(ZqvKeyPicture::Decode(ZqvKeyPicture::Encode(width, height, movie[n]), width,
                                              height, uint32_t(c.movieBits),
                                              expected.back().data()));
        }
        std::vector<uint16_t> expectedFace(face.size());
        ASSERT_TRUE(ZqvKeyPicture::Decode(facePayload, 512, 512, c.faceBits, expectedFace.data()));

        CZqvDecoder panorama(512, 512, c.faceBits);
        CZqvMovieHeader header;
        header.width = c.movieWidth;
        header.height = c.movieHeight;
        // The library is set up from the header, so the movie needs no pictures.
        const std::string file = BuildZqvMovie(header, {});
        ASSERT_EQ(LoadDecoderLibrary(reinterpret_cast<const uint8_t*>(file.data()), c.movieBits),
                  0);
        const ZqvDecodeFrameProc decode = GetDecodeFrameProc();
        // Two buffers take turns: picture 1 goes into the second and reads picture 0 from the
        // first, then picture 2 overwrites picture 0. A delta needs the picture just before it
        // intact.
        std::vector<uint8_t> pictures[2] = {std::vector<uint8_t>(expected[0].size()),
                                            std::vector<uint8_t>(expected[0].size())};
        std::vector<uint16_t> decodedFace(face.size());
        for (size_t n = 0; n < movie.size(); ++n) {
            std::vector<uint8_t>& current = pictures[n % 2];
            const std::vector<uint8_t>& previous = pictures[(n + 1) % 2];
            EXPECT_EQ(
                decode(payloads[n].data(), payloads[n].size(), previous.data(), current.data()), 1);
            EXPECT_EQ(current, expected[n]) << c.movieWidth << " picture " << n;
            // Cleared so that a face left from the last round cannot pass for a new one.
            std::fill(decodedFace.begin(), decodedFace.end(), 0);
            EXPECT_TRUE(
                panorama.Decode(facePayload.data(), facePayload.size(), decodedFace.data()));
            EXPECT_EQ(decodedFace, expectedFace) << c.movieWidth << " after picture " << n;
        }
        // Freed in each pass because the next case loads the library for another size and depth.
        EXPECT_EQ(FreeDecoderLibrary(), 0);
    }
}

} // namespace
