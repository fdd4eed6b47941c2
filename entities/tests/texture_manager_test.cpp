/*
 * Writes small pictures to a test folder, loads them through the model loader, the texture manager
 * and the picture functions, and compares the resulting pixels. The loader expands colour-mapped
 * pictures into its texture format, while the manager keeps them paletted with a table of shades.
 * With the software display flag set, textures land in memory images; with it cleared, they go to
 * DirectDraw surfaces. A failed texture load still leaves a usable white picture behind, whereas a
 * failed picture load just answers false. The global display flag and screen format are put back
 * by the code that changes them.
 */
#include "entities/texture_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "engine3d/db_file.h"
#include "model_data_roots.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "testing/tga_writer.h"
#include "testing/tgp_writer.h"

namespace {

const CPixelFormat kX8R8G8B8 = CPixelFormat::FromCode(CPixelFormat::CodeX8R8G8B8);
const CPixelFormat kR5G6B5 = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
const CPixelFormat kR5G5B5 = CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5);
const CPixelFormat kA8R8G8B8 = CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8);

uint32_t PixelAt(const CImage& image, uint32_t x, uint32_t y) {
    // Starts at zero because narrower formats copy just one, two or three bytes; the rest of the
    // result stays clear. For a mip level or a surface, the caller must have locked it first.
    uint32_t value = 0;
    std::memcpy(&value, image.PixelAddress(int32_t(x), int32_t(y)), image.BytesPerPixel());
    return value;
}

// A 3 x 2 true-colour picture of distinct colours.
CTgaWriterPicture Colours(uint8_t type, uint8_t depth, bool topFirst) {
    CTgaWriterPicture picture;
    picture.imageType = type;
    picture.pixelDepth = depth;
    picture.topFirst = topFirst;
    picture.width = 3;
    picture.height = 2;
    // Listed top row first whatever order the file stores, so pixel (x, y) is always entry y * 3 +
    // x.
    picture.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
    // Makes the 32-bit form opaque; the 24-bit form has no byte for alpha.
    if (depth == 32)
        for (uint32_t& p : picture.pixels) p |= 0xFF000000;
    return picture;
}

// A colour-mapped picture of 4 x 2 indices over a map of 24-bit entries.
CTgaWriterPicture Mapped(std::vector<uint32_t> indices, std::vector<uint32_t> map,
                         uint8_t depth = 8) {
    // Callers pass the indices top row first and choose the index width through the depth, 8 or 16
    // bits, while the map entries stay 24-bit.
    CTgaWriterPicture picture;
    picture.imageType = 1;
    picture.pixelDepth = depth;
    picture.width = 4;
    picture.height = 2;
    picture.pixels = std::move(indices);
    picture.colorMapEntrySize = 24;
    picture.colorMap = std::move(map);
    return picture;
}

// Textures named in a material are looked up under "tex\", so tests must put their files there.
// The second format differs from the first so that a keyed load can be told apart.
CModelTextureLoader Loader(const CPixelFormat& format) {
    CModelTextureLoader loader;
    loader.m_TextureFormat = format;
    loader.m_SecondFormat = kA8R8G8B8;
    loader.m_Folder = "tex\\";
    return loader;
}

// Reads from "pics\", apart from the loader's folder, so one test can feed both paths with files
// of the same name.
CTextureManager Manager(const CPixelFormat& format) {
    CTextureManager manager;
    manager.m_TextureFormat = format;
    manager.m_SecondFormat = kA8R8G8B8;
    manager.m_AlphaFormat = kA8R8G8B8;
    manager.m_ColourKey = 0;
    manager.m_Folder = "pics\\";
    return manager;
}

CDbMaterial Material(const char* texture, uint32_t flags = 0) {
    CDbMaterial material;
    material.textureName = texture;
    material.flags = flags;
    return material;
}

using TextureLoads = ModelDataRoots;

// Every stored form of one picture (row order, packed rows, an ID field) gives the same texture.
TEST_F(TextureLoads, EveryStoredFormOfAPictureGivesTheSameTexture) {
    // Type 2 is plain true colour and type 10 its run-length packed form. The ID field sits
    // between header and pixels, so a reader that forgot to skip it would shift every colour.
    struct Case {
        const char* name;
        uint8_t type, depth;
        bool topFirst;
        const char* id;
    } cases[] = {
        {"24-bit top-down", 2, 24, true, ""},   {"24-bit bottom-up", 2, 24, false, ""},
        {"24-bit packed", 10, 24, false, ""},   {"24-bit with an ID", 2, 24, true, "id text"},
        {"32-bit bottom-up", 2, 32, false, ""},
    };
    const CModelTextureLoader loader = Loader(kX8R8G8B8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTgaWriterPicture picture = Colours(c.type, c.depth, c.topFirst);
        picture.id = c.id;
        Put("tex\\pic.tga", BuildTga(picture));
        CModelTexture texture;
        ASSERT_TRUE(loader.Load(Material("pic.tga"), texture));
        const CMemoryImage& image = texture.m_pSurfaces->image;
        ASSERT_EQ(image.m_Width, 3u);
        ASSERT_EQ(image.m_Height, 2u);
        EXPECT_EQ(texture.m_Name, "pic.tga");
        // The mask drops the top byte: it carries no colour in this format, and the 32-bit picture
        // sets it while the others do not.
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(PixelAt(image, x, y) & 0xFFFFFF, picture.pixels[y * 3 + x] & 0xFFFFFF);
    }
}

// A 16-bit picture is r5g5b5 colours without a colour map and indices into it with one.
TEST_F(TextureLoads, SixteenBitPicturesAreColoursWithoutAMapAndIndicesWithOne) {
    const CModelTextureLoader loader = Loader(kR5G5B5);
    CTgaWriterPicture plain = Colours(2, 16, true);
    // Pure red, green and blue, then white, black and a middle grey. The target has the same
    // layout as the file, so each value must come through unchanged.
    plain.pixels = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210};
    Put("tex\\plain.tga", BuildTga(plain));
    CModelTexture texture;
    ASSERT_TRUE(loader.Load(Material("plain.tga"), texture));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt(texture.m_pSurfaces->image, i % 3, i / 3), plain.pixels[i]) << i;

    // Here the 16-bit values are indices. Entry 1, 0xFF0000, becomes 0x7C00 and entry 2, 0x0000FF,
    // becomes 0x001F; taken as colours, 1 and 2 would be near-black blues.
    CTgaWriterPicture mapped = Mapped({1, 2, 1, 2, 2, 1, 2, 1}, {0x000000, 0xFF0000, 0x0000FF}, 16);
    Put("tex\\mapped.tga", BuildTga(mapped));
    CModelTexture second;
    ASSERT_TRUE(loader.Load(Material("mapped.tga"), second));
    EXPECT_EQ(PixelAt(second.m_pSurfaces->image, 0, 0), 0x7C00u);
    EXPECT_EQ(PixelAt(second.m_pSurfaces->image, 1, 0), 0x001Fu);
}

// Shade level s of a colour is s/32 of its five-bit channels, green six bits in r5g6b5.
TEST_F(TextureLoads, TheManagerKeepsColourMappedPicturesPalettedWithShadeRamps) {
    Put("pics\\white.tga", BuildTga(Mapped({0, 1, 0, 1, 1, 0, 1, 0}, {0xFFFFFF, 0x808080})));
    struct Case {
        CPixelFormat format;
        // Level 16 of white is half of each channel, rounded down: 31 * 16 / 32 gives 15, and
        // six-bit green 63 * 16 / 32 gives 31.
        uint32_t level16;
    } cases[] = {
        {kR5G5B5, 15u << 10 | 15u << 5 | 15u},
        {kR5G6B5, 15u << 11 | 31u << 5 | 15u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.Describe());
        CModelTexture texture;
        ASSERT_TRUE(Manager(c.format).LoadTexture("white.tga", texture));
        const CMemoryImage& image = texture.m_pSurfaces->image;
        EXPECT_EQ(image.m_Format.GetCode(), uint32_t(CPixelFormat::CodePalette8));
        EXPECT_EQ(PixelAt(image, 1, 0), 1u);
        const CImageView& palette = image.GetPalette();
        ASSERT_EQ(palette.m_Width, 256u);
        // Row 0 holds the 16-bit colours and rows 3 to 34 the 32 shade levels. The 32-bit colours
        // start at row 1; 256 of them at 4 bytes fill exactly two rows of 256 16-bit entries.
        ASSERT_EQ(palette.m_Height, 35u);
        EXPECT_EQ(PixelAt(palette, 0, 0), CPixelFormat::ColorToPixel(c.format, 0xFFFFFF));
        uint32_t asColour = 0;
        std::memcpy(&asColour, palette.Row(1), 4);
        // Compares the top five bits of each channel, which leaves room for low bits lost on the
        // way through a 16-bit format.
        EXPECT_EQ(asColour & 0xF8F8F8, 0xF8F8F8u);
        // Level 0 is black even for white, the first step of the ramp that begins at row 3.
        EXPECT_EQ(PixelAt(palette, 0, 3), 0u);
        EXPECT_EQ(PixelAt(palette, 0, 3 + 16), c.level16);
        // The palette sits directly in front of the texels.
        EXPECT_EQ(palette.m_pPixels + 256 * 35 * 2, image.m_pPixels);
    }
}

// The span routines address 256 entries: a shorter map is padded with its first entry, and an
// index past the map reads entry 0 on every path.
TEST_F(TextureLoads, IndicesPastTheColourMapReadItsFirstEntry) {
    // The map has two entries, so 7 and 200 lie past it. Entry 0 is green and entry 1 red, which
    // makes the padding easy to tell from the last entry being repeated.
    Put("pics\\short.tga", BuildTga(Mapped({0, 1, 7, 200, 1, 0, 1, 0}, {0x00FF00, 0xFF0000})));
    CModelTexture paletted;
    ASSERT_TRUE(Manager(kR5G6B5).LoadTexture("short.tga", paletted));
    const CImageView& palette = paletted.m_pSurfaces->image.GetPalette();
    ASSERT_EQ(palette.m_Width, 256u);
    // Entry 1 must keep its own colour; padding starts at entry 2 and runs to 255.
    EXPECT_EQ(PixelAt(palette, 1, 0), 0xF800u);
    for (uint32_t entry : {2u, 7u, 200u, 255u}) EXPECT_EQ(PixelAt(palette, entry, 0), 0x07E0u);

    // The loader has no palette left to pad after expanding, so the rule has to hold pixel by
    // pixel. Columns 2 and 3 hold the indices 7 and 200.
    Put("tex\\short.tga", BuildTga(Mapped({1, 1, 7, 200, 1, 1, 1, 1}, {0x00FF00, 0xFF0000})));
    CModelTexture expanded;
    ASSERT_TRUE(Loader(kX8R8G8B8).Load(Material("short.tga"), expanded));
    const CMemoryImage& image = expanded.m_pSurfaces->image;
    EXPECT_EQ(PixelAt(image, 0, 0) & 0xFFFFFF, 0xFF0000u);
    // Index 0 and the indices past the map give the same pixel.
    EXPECT_EQ(PixelAt(image, 2, 0), PixelAt(image, 3, 0));
    // An index out of range is tolerated silently, unlike a missing map.
    EXPECT_TRUE(Warnings().empty());
}

// Only a colour-mapped picture with no map at all has nothing to show: the stand-in and a
// warning naming it.
TEST_F(TextureLoads, AColourMappedPictureWithoutAMapGetsTheStandIn) {
    Put("tex\\nomap.tga", BuildTga(Mapped({0, 1, 0, 1, 1, 0, 1, 0}, {})));
    CModelTexture texture;
    EXPECT_FALSE(Loader(kR5G6B5).Load(Material("nomap.tga"), texture));
    const CMemoryImage& image = texture.m_pSurfaces->image;
    ASSERT_EQ(image.m_Width, 32u);
    EXPECT_EQ(PixelAt(image, 31, 31), 0xFFFFu);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("nomap.tga"), std::string::npos);
}

TEST_F(TextureLoads, AMissingTextureIsWhite32By32AndTheLoadGoesOn) {
    for (bool manager : {false, true}) {
        CModelTexture texture;
        // Both paths must behave alike: false as the answer, but a filled texture. The file is
        // simply absent, and unlike a picture that cannot be shown, that raises no warning.
        EXPECT_FALSE(manager ? Manager(kR5G6B5).LoadTexture("none.tga", texture)
                             : Loader(kR5G6B5).Load(Material("none.tga"), texture));
        const CMemoryImage& image = texture.m_pSurfaces->image;
        ASSERT_EQ(image.m_Width, 32u);
        ASSERT_EQ(image.m_Height, 32u);
        EXPECT_EQ(image.m_MipLevels, 1u);
        // Three points on the diagonal, both corners included, stand for the whole area being
        // white.
        for (uint32_t at : {0u, 17u, 31u}) EXPECT_EQ(PixelAt(image, at, at), 0xFFFFu);
    }
    EXPECT_TRUE(Warnings().empty());
}

// The smallest level keeps 4 pixels on its shorter side; never fewer than one level.
TEST_F(TextureLoads, MipMappedModelTexturesStopAtFourPixels) {
    // The shorter side decides: 64 x 32 goes 32, 16, 8, 4 and has 4 levels; 256 x 256 goes down to
    // 4 in 7. At 2 x 2 the rule alone would give none, so the count is held at 1. Without the flag
    // there is a single level whatever the size.
    struct Case {
        uint16_t width, height;
        uint32_t flags, levels;
    } cases[] = {{64, 32, kMaterialMipMapped, 4},
                 {256, 256, kMaterialMipMapped, 7},
                 {64, 32, 0, 1},
                 {2, 2, kMaterialMipMapped, 1},
                 {8, 4, kMaterialMipMapped, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CTgaWriterPicture picture;
        picture.imageType = 1;
        picture.pixelDepth = 8;
        picture.width = c.width;
        picture.height = c.height;
        // One colour throughout, so a smaller level must show exactly that colour however its
        // pixels are averaged.
        picture.pixels.assign(size_t(c.width) * c.height, 1);
        picture.colorMapEntrySize = 24;
        picture.colorMap = {0x000000, 0x8040C0};
        Put("tex\\mip.tga", BuildTga(picture));
        CModelTexture texture;
        ASSERT_TRUE(Loader(kR5G6B5).Load(Material("mip.tga", c.flags), texture));
        CMemoryImage& image = texture.m_pSurfaces->image;
        EXPECT_EQ(image.m_MipLevels, c.levels);
        if (c.levels > 1) {
            // Locking a level makes the image report that level's width and height, which is why
            // the size is read between Lock and Unlock.
            ASSERT_TRUE(image.Lock(c.levels - 1));
            EXPECT_EQ(std::min(image.m_Width, image.m_Height), 4u);
            EXPECT_EQ(PixelAt(image, 0, 0), CPixelFormat::ColorToPixel(kR5G6B5, 0x8040C0));
            image.Unlock();
        }
    }
}

// On a Direct3D display the textures go to surfaces: keyed ones in the second format with index 0
// transparent, the others with a full mip chain.
class TextureSurfaces : public TextureLoads {
protected:
    // The base set-up comes first. Selecting a driver and clearing the flag then sends the loads
    // of this fixture to surfaces instead of memory images.
    void SetUp() override {
        TextureLoads::SetUp();
        CDirectDraw::Driver(*CDirectDraw::DriverBegin());
        SoftwareDisplayFlag = false;
    }
    void TearDown() override {
        // Both settings are global. Without this, later tests that read the memory image would
        // find it empty. The release undoes the driver chosen in SetUp, and the base goes last.
        SoftwareDisplayFlag = true;
        ReleaseDirectX();
        TextureLoads::TearDown();
    }
};

TEST_F(TextureSurfaces, KeyedAndMipMappedSurfaces) {
    CTgaWriterPicture picture;
    picture.imageType = 1;
    picture.pixelDepth = 8;
    picture.width = 16;
    picture.height = 8;
    picture.pixels.assign(16 * 8, 1);
    // A single transparent texel in the corner; all others use index 1. Its map colour, 0x123456,
    // must not show up in the keyed surface.
    picture.pixels[0] = 0;
    picture.colorMapEntrySize = 24;
    picture.colorMap = {0x123456, 0xFF8000};
    Put("tex\\s.tga", BuildTga(picture));
    const CModelTextureLoader loader = Loader(kR5G6B5);

    CModelTexture keyed;
    ASSERT_TRUE(loader.Load(Material("s.tga", kMaterialColourKey), keyed));
    CDirectDrawSurface& surface = keyed.m_pSurfaces->surface;
    EXPECT_EQ(surface.m_Format, kA8R8G8B8);
    EXPECT_EQ(surface.m_MipLevels, 1u);
    ASSERT_TRUE(surface.Lock(0));
    // The keyed texel is zero in every channel, alpha too, while its neighbour gets full alpha in
    // front of its map colour.
    EXPECT_EQ(PixelAt(surface, 0, 0), 0u);
    EXPECT_EQ(PixelAt(surface, 1, 0), 0xFFFF8000u);
    surface.Unlock();
    // A surface load leaves the memory image without a size, so code that draws has to pick the
    // right one of the two.
    EXPECT_EQ(keyed.m_pSurfaces->image.m_Width, 0u);

    CModelTexture chain;
    ASSERT_TRUE(loader.Load(Material("s.tga"), chain));
    CDirectDrawSurface& mipped = chain.m_pSurfaces->surface;
    EXPECT_EQ(mipped.m_Format, kR5G6B5);
    // The chain runs 16 x 8, 8 x 4, 4 x 2, 2 x 1. It comes without the mip flag and goes below the
    // four-pixel limit that applies to memory images.
    ASSERT_EQ(mipped.m_MipLevels, 4u);
    ASSERT_TRUE(mipped.Lock(3));
    EXPECT_EQ(mipped.m_Width, 2u);
    // At level 3 the right pixel stands for the right half of the picture, away from the index 0
    // texel, so its colour is unmixed.
    EXPECT_EQ(PixelAt(mipped, 1, 0), CPixelFormat::ColorToPixel(kR5G6B5, 0xFF8000));
    mipped.Unlock();

    // A memory flag keeps the memory path on any display.
    CModelTextureLoader memory = loader;
    memory.m_Memory = 1;
    CModelTexture image;
    ASSERT_TRUE(memory.Load(Material("s.tga"), image));
    EXPECT_EQ(image.m_pSurfaces->image.m_Width, 16u);
}

TEST_F(TextureSurfaces, TheManagerTakesTheAlphaFormatForPicturesWithAlpha) {
    Put("pics\\a.tga", BuildTga(Colours(2, 32, true)));
    CTextureManager manager = Manager(kR5G6B5);
    // The helper gives the alpha and second formats the same value. A different one is set here so
    // that the check shows which of them was used.
    manager.m_AlphaFormat = CPixelFormat::FromCode(CPixelFormat::CodeA4R4G4B4);
    CModelTexture texture;
    ASSERT_TRUE(manager.LoadTexture("a.tga", texture));
    EXPECT_EQ(texture.m_pSurfaces->surface.m_Format, manager.m_AlphaFormat);
    // The same colours without an alpha channel must take the ordinary texture format.
    Put("pics\\b.tga", BuildTga(Colours(2, 24, true)));
    CModelTexture plain;
    ASSERT_TRUE(manager.LoadTexture("b.tga", plain));
    EXPECT_EQ(plain.m_pSurfaces->surface.m_Format, kR5G6B5);
}

using Pictures = ModelDataRoots;

TEST_F(Pictures, APackedPictureComesFirstAndIsCheckedAgainstTheCallersImage) {
    std::vector<uint16_t> pixels(4 * 3);
    // Each value carries its own position: pixel (3, 2) of the 4-wide picture is number 2 * 4 + 3
    // = 11, or 0x100B.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(0x1000 + i);
    Put("saves\\shot.tgp", BuildTgp(4, 3, pixels));
    // The same base name with the other extension, 3 pixels wide. A width of 4 below proves that
    // the packed file was chosen.
    Put("saves\\shot.tga", BuildTga(Colours(2, 24, true)));

    CMemoryImage created;
    ASSERT_TRUE(LoadPicture("saves\\shot", created, kPictureCreate, false));
    EXPECT_EQ(created.m_Width, 4u);
    EXPECT_EQ(created.m_Format, kR5G6B5);
    EXPECT_EQ(PixelAt(created, 3, 2), 0x100Bu);

    // The caller's image is smaller: the common part is filled, nothing past it.
    CMemoryImage small;
    // Without the create flag the caller's size stays. Pixel (1, 1) must be 0x1005, number 1 * 4 +
    // 1: rows are stepped by the file's width, since stepping by the image's 2 would give 0x1003.
    ASSERT_TRUE(small.Create(2, 2, kR5G6B5, 0, 1));
    ASSERT_TRUE(LoadPicture("saves\\shot", small, 0, false));
    EXPECT_EQ(PixelAt(small, 1, 1), 0x1005u);

    ScreenPixelFormat = kR5G5B5;
    CMemoryImage screen;
    ASSERT_TRUE(LoadPicture("saves\\shot", screen, kPictureCreate | kPictureScreenFormat, false));
    // The screen format is global, so it is cleared before other tests can pick it up.
    ScreenPixelFormat = CPixelFormat();
    EXPECT_EQ(screen.m_Format, kR5G5B5);

    EXPECT_FALSE(LoadPicture("saves\\none", created, kPictureCreate, false));
}

TEST_F(Pictures, ABadPackedPictureIsAWarningNotAPicture) {
    // Starts from a well-formed file and spoils just the width, so the failure comes from the size
    // check and not from a broken file as a whole.
    std::string file = BuildTgp(4, 3, std::vector<uint16_t>(12, 0x1234));
    file[0] = char(0xFF); // a width the packed data cannot fill
    file[1] = char(0x0F);
    Put("bad.tgp", file);
    CMemoryImage image;
    EXPECT_FALSE(LoadPicture("bad", image, kPictureCreate, false));
    // A damaged file warns once and names itself, and the load answers false instead of throwing.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("bad.tgp"), std::string::npos);
}

TEST_F(Pictures, TgaPicturesReadFromStreamsKeepTheirFormatOrTakeTheScreens) {
    Put("p.tga", BuildTga(Colours(10, 24, false)));
    CMemoryImage image;
    ASSERT_TRUE(LoadPicture("p", image, kPictureCreate, false));
    // Without the screen flag the 24-bit layout of the file is kept. Three bytes are copied per
    // pixel, so the comparison below needs no mask.
    EXPECT_EQ(image.m_Format.GetCode(), uint32_t(CPixelFormat::CodeR8G8B8));
    EXPECT_EQ(PixelAt(image, 2, 1), 0x010203u);

    std::istringstream stream(BuildTga(Mapped({0, 1, 0, 1, 1, 0, 1, 0}, {0x0000FF, 0xFF0000})));
    CMemoryImage paletted;
    ASSERT_TRUE(ReadTgaStream(stream, paletted, kPictureCreate));
    EXPECT_EQ(paletted.m_Format.GetCode(), uint32_t(CPixelFormat::CodePalette8));
    // The palette has the size of the file's map, 2 entries of 32 bits. The padding to 256 and the
    // shade rows belong to the texture manager's loads.
    EXPECT_EQ(paletted.GetPalette().m_Width, 2u);
    EXPECT_EQ(PixelAt(paletted.GetPalette(), 1, 0), 0xFF0000u);

    // The TGA header takes 18 bytes, so 20 bytes cut the file inside its first three-byte pixel.
    std::istringstream cut(BuildTga(Colours(2, 24, true)).substr(0, 20));
    CMemoryImage none;
    EXPECT_FALSE(ReadTgaStream(cut, none, kPictureCreate));
    // The single warning comes from the cut stream, which also shows that the two good reads above
    // gave none.
    EXPECT_EQ(Warnings().size(), 1u);
}

} // namespace
