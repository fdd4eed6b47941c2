/*
 * Runs sprite lists against sprite files in a temporary data root and checks file sharing,
 * failures, animation, clipping and reported rectangles. The fixture registers the root and a fake
 * clock; a test writes its files, adds sprites to a CSpriteList by name and number, then draws
 * into a small locked image and reads the pixels back. The lists are locals of the test bodies, so
 * they are gone when TearDown checks that no sprite file is alive and that the sprite library is
 * unloaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "foundation/string_list.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/sprite_library.h"
#include "gfx2d/sprite_list.h"
#include "testing/spr_writer.h"

namespace {

// A data root in a fresh folder, with sprite files written into its "sprites" folder.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/oathvale-sprites-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/sprites");
        // The root ends in a backslash, like the folder names given to the lists, because folder
        // and file name are simply appended to it.
        GetDataRoots().Add((m_Root + "\\").c_str());
        SetClockSource(&m_Clock);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so the global pointer to it is dropped before the
        // fixture is destroyed.
        SetClockSource(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
        EXPECT_FALSE(SprIsLoaded());
    }

    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // goes on.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteSprFixture(m_Root + "/sprites/" + name, bytes));
    }
    // A file of 1 x 1 sprites whose colours (0x0101, 0x0102, ...) name their numbers.
    void PutNumbered(const std::string& name, int count) {
        std::vector<CSprFixtureSprite> sprites;
        // Numbering starts above zero because DrawnNumber reads a zero pixel as nothing drawn.
        // Sprite 2 has the colour 0x0103, and 0x0103 - 0x0101 gives 2 again.
        for (int i = 0; i < count; ++i) sprites.push_back(SolidSprite(1, 1, uint16_t(0x0101 + i)));
        Put(name, WriteSprFile(sprites, 0));
    }

    std::string m_Root;
    CFakeClock m_Clock;
};

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// The number of the sprite drawn into a 1 x 1 image, -1 when nothing was drawn.
int DrawnNumber(CSpriteList& list, CMemoryImage& image) {
    *reinterpret_cast<uint16_t*>(image.m_pPixels) = 0;
    // Drawing also moves an animated sprite on, so two calls in a row may return different
    // numbers. The pixel was zeroed first; otherwise the sprite of the call before would be
    // reported when nothing is drawn.
    list.Draw(image);
    const uint16_t pixel = *reinterpret_cast<uint16_t*>(image.m_pPixels);
    return pixel ? pixel - 0x0101 : -1;
}

// Names are matched without regard to case, and the shared file counts its users. It stays in the
// list until the last of its sprites is removed, and the library is unloaded together with the
// last file.
TEST_F(SpriteTest, SpritesOfOneNameShareAFile) {
    PutNumbered("crest.spr", 3);
    {
        CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G6B5));
        CSprite* first = list.Add("crest", 1);
        CSprite* second = list.Add("CREST", 2);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetFile(), second->GetFile());
        EXPECT_EQ(list.GetFiles().GetCount(), 1);
        EXPECT_EQ(first->GetFile()->m_UseCount, 2);
        EXPECT_EQ(first->GetFile()->GetCount(), 3);
        EXPECT_TRUE(first->IsVisible());

        EXPECT_TRUE(list.Remove(1));
        // A number that is no longer in the list is reported as false and changes nothing.
        EXPECT_FALSE(list.Remove(1));
        EXPECT_EQ(list.GetFiles().GetCount(), 1);
        EXPECT_TRUE(SprIsLoaded());
        EXPECT_TRUE(list.Remove(2));
        EXPECT_EQ(list.GetFiles().GetCount(), 0);
        EXPECT_FALSE(SprIsLoaded());

        // Files left in a list go with it.
        ASSERT_TRUE(list.Add("crest", 3));
        EXPECT_TRUE(SprIsLoaded());
    }
    EXPECT_FALSE(SprIsLoaded());
}

// Add reports an unreadable file with a null pointer, not an exception, and leaves neither a file
// nor a sprite behind. That is why number 1 can be tried again for each name and finally be used
// for the good file.
TEST_F(SpriteTest, AddFailsForFilesThatCannotBeRead) {
    PutNumbered("good.spr", 1);
    std::vector<uint8_t> bad = WriteSprFile({SolidSprite(1, 1, 1)});
    // One changed byte in an otherwise valid file, so the refusal can come from nothing else. The
    // same holds for the file below.
    bad[3] = 'X';
    Put("badsignature.spr", bad);
    std::vector<uint8_t> foreign = WriteSprFile({SolidSprite(1, 1, 1)});
    foreign[12] = 'Q';
    Put("foreign.spr", foreign);
    Put("empty.spr", {});

    CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G5B5));
    for (const char* name : {"missing", "badsignature", "foreign", "empty"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list.Add(name, 1), nullptr);
        EXPECT_EQ(list.GetFiles().GetCount(), 0);
        EXPECT_EQ(list.GetSprites().GetCount(), 0);
        EXPECT_FALSE(SprIsLoaded());
    }
    // The folder of the call wins over the list's.
    EXPECT_EQ(list.Add("good", 1, "elsewhere\\"), nullptr);
    EXPECT_NE(list.Add("good", 1, "sprites\\"), nullptr);
    EXPECT_NE(list.Add("good", 2), nullptr);
}

// Creating the list with this format succeeds; the error comes from the first Add, when a sprite
// file is needed. The checks at the end show that the file under construction is not left in the
// list or in the count of living files.
TEST_F(SpriteTest, ATrueColourScreenIsRefused) {
    PutNumbered("crest.spr", 1);
    CSpriteList list("sprites\\", Format(CPixelFormat::CodeR8G8B8));
    try {
        list.Add("crest", 1);
        FAIL() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "SprLib: invalid screen pixel size...");
    }
    EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
    EXPECT_EQ(list.GetFiles().GetCount(), 0);
}

// Libraries that cannot be started: what the first sprite file reports.
enum class CBrokenLibrary { Missing, NoEntryPoint, Refuses };
// Kept in a global because the module opener is a plain function pointer and cannot carry the case
// with it.
CBrokenLibrary g_Broken = CBrokenLibrary::Missing;

// Stands in for the library's start function. A result other than zero is a refusal, and the
// number reappears in the message as "(5)".
int8_t RefusingInit(const char*, const CSprScreenRecord*, uint32_t) {
    return 5;
}

// Passes lookups on to the built-in module except for the one entry that the current case removes
// or replaces, so the rest of the library start runs as usual.
class CBrokenModule : public CSprModule {
public:
    CBrokenModule() : m_Inner(OpenBuiltinSprModule("spr_p6.dll")) {}
    SprProc Find(const char* name) override {
        const std::string entry = name;
        if (g_Broken == CBrokenLibrary::NoEntryPoint && entry == "AFF_SPRTRS50") return nullptr;
        if (g_Broken == CBrokenLibrary::Refuses && entry == "SprDll_Init")
            return reinterpret_cast<SprProc>(&RefusingInit);
        return m_Inner->Find(name);
    }

private:
    std::unique_ptr<CSprModule> m_Inner;
};

// A null module means that the library could not be opened.
std::unique_ptr<CSprModule> BrokenOpener(const char*) {
    if (g_Broken == CBrokenLibrary::Missing) return nullptr;
    return std::make_unique<CBrokenModule>();
}

TEST_F(SpriteTest, LibraryStartFailuresAreErrors) {
    PutNumbered("crest.spr", 1);
    struct Case {
        CBrokenLibrary library;
        const char* message;
    };
    const Case cases[] = {
        {CBrokenLibrary::Missing, "SprLib: DLL not found..."},
        {CBrokenLibrary::NoEntryPoint, "SprLib: function not found..."},
        {CBrokenLibrary::Refuses, "SprLib: library start-up failed (5)..."},
    };
    // The opener is global and has to be put back at the end of the test. The loop therefore
    // reports a missing exception with ADD_FAILURE, which goes on, and not with FAIL, which would
    // return before the opener is restored.
    SetSprModuleOpener(&BrokenOpener);
    for (const Case& c : cases) {
        g_Broken = c.library;
        CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G6B5));
        try {
            list.Add("crest", 1);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // A failed start leaves no file and no loaded library, so the next case has to open the
        // library again.
        EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
        EXPECT_FALSE(SprIsLoaded());
    }
    SetSprModuleOpener(nullptr);
}

TEST_F(SpriteTest, SteppedAnimations) {
    struct Case {
        const char* name;
        int count, step;
        bool pingPong;
        std::vector<int> drawn;
    };
    // Each draw shows the current sprite and then steps, so the lists begin with 0. Looping wraps
    // by the count in both directions: by 3 over 4 it goes 0, 3, 6 - 4 = 2, 5 - 4 = 1; a step of 9
    // over 4 acts like 1. Ping-pong turns at the ends without showing the end sprite twice. An
    // empty file can be added, but draws nothing.
    const Case cases[] = {
        {"ping-pong over 4", 4, 1, true, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {"looping by 3 over 4", 4, 3, false, {0, 3, 2, 1, 0, 3}},
        {"looping backwards", 3, -1, false, {0, 2, 1, 0, 2}},
        {"step larger than the file", 4, 9, false, {0, 1, 2, 3, 0}},
        {"frozen", 4, 0, false, {0, 0, 0}},
        {"ping-pong over 1", 1, 1, true, {0, 0, 0, 0}},
        {"ping-pong over 2", 2, 1, true, {0, 1, 0, 1, 0}},
        {"no sprites", 0, 1, false, {-1, -1, -1}},
        {"no sprites, ping-pong", 0, 1, true, {-1, -1, -1}},
    };
    CMemoryImage image;
    ASSERT_TRUE(image.Create(1, 1, Format(CPixelFormat::CodeR5G6B5), 0, 1));
    ASSERT_TRUE(image.Lock(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutNumbered("anim.spr", c.count);
        // A new list for each case, so that the file just rewritten under the same name is read
        // again and not shared with the case before.
        CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G6B5));
        CSprite* sprite = list.Add("anim", 7);
        ASSERT_NE(sprite, nullptr);
        sprite->m_Step = c.step;
        sprite->m_PingPong = c.pingPong;
        std::vector<int> drawn;
        for (size_t i = 0; i < c.drawn.size(); ++i) drawn.push_back(DrawnNumber(list, image));
        EXPECT_EQ(drawn, c.drawn);
    }
    image.Unlock();
}

TEST_F(SpriteTest, TimedAnimations) {
    struct Case {
        const char* name;
        int count;
        float speed;
        std::vector<double> times;
        std::vector<int> current; // after the draw at each time
    };
    // The number follows from elapsed time times speed, wrapped by the count. At 15 per second,
    // 0.5 s gives 7.5, shown as 7, and 1 s gives 15, wrapped to 5; dropping the half at each draw
    // would give 4. Backwards, -4 * 0.5 = -2 wraps to 8.
    const Case cases[] = {
        {"15 per second over 10", 10, 15.0f, {0.0, 0.5, 1.0, 2.0}, {0, 7, 5, 0}},
        {"backwards", 10, -4.0f, {0.0, 0.5, 1.0}, {0, 8, 6}},
        {"far ahead", 10, 1e30f, {0.0, 1.0, 2.0}, {0, 0, 0}},
        {"no sprites", 0, 15.0f, {0.0, 1.0}, {0, 0}},
    };
    CMemoryImage image;
    ASSERT_TRUE(image.Create(1, 1, Format(CPixelFormat::CodeR5G6B5), 0, 1));
    ASSERT_TRUE(image.Lock(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutNumbered("timed.spr", c.count);
        CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G6B5));
        CSprite* sprite = list.Add("timed", 1);
        ASSERT_NE(sprite, nullptr);
        sprite->m_Speed = c.speed;
        std::vector<int> current;
        for (double t : c.times) {
            m_Clock.now = 50.0 + t;
            list.Draw(image);
            current.push_back(sprite->m_Current);
        }
        // At 1e30 sprites per second the exact number has no meaning, so only its range is
        // checked. The empty file takes the exact branch, as no number lies in a range of zero
        // sprites.
        if (c.speed < 1e20f) {
            EXPECT_EQ(current, c.current);
        } else {
            for (int n : current) EXPECT_TRUE(n >= 0 && n < c.count);
        }
    }
    image.Unlock();
}

TEST_F(SpriteTest, DrawsInsideTheClipAndTheImage) {
    // A 2 x 2 sprite of pure r5g5b5 red, converted for the r5g6b5 screen.
    Put("block.spr", WriteSprFile({SolidSprite(2, 2, 0x7C00)}));
    CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G6B5));
    CSprite* sprite = list.Add("block", 1);
    ASSERT_NE(sprite, nullptr);
    CMemoryImage image;
    ASSERT_TRUE(image.Create(4, 3, Format(CPixelFormat::CodeR5G6B5), 0, 1));
    ASSERT_TRUE(image.Lock(0));
    struct Case {
        const char* name;
        CRect clip;
        bool unplaced;
        int32_t x, y;
        const char* picture;
    };
    // Clip edges are inclusive and an empty CRect() leaves the whole image open. Centring uses the
    // clip when there is one: in columns 2 to 3 the 2 wide sprite starts at 2, while in the whole
    // image it starts at (4 - 2) / 2 = 1. The spare row goes below the sprite.
    const Case cases[] = {
        {"whole image", CRect(), false, 1, 0, ".rr. .rr. ...."},
        {"centred in the image", CRect(), true, 0, 0, ".rr. .rr. ...."},
        {"centred in the clip", CRect(2, 0, 3, 2), true, 0, 0, "..rr ..rr ...."},
        {"clipped", CRect(0, 1, 1, 2), false, 1, 0, ".... .r.. ...."},
        {"clip larger than the image", CRect(-50, -50, 500, 500), false, 3, 2, ".... .... ...r"},
        {"clip outside the image", CRect(10, 10, 20, 20), false, 0, 0, ".... .... ...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One run of 12 pixels covers the 4 x 3 image as long as its rows of 8 bytes follow each
        // other directly.
        std::fill_n(reinterpret_cast<uint16_t*>(image.m_pPixels), 12, 0);
        list.SetClipRect(c.clip);
        sprite->m_Unplaced = c.unplaced;
        sprite->m_X = c.x;
        sprite->m_Y = c.y;
        list.Draw(image);
        std::string picture;
        for (int y = 0; y < 3; ++y) {
            if (y) picture += ' ';
            for (int x = 0; x < 4; ++x) {
                const uint16_t p = reinterpret_cast<uint16_t*>(image.Row(y))[x];
                // The question mark catches colours that were not converted: 0x7C00 left as it was
                // would show up here.
                picture += p == 0xF800 ? 'r' : p == 0 ? '.' : '?';
            }
        }
        EXPECT_EQ(picture, c.picture);
    }
    image.Unlock();

    // Hidden sprites are not drawn; images that are not 16-bit are never written.
    ASSERT_TRUE(list.Show(1, false));
    // Show reports whether the number is in the list, and 2 was never added.
    EXPECT_FALSE(list.Show(2, true));
    CMemoryImage bytes;
    ASSERT_TRUE(bytes.Create(4, 4, Format(CPixelFormat::CodePalette8), 0, 1));
    ASSERT_TRUE(bytes.Lock(0));
    std::fill_n(bytes.m_pPixels, 16, 0);
    list.SetClipRect(CRect());
    // Made visible again, with the clip reset and the position still 0, 0 from the last case, so
    // only the depth of the image can keep the sprite from being drawn.
    sprite->SetVisible(true);
    sprite->Draw(bytes);
    EXPECT_EQ(std::count(bytes.m_pPixels, bytes.m_pPixels + 16, 0), 16);
    bytes.Unlock();
}

TEST_F(SpriteTest, GetRectReportsWithoutDrawingOrStepping) {
    Put("pair.spr", WriteSprFile({SolidSprite(3, 2, 1), SolidSprite(5, 4, 1)}, 0));
    CSpriteList list("sprites\\", Format(CPixelFormat::CodeR5G5B5));
    CSprite* sprite = list.Add("pair", 1);
    ASSERT_NE(sprite, nullptr);
    // A step other than zero, so that a GetRect that moved the animation would show in m_Current
    // at the end.
    sprite->m_Step = 1;
    sprite->m_Unplaced = false;
    sprite->m_X = 10;
    sprite->m_Y = 20;
    int32_t size[2];
    sprite->GetFile()->GetSize(1, size);
    EXPECT_EQ(size[0], 5);
    EXPECT_EQ(size[1], 4);

    CMemoryImage image;
    ASSERT_TRUE(image.Create(64, 64, Format(CPixelFormat::CodeR5G5B5), 0, 1));
    ASSERT_TRUE(image.Lock(0));
    int32_t rect[4];
    sprite->GetRect(image, 1, rect);
    // Right and bottom are inclusive: sprite 1 is 5 x 4, so 10 + 5 - 1 = 14 and 20 + 4 - 1 = 23.
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{10, 20, 14, 23}));
    // kCurrent asks for the sprite shown now, which is number 0 with 3 x 2 pixels, even though
    // number 1 was asked for just before.
    sprite->GetRect(image, CSprite::kCurrent, rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{10, 20, 12, 21}));
    EXPECT_EQ(sprite->m_Current, 0);
    image.Unlock();
}

} // namespace
