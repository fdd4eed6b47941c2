/*
 * Checks how the sprite library is picked from the processor identity, loaded, initialised, given
 * files to read and asked to draw. The fixture fakes the processor identity before a test and
 * unloads the library and resets the hooks after it. Tests that must see what the loader does
 * install an opener that wraps the built-in module and notes calls in one shared global record;
 * the others run the built-in code itself. Reading tests initialise first, since the screen mode
 * decides whether pixels are converted, then write a small file to the temporary directory, read
 * it back and compare the result code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/sprite_encoding.h"
#include "gfx2d/sprite_library.h"
#include "testing/spr_writer.h"

namespace {

// What the fake libraries saw.
struct CSeen {
    // Names in the order they were asked for, including those that failed to open.
    std::vector<std::string> opened;
    std::string cpuName;
    // Null means the conversion was not called, which keeps that case apart from a call with a
    // block at offset 0.
    const uint8_t* pal32 = nullptr;
    const uint8_t* pal16 = nullptr;
    int converted = 0;
    // Name of one entry point to hide, or null to hide none. The pointer is borrowed, so the
    // string must outlive its use; the tests set a literal.
    const char* missing = nullptr;
    int8_t initResult = 0;
};
// The entry points are plain functions with no user argument, so what they record has to be
// global. SetUp clears it between tests.
CSeen g_Seen;

// The screen record is ignored, so with this fake a screen mode cannot be refused; the result is
// whatever the test stored beforehand.
int8_t FakeInit(const char* cpuName, const CSprScreenRecord*, uint32_t) {
    g_Seen.cpuName = cpuName;
    return g_Seen.initResult;
}
// Keeps the address and leaves the bytes as they are. The pointer is good for comparing only while
// the caller's block exists.
void FakePal32(uint8_t* block) {
    g_Seen.pal32 = block;
}
void FakePal16(uint8_t* block) {
    g_Seen.pal16 = block;
}
void FakeConvert(uint8_t*) {
    ++g_Seen.converted;
}

// The built-in library with a few entry points replaced by recorders, or one left out.
class CFakeModule : public CSprModule {
public:
    explicit CFakeModule(std::unique_ptr<CSprModule> inner) : m_Inner(std::move(inner)) {}
    // The hidden name is tested first, so it wins even over an entry point that has a recorder.
    // The casts here drop the function types, so the caller must cast back to the exact signature
    // before calling.
    SprProc Find(const char* name) override {
        if (g_Seen.missing && std::strcmp(name, g_Seen.missing) == 0) return nullptr;
        if (std::strcmp(name, "SprDll_Init") == 0) return reinterpret_cast<SprProc>(&FakeInit);
        if (std::strcmp(name, "SPR_CONVPAL32") == 0) return reinterpret_cast<SprProc>(&FakePal32);
        if (std::strcmp(name, "SPR_CONVPAL16") == 0) return reinterpret_cast<SprProc>(&FakePal16);
        if (std::strcmp(name, "CONV_SPR32_64") == 0) return reinterpret_cast<SprProc>(&FakeConvert);
        // Reported absent in all tests that use this module, and they still expect loading to
        // succeed: the loader has to treat this entry point as optional, unlike SPW_COLLISION
        // below.
        if (std::strcmp(name, "SPR_CHECKDATA") == 0) return nullptr;
        return m_Inner->Find(name);
    }

private:
    std::unique_ptr<CSprModule> m_Inner;
};

// Notes the name before trying it, so a failed opening is recorded too. A null from the built-in
// opener is passed on, which is how spr_p7.dll ends as kSprNoLibrary.
std::unique_ptr<CSprModule> FakeOpener(const char* fileName) {
    g_Seen.opened.push_back(fileName);
    auto inner = OpenBuiltinSprModule(fileName);
    if (!inner) return nullptr;
    return std::make_unique<CFakeModule>(std::move(inner));
}

uint32_t g_Eax = 0, g_Edx = 0;
void FakeCpuid(uint32_t& eax, uint32_t& edx) {
    eax = g_Eax;
    edx = g_Edx;
}

// The widths in bytes 2, 4 and 6 are 5, 6, 5 for kSprMode565 and 5, 5, 5 for other modes. A
// kSprMode32 record therefore differs from a kSprMode555 one in the mode byte alone.
CSprScreenRecord Screen(uint8_t mode) {
    CSprScreenRecord record;
    record.bytes[0] = mode;
    record.bytes[2] = 5;
    record.bytes[4] = mode == kSprMode565 ? 6 : 5;
    record.bytes[6] = 5;
    return record;
}

class SprLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Seen = CSeen();
        g_Eax = 0x600;
        g_Edx = 1u << 23;
        SetSprCpuidHook(&FakeCpuid);
    }
    // The library is unloaded here because tests such as InitRefusesAnotherInterfaceVersion expect
    // to begin with none. Passing null puts the default opener and the real processor query back.
    void TearDown() override {
        SprFreeDll();
        SetSprModuleOpener(nullptr);
        SetSprCpuidHook(nullptr);
    }

    // A repeated name overwrites the earlier file, which the table-driven tests rely on. A failed
    // write is reported but does not stop the test.
    std::string Fixture(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = ::testing::TempDir() + "spr_library_" + name;
        EXPECT_TRUE(WriteSprFixture(path, bytes));
        return path;
    }

    // Reads a file into a block as large as the file; the result code.
    int Read(const std::string& path, std::vector<uint8_t>& block, size_t* size = nullptr) {
        // If the file cannot be opened the block keeps these 64 bytes, so the read under test
        // still gets a valid pointer and reports the failure itself. The filler is not zero, so
        // bytes left unwritten do not pass for zeros.
        block.assign(64, 0xCD);
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            block.assign(size_t(std::ftell(f)), 0xCD);
            std::fclose(f);
        }
        return SprReadFile(path.c_str(), block.data(), block.size(), size);
    }
};

TEST_F(SprLibraryTest, InitRefusesAnotherInterfaceVersion) {
    SetSprModuleOpener(&FakeOpener);
    // The version is compared before anything is loaded, so the opener must not have been asked
    // for a file.
    EXPECT_EQ(SprInit(11899, Screen(kSprMode565), 0), kSprBadVersion);
    EXPECT_TRUE(g_Seen.opened.empty());
    EXPECT_FALSE(SprIsLoaded());
}

TEST_F(SprLibraryTest, ProcessorClassChoosesTheBuildAndName) {
    struct Case {
        uint32_t eax, edx;
        int cpuClass;
        const char* library;
        const char* name;
    };
    // Bit 23 of edx separates the classes within a family: family 5 gives class 2 without it and 3
    // with it.
    const uint32_t mmx = 1u << 23;
    // The family is in bits 8 to 11 of eax, so 0x543 is family 5 and 0x6F1 is family 6 whatever
    // the low digits are. Family 15 is unknown and gives class -1, yet initialising still succeeds
    // with the spr_p5.dll build and the name i386.
    const Case cases[] = {
        {0x400, 0, 1, "spr_p5.dll", "i486"},         {0x500, 0, 2, "spr_p5.dll", "Pentium"},
        {0x543, mmx, 3, "spr_p5.dll", "PentiumMMX"}, {0x600, 0, 4, "spr_p6.dll", "PentiumPro"},
        {0x6F1, mmx, 5, "spr_p6.dll", "PentiumII"},  {0xF00, mmx, -1, "spr_p5.dll", "i386"},
    };
    SetSprModuleOpener(&FakeOpener);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Seen = CSeen();
        g_Eax = c.eax;
        g_Edx = c.edx;
        EXPECT_EQ(SprCpuClassFromCpuid(c.eax, c.edx), c.cpuClass);
        EXPECT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprOk);
        // From the second case on a library is already loaded, so one recorded opening also shows
        // that SprInit loads afresh. The assertion must stop the test here because the next line
        // reads element 0.
        ASSERT_EQ(g_Seen.opened.size(), 1u);
        EXPECT_EQ(g_Seen.opened[0], c.library);
        EXPECT_EQ(g_Seen.cpuName, c.name);
    }
}

TEST_F(SprLibraryTest, LoadFailuresLeaveNoLibrary) {
    SetSprModuleOpener(&FakeOpener);
    ASSERT_EQ(SprLoadDll("spr_p6.dll"), kSprOk);
    EXPECT_TRUE(SprIsLoaded());

    // An entry point that is never called still has to be there.
    g_Seen.missing = "SPW_COLLISION";
    // A failed load also drops the library that was loaded before it, rather than keeping the old
    // one.
    EXPECT_EQ(SprLoadDll("spr_p6.dll"), kSprNoEntryPoint);
    EXPECT_FALSE(SprIsLoaded());
    EXPECT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprNoEntryPoint);
    EXPECT_FALSE(SprIsLoaded());

    g_Seen.missing = nullptr;
    EXPECT_EQ(SprLoadDll("spr_p7.dll"), kSprNoLibrary);
    EXPECT_FALSE(SprIsLoaded());

    // Without a library every call is harmless.
    uint8_t data[16] = {};
    // Starts at 7 so that a 0 afterwards proves the call wrote the size and did not just return.
    int32_t size[2] = {7, 7};
    SprGetSize(data, 0, size);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(SprGetCount(data), 0);
    EXPECT_EQ(SprDraw(data, CSprTarget(), 0, 0, 0), kSprNothingDrawn);
}

TEST_F(SprLibraryTest, InitPassesTheLibraryResultOn) {
    SetSprModuleOpener(&FakeOpener);
    // An arbitrary code that must come back from SprInit unchanged.
    g_Seen.initResult = -3;
    EXPECT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), -3);
    // The built-in library accepts only 16-bit screens.
    SetSprModuleOpener(nullptr);
    EXPECT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode32), 0), 3);
    // A refused screen does not block a later initialisation with an accepted one.
    EXPECT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode555), 0), kSprOk);
}

TEST_F(SprLibraryTest, CallbacksMustComeAsAThree) {
    // A handle of 0 means the file was not opened.
    auto open = [](const char*, void*) -> intptr_t { return 0; };
    auto read = [](intptr_t, void*, uint32_t, uint32_t, void*) -> uint32_t { return 0; };
    auto close = [](intptr_t, void*) {};
    ASSERT_EQ(SprLoadDll("spr_p5.dll"), kSprOk);
    EXPECT_EQ(SprSetFileCallbacks(open, read, close, nullptr), kSprOk);
    EXPECT_EQ(SprSetFileCallbacks(open, nullptr, close, nullptr), kSprNoCallbacks);
    // The old callbacks stay: the open callback still refuses every file.
    const std::string path = Fixture("callbacks.spr", WriteSprFile({SolidSprite(1, 1, 1)}));
    std::vector<uint8_t> block(256);
    // The file on disk is well formed, so this failure comes from the open callback; had the
    // rejected set cleared the old one, the file could have been read from disk.
    EXPECT_EQ(SprReadFile(path.c_str(), block.data(), block.size(), nullptr), kSprFileUnreadable);
}

TEST_F(SprLibraryTest, SignatureMustMatchExactly) {
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode555), 0), kSprOk);
    struct Case {
        const char* signature;
        int result;
    };
    // The eighth character may be a space or a 1. The first seven are compared with case, and a
    // tab does not count as a space.
    const Case cases[] = {
        {"SPRDRAL ", kSprOk},           {"SPRDRAL1", kSprOk},
        {"SPRDRAL2", kSprBadSignature}, {"SPRDRAL\t", kSprBadSignature},
        {"sprdral1", kSprBadSignature}, {"XPRDRAL1", kSprBadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const std::string path =
            Fixture("signature.spr", WriteSprFile({SolidSprite(2, 2, 0x1234)}, 0, c.signature));
        std::vector<uint8_t> block;
        EXPECT_EQ(Read(path, block), c.result);
    }
}

TEST_F(SprLibraryTest, ColourBlocksAreHandedOnAtTheirOffsets) {
    SetSprModuleOpener(&FakeOpener);
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprOk);
    struct Case {
        uint32_t flags;
        ptrdiff_t pal32, pal16;
    };
    // Flag 0x04 announces the first colour block and 0x08 the second. With both set the second
    // starts 512 bytes in; alone it moves up to offset 0. Here -1 stands for a conversion that was
    // not called.
    const Case cases[] = {{0x0C, 0, 512}, {0x04, 0, -1}, {0x08, -1, 0}, {0x00, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The addresses from the case before point into a block that is gone, and a leftover would
        // look like a call.
        g_Seen.pal32 = g_Seen.pal16 = nullptr;
        const std::string path =
            Fixture("blocks.spr", WriteSprFile({SolidSprite(1, 1, 1)}, c.flags));
        std::vector<uint8_t> block;
        size_t size = 0;
        ASSERT_EQ(Read(path, block, &size), kSprOk);
        // The reported size leaves out the signature but counts everything after it, the flags
        // word included.
        EXPECT_EQ(size, block.size() - kSprSignatureSize);
        EXPECT_EQ(g_Seen.pal32 ? g_Seen.pal32 - block.data() : -1, c.pal32);
        EXPECT_EQ(g_Seen.pal16 ? g_Seen.pal16 - block.data() : -1, c.pal16);
    }
}

TEST_F(SprLibraryTest, PixelsAreConvertedOnlyForA565Screen) {
    struct Case {
        uint8_t mode;
        uint32_t flags;
        int conversions;
    };
    // Conversion needs both flag 0x80 and a 565 screen; the second and third cases take away one
    // condition at a time.
    const Case cases[] = {{kSprMode565, 0x80, 1}, {kSprMode555, 0x80, 0}, {kSprMode565, 0, 0}};
    SetSprModuleOpener(&FakeOpener);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(c.mode), 0), kSprOk);
        g_Seen.converted = 0;
        const std::string path =
            Fixture("convert.spr", WriteSprFile({SolidSprite(1, 1, 1)}, c.flags));
        std::vector<uint8_t> block;
        ASSERT_EQ(Read(path, block), kSprOk);
        EXPECT_EQ(g_Seen.converted, c.conversions);
    }
}

// Files whose header or body does not fit what was read.
TEST_F(SprLibraryTest, BadFilesAreRefused) {
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprOk);
    const std::vector<uint8_t> good = WriteSprFile({SolidSprite(3, 2, 0x7FFF)});
    // The signature is 8 bytes and the flags word 4, so the body starts at byte 12 of the file.
    const size_t body = kSprSignatureSize + 4;
    // Overwrites bytes in a copy of the good file without changing its length. The patch must fit
    // inside the file, as the copy is not bounds-checked.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int result;
    };
    // The body holds a 4-byte tag, the count at 4, one offset at 8 and the sprite at 12. Offsets
    // count from the body, so an offset of 8 points into the table itself. Values are
    // little-endian: the count patch reads as 0x0FFFFFFF and the size patch as 255 by 255. A file
    // with nothing after its signature is unreadable, while one with two bytes more is bad data.
    const Case cases[] = {
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8),
         kSprFileUnreadable},
        {"short signature", std::vector<uint8_t>(good.begin(), good.begin() + 5),
         kSprFileUnreadable},
        {"half a flags word", std::vector<uint8_t>(good.begin(), good.begin() + 10), kSprBadData},
        {"colour blocks past the end", with(kSprSignatureSize, {0x0C, 0, 0, 0}), kSprBadData},
        {"another body", with(body, {'R', 'I', 'F', 'F'}), kSprBadData},
        {"count past the end", with(body + 4, {0xFF, 0xFF, 0xFF, 0x0F}), kSprBadData},
        {"offset past the end", with(body + 8, {0xF0, 0xFF, 0, 0}), kSprBadData},
        {"sprite inside the table", with(body + 8, {0x08, 0, 0, 0}), kSprBadData},
        {"sprite larger than the file", with(body + 12, {0xFF, 0x00, 0xFF, 0x00}), kSprBadData},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 2), kSprBadData},
        {"good", good, kSprOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Fixture("bad.spr", c.file);
        std::vector<uint8_t> block;
        EXPECT_EQ(Read(path, block), c.result);
    }
    std::vector<uint8_t> block;
    EXPECT_EQ(Read(::testing::TempDir() + "no_such_file.spr", block), kSprFileUnreadable);
}

TEST_F(SprLibraryTest, ReadStopsAtTheCapacity) {
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprOk);
    const std::vector<uint8_t> file = WriteSprFile({SolidSprite(4, 4, 1)});
    const std::string path = Fixture("capacity.spr", file);
    // One byte less than the file needs after its signature. The read must fail instead of
    // returning a shortened sprite.
    std::vector<uint8_t> block(file.size() - kSprSignatureSize - 1);
    EXPECT_EQ(SprReadFile(path.c_str(), block.data(), block.size(), nullptr), kSprFileUnreadable);
}

// Reads a file through the callbacks.
TEST_F(SprLibraryTest, ReadsThroughTheCallbacks) {
    // Stands in for an open file: the handle given to the library is the address of this object,
    // so it must outlive the read.
    struct CMemory {
        std::vector<uint8_t> bytes;
        size_t position = 0;
        int closed = 0;
    } memory;
    memory.bytes = WriteSprFile({SolidSprite(2, 1, 0x1111), SolidSprite(1, 3, 0x2222)});
    // The path must arrive exactly as passed to SprReadFile, backslash included; any other path is
    // refused with 0.
    auto open = [](const char* path, void* user) -> intptr_t {
        return std::strcmp(path, "ui\\crest.spr") == 0 ? reinterpret_cast<intptr_t>(user) : 0;
    };
    auto read = [](intptr_t handle, void* buffer, uint32_t size, uint32_t capacity,
                   void*) -> uint32_t {
        auto* m = reinterpret_cast<CMemory*>(handle);
        const size_t left = m->bytes.size() - m->position;
        // A size of 0 asks for everything that is left. A request larger than the rest or than the
        // buffer returns 0 and leaves the position where it was.
        const size_t n = size ? size : left;
        if (n > left || n > capacity) return 0;
        std::memcpy(buffer, m->bytes.data() + m->position, n);
        m->position += n;
        return uint32_t(n);
    };
    auto close = [](intptr_t handle, void*) { ++reinterpret_cast<CMemory*>(handle)->closed; };
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode555), 0), kSprOk);
    ASSERT_EQ(SprSetFileCallbacks(open, read, close, &memory), kSprOk);
    std::vector<uint8_t> block(memory.bytes.size());
    size_t size = 0;
    EXPECT_EQ(SprReadFile("ui\\crest.spr", block.data(), block.size(), &size), kSprOk);
    EXPECT_EQ(size, memory.bytes.size() - kSprSignatureSize);
    // The handle must be closed exactly once after a successful read.
    EXPECT_EQ(memory.closed, 1);
    EXPECT_EQ(SprGetCount(block.data()), 2);
    int32_t dims[2];
    // Sprites are numbered from 0, so number 1 is the second one, 1 wide and 3 high.
    SprGetSize(block.data(), 1, dims);
    EXPECT_EQ(dims[0], 1);
    EXPECT_EQ(dims[1], 3);
    EXPECT_EQ(SprReadFile("ui\\other.spr", block.data(), block.size(), &size), kSprFileUnreadable);
}

TEST_F(SprLibraryTest, BuiltInLibraryDrawsMaskedClippedAndCentred) {
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode565), 0), kSprOk);
    // 2 x 2 r5g5b5 sprite, top-right pixel not drawn; pure green becomes 0x07C0 on r5g6b5.
    CSprFixtureSprite sprite = SolidSprite(2, 2, 0x03E0);
    // Pixels run row by row, so index 2 is the bottom-left one. Pure red 0x7C00 becomes 0xF800 on
    // the 565 screen.
    sprite.pixels[2] = 0x7C00;
    sprite.drawn = {true, false, true, true};
    const std::string path = Fixture("draw.spr", WriteSprFile({sprite}));
    std::vector<uint8_t> block;
    ASSERT_EQ(Read(path, block), kSprOk);

    uint16_t pixels[4 * 4];
    CSprTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(pixels);
    target.pitch = 4;
    // The bounds are inclusive: 3 is the last row and column of the 4 x 4 picture.
    target.bottom = 3;
    target.right = 3;
    struct Case {
        const char* name;
        int32_t x, y, number;
        int result;
        const char* picture; // g green, r red, . untouched
    };
    // Centring gives (4 - 2) / 2 = 1 for both coordinates. At 3, 3 just the sprite's top-left
    // pixel is left on the picture, and at -1, -1 just its bottom-right one, which lands on pixel
    // 0.
    const Case cases[] = {
        {"top-left", 0, 0, 0, kSprOk, "g... rg.. .... ...."},
        {"clipped at the corner", 3, 3, 0, kSprOk, "...............g"},
        {"centred", kSprUnplaced, kSprUnplaced, 0, kSprOk, ".... .g.. .rg. ...."},
        {"outside", 4, 0, 0, kSprNothingDrawn, "................"},
        {"last pixel only", -1, -1, 0, kSprOk, "g... .... .... ...."},
        {"no such sprite", 0, 0, 1, kSprNothingDrawn, "................"},
        {"negative number", 0, 0, -1, kSprNothingDrawn, "................"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(pixels), std::end(pixels), 0xAAAA);
        EXPECT_EQ(SprDraw(block.data(), target, c.x, c.y, c.number), c.result);
        std::string picture;
        // Any value other than the two converted colours and the filler becomes a question mark,
        // so an unconverted 0x03E0 fails the comparison.
        for (uint16_t p : pixels)
            picture += p == 0x07C0 ? 'g' : p == 0xF800 ? 'r' : p == 0xAAAA ? '.' : '?';
        std::string expected;
        // The spaces in the table merely separate rows for the reader and are dropped.
        for (const char* p = c.picture; *p; ++p)
            if (*p != ' ') expected += *p;
        EXPECT_EQ(picture, expected);
    }
    int32_t rect[4];
    SprGetRect(block.data(), target, kSprUnplaced, kSprUnplaced, 0, rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 1, 2, 2}));
    // The rectangle is left, top, right, bottom, inclusive, and is not clipped: the right edge 3 +
    // 2 - 1 = 4 lies past the target.
    SprGetRect(block.data(), target, 3, -1, 0, rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{3, -1, 4, 0}));
}

// Runs of drawn and hidden pixels across whole and partial mask bytes, at every clipped offset.
TEST_F(SprLibraryTest, BuiltInLibraryFollowsTheMaskEverywhere) {
    ASSERT_EQ(SprInit(kSprInterfaceVersion, Screen(kSprMode555), 0), kSprOk);
    // A width that is no multiple of 8, so a row cannot end on a whole mask byte.
    const int w = 29, h = 2;
    CSprFixtureSprite sprite;
    sprite.width = w;
    sprite.height = h;
    for (int i = 0; i < w * h; ++i) {
        // Values start at 1, so a drawn pixel differs from the cleared background and names the
        // source pixel it came from.
        sprite.pixels.push_back(uint16_t(i + 1));
        // The first row has runs of 8 and 10 drawn pixels plus the lone ones at 10 and 15; the
        // second row has single pixels at multiples of 5.
        sprite.drawn.push_back(i < 8 || (i >= 16 && i < 26) || i % 5 == 0);
    }
    const std::string path = Fixture("mask.spr", WriteSprFile({sprite}, 0));
    std::vector<uint8_t> block;
    ASSERT_EQ(Read(path, block), kSprOk);
    const int tw = 24;
    std::vector<uint16_t> pixels(size_t(tw) * h);
    CSprTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    target.pitch = tw;
    target.bottom = h - 1;
    // Columns 0 and 23 exist in the buffer but lie outside the bounds, so a write one pixel too
    // far on either side shows up.
    target.left = 1;
    target.right = tw - 2;
    // At -12 the first visible sprite column is 13, and at 12 the last visible one is 10. From -12
    // to 1 the left cut moves through columns 13 to 0, so it meets all eight bit positions of a
    // mask byte.
    for (int x = -12; x <= 12; ++x) {
        SCOPED_TRACE(x);
        std::fill(pixels.begin(), pixels.end(), 0);
        SprDraw(block.data(), target, x, 0, 0);
        for (int ty = 0; ty < h; ++ty) {
            for (int tx = 0; tx < tw; ++tx) {
                const int sx = tx - x, i = ty * w + sx;
                const bool inside = tx >= 1 && tx <= tw - 2 && sx >= 0 && sx < w;
                // The index is meaningless outside the sprite, so the bounds test must come first
                // to keep it from reaching the mask.
                const uint16_t expected = inside && sprite.drawn[size_t(i)] ? uint16_t(i + 1) : 0;
                EXPECT_EQ(pixels[size_t(ty) * tw + tx], expected) << tx << "," << ty;
            }
        }
    }
}

} // namespace
