/*
 * Checks the delta picture codec and the loader that picks a decoder module for a movie's width
 * and depth. The loader tests register fake modules under the names the loader looks for; their
 * counters show whether Init and Cleanup ran, and so whether a fake or a built-in module was
 * chosen. The loaded library, the registered names and the counters are global, so the fixture
 * resets them before and after each test. The last test takes a built-in module through the loader
 * and decodes a key picture, then a delta picture on top of it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/decoder_library.h"
#include "media/zqv_decoder.h"

namespace {

// Five of every twenty pixels, from pixel 0 on, share the value 0x07E0 and form short runs; the
// others are scattered by a multiplicative hash, so another seed gives another picture.
std::vector<uint16_t> Pattern(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint16_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 5) % 4 == 0 ? 0x07E0 : uint16_t((i + seed) * 2654435761u >> 16);
    return pixels;
}

// A 64-byte movie header with just the fields the loader tests vary. Width and height are stored
// low byte first: 700 is 0x02BC, so byte 8 holds 0xBC and byte 9 holds 0x02.
std::vector<uint8_t> Header(int width, int height) {
    std::vector<uint8_t> header(64, 0);
    std::memcpy(header.data(), "ZQV6", 4);
    header[8] = uint8_t(width);
    header[9] = uint8_t(width >> 8);
    header[10] = uint8_t(height);
    header[11] = uint8_t(height >> 8);
    return header;
}

TEST(ZqvDeltaPictureTest, CopiesRunsFromTheReference) {
    const std::vector<uint16_t> first = Pattern(32, 6, 1);
    std::vector<uint16_t> second = first;
    for (size_t i = 40; i < 90; ++i) second[i] = 0x1234;
    second[150] = 0xFFFF;
    const std::vector<uint8_t> payload = ZqvDeltaPicture::Encode(32, 6, second, first);
    ASSERT_TRUE(ZqvDeltaPicture::IsOurs(payload));
    // The 50 changed pixels alone would take 100 bytes if written out, so this bound also needs
    // their equal values to be stored as a run.
    EXPECT_LT(payload.size(), 40u); // mostly copies
    std::vector<uint16_t> out(second.size());
    ASSERT_TRUE(ZqvDeltaPicture::Decode(payload, 32, 6, 16, first.data(), out.data()));
    EXPECT_EQ(out, second);
    // A wrong reference shows through the copied runs.
    const std::vector<uint16_t> wrong(first.size(), 0);
    ASSERT_TRUE(ZqvDeltaPicture::Decode(payload, 32, 6, 16, wrong.data(), out.data()));
    EXPECT_NE(out, second);
    // Pixel 0 is unchanged and so comes from the reference, here zero, while pixel 50 lies in the
    // changed span 40 to 89 and comes from the payload.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[50], 0x1234);
    // No reference, another size, a cut payload: refused.
    EXPECT_FALSE(ZqvDeltaPicture::Decode(payload, 32, 6, 16, nullptr, out.data()));
    EXPECT_FALSE(ZqvDeltaPicture::Decode(payload, 32, 7, 16, first.data(), out.data()));
    // Even one missing byte at the end has to be noticed, not filled in from the reference.
    const std::vector<uint8_t> cut(payload.begin(), payload.end() - 1);
    EXPECT_FALSE(ZqvDeltaPicture::Decode(cut, 32, 6, 16, first.data(), out.data()));
}

TEST(ZqvDeltaPictureTest, NeverCopiesPastThePicture) {
    std::vector<uint8_t> payload = {'O', 'V', 'D', '1', 4, 0, 1, 0, 255};
    const std::vector<uint16_t> reference(64, 7);
    // The picture has 4 pixels; the fifth is a guard that shows a write past the end. The
    // reference is longer than the picture, so its size does not limit the run.
    std::vector<uint16_t> out(5, 0xAAAA);
    EXPECT_FALSE(ZqvDeltaPicture::Decode(payload, 4, 1, 16, reference.data(), out.data()));
    EXPECT_EQ(out[4], 0xAAAA);
}

// Modules of our own for the loader's failures.
int g_InitCalls = 0;
int g_CleanupCalls = 0;
// What FakeInit returns: 1 stands for success, and 0 makes the loader give up with -46.
int g_InitResult = 1;
int FakeInit(int, int, int, const void*) {
    ++g_InitCalls;
    return g_InitResult;
}
int FakeDecode(const void*, size_t, const void*, void*) {
    return 1;
}
int FakeCleanup() {
    ++g_CleanupCalls;
    return 1;
}
void* FullLookup(const char* name) {
    if (std::strcmp(name, "ZQVPI_Init") == 0) return reinterpret_cast<void*>(&FakeInit);
    if (std::strcmp(name, "ZQVPI_DecodeFrame") == 0) return reinterpret_cast<void*>(&FakeDecode);
    if (std::strcmp(name, "ZQVPI_Cleanup") == 0) return reinterpret_cast<void*>(&FakeCleanup);
    return nullptr;
}
// Offers every entry but the cleanup one, so that the loader finds an incomplete module.
void* NoCleanupLookup(const char* name) {
    return std::strcmp(name, "ZQVPI_Cleanup") == 0 ? nullptr : FullLookup(name);
}

class DecoderLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Freed before the counters are reset, because releasing a library left from an earlier
        // case may call FakeCleanup. The module count is taken last, so it is the base without any
        // library of ours.
        FreeDecoderLibrary();
        ClearRegisteredDLLs();
        g_InitCalls = g_CleanupCalls = 0;
        g_InitResult = 1;
        m_Loaded = CountLoadedDLLs();
    }
    void TearDown() override {
        FreeDecoderLibrary();
        ClearRegisteredDLLs();
        // Each load must have been matched by a release, or the count stays above the base.
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded);
    }
    int m_Loaded = 0;
};

TEST_F(DecoderLoaderTest, BuiltinNamesLoadInAnyCase) {
    for (const char* name : {"KX6_512.dll", "kx6_640x16.DLL", "KX6_800.DLL", "KX6_1024X16.dll"}) {
        CDllModule* module = LoadDLL(name);
        ASSERT_NE(module, nullptr) << name;
        EXPECT_NE(GetDLLFuncPtr(module, "ZQVPI_DecodeFrame"), nullptr);
        EXPECT_EQ(GetDLLFuncPtr(module, "ZQVPI_Other"), nullptr);
        EXPECT_TRUE(FreeDLL(module));
    }
    EXPECT_EQ(LoadDLL("KX6_700.DLL"), nullptr);
    EXPECT_EQ(LoadDLL("spr_p5.dll"), nullptr);
    EXPECT_FALSE(FreeDLL(nullptr));
}

// Walks the loader's choices: width check, the x16 name, the plain name, the entries, then Init.
// The built-in modules do not touch g_InitCalls, so a count of 1 proves that the registered fake
// was taken.
TEST_F(DecoderLoaderTest, CodesAndFallback) {
    struct Case {
        const char* what;
        int width;
        const char* name;
        CDllLookup lookup;
        int initResult;
        int code;
        int initCalls;
    };
    const Case cases[] = {
        {"built-in", 640, nullptr, nullptr, 1, 0, 0},
        {"width refused", 700, nullptr, nullptr, 1, -14, 0},
        {"x16 first", 800, "KX6_800x16.DLL", &FullLookup, 1, 0, 1},
        {"fallback", 640, "KX6_640x16.DLL", nullptr, 1, 0, 0},
        {"entry missing", 512, "KX6_512x16.DLL", &NoCleanupLookup, 1, -21, 0},
        {"init fails", 1024, "KX6_1024x16.DLL", &FullLookup, 0, -46, 1},
    };
    for (const Case& c : cases) {
        // Called by hand because gtest runs it once per test, not per row; otherwise names and
        // counters of one row would reach the next.
        SetUp();
        // A null lookup hides the name: in the "fallback" row the x16 module is gone and the plain
        // 640 one loads instead.
        if (c.name) RegisterDLL(c.name, c.lookup);
        g_InitResult = c.initResult;
        const std::vector<uint8_t> header = Header(c.width, 32);
        EXPECT_EQ(LoadDecoderLibrary(header.data(), 16), c.code) << c.what;
        // With the cleanup entry missing the count stays 0: the entries are checked before Init is
        // called.
        EXPECT_EQ(g_InitCalls, c.initCalls) << c.what;
        EXPECT_EQ(GetDecodeFrameProc() != nullptr, c.code == 0) << c.what;
        // After a failure nothing stays loaded, -46 included.
        EXPECT_EQ(CountLoadedDLLs(), m_Loaded + (c.code == 0 ? 1 : 0)) << c.what;
        EXPECT_EQ(FreeDecoderLibrary(), c.code == 0 ? 0 : -22) << c.what;
    }
    // With both names gone there is no library for the width.
    RegisterDLL("KX6_640x16.DLL", nullptr);
    RegisterDLL("KX6_640.DLL", nullptr);
    EXPECT_EQ(LoadDecoderLibrary(Header(640, 480).data(), 16), -19);
}

TEST_F(DecoderLoaderTest, KeepsALibraryOnlyForTheSamePicture) {
    RegisterDLL("KX6_640x16.DLL", &FullLookup);
    RegisterDLL("KX6_512x16.DLL", &FullLookup);
    ASSERT_EQ(LoadDecoderLibrary(Header(640, 480).data(), 16), 0);
    // The same width, height and depth give -20, and the library in use stays as it is, without a
    // second Init.
    EXPECT_EQ(LoadDecoderLibrary(Header(640, 480).data(), 16), -20);
    EXPECT_EQ(g_InitCalls, 1);
    // Another depth, height or width reloads.
    EXPECT_EQ(LoadDecoderLibrary(Header(640, 480).data(), 15), 0);
    EXPECT_EQ(LoadDecoderLibrary(Header(640, 400).data(), 15), 0);
    EXPECT_EQ(LoadDecoderLibrary(Header(512, 400).data(), 15), 0);
    EXPECT_EQ(g_InitCalls, 4);
    // Four loads have replaced three libraries, each cleaned up once. The fourth is still loaded
    // until the explicit release below.
    EXPECT_EQ(g_CleanupCalls, 3);
    EXPECT_EQ(CountLoadedDLLs(), m_Loaded + 1);
    EXPECT_EQ(FreeDecoderLibrary(), 0);
    EXPECT_EQ(g_CleanupCalls, 4);
    EXPECT_EQ(FreeDecoderLibrary(), -22);
}

TEST_F(DecoderLoaderTest, BuiltinDecodesKeyAndDeltaPictures) {
    ASSERT_EQ(LoadDecoderLibrary(Header(512, 4).data(), 16), 0);
    ZqvDecodeFrameProc decode = GetDecodeFrameProc();
    const std::vector<uint16_t> first = Pattern(512, 4, 3);
    std::vector<uint16_t> second = first;
    // Pixel 700 is in the second row, 700 - 512 = 188, and was 0x07E0, so the two pictures really
    // differ.
    second[700] = 0x0001;
    const std::vector<uint8_t> key = ZqvKeyPicture::Encode(512, 4, first);
    const std::vector<uint8_t> delta = ZqvDeltaPicture::Encode(512, 4, second, first);
    std::vector<uint16_t> a(first.size()), b(first.size());
    // A key picture needs no reference, so null is accepted; the delta after it takes the decoded
    // key picture as its reference.
    EXPECT_EQ(decode(key.data(), key.size(), nullptr, a.data()), 1);
    EXPECT_EQ(a, first);
    EXPECT_EQ(decode(delta.data(), delta.size(), a.data(), b.data()), 1);
    EXPECT_EQ(b, second);
    const char foreign[16] = "MPEG-ish bytes.";
    EXPECT_EQ(decode(foreign, sizeof foreign, a.data(), b.data()), 0);
}

} // namespace
