/*
 * Exercises reading and writing of TGA pictures in memory streams, plus one check against files
 * made by an outside tool. Most read tests describe a picture, serialise it with the test writer,
 * load it back and compare pixels, so writer and reader must agree; hand-made headers cover byte
 * layout and refusals. Loading is also split into its header and pixel steps where a test needs to
 * supply its own image between them. Failures are judged by their exact message as well as by the
 * return value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx2d/image_convert.h"
#include "gfx2d/tga.h"
#include "test_images.h"
#include "testing/tga_writer.h"

namespace {

// A 2 x 3 picture whose equal neighbours make run-length packets cross row ends.
std::vector<uint32_t> SamplePixels(uint32_t mask) {
    // Indices 1 to 3 are equal: the end of row 0 and both pixels of row 1. The mask cuts the
    // values to the stored pixel size, so 0xFFFF turns 0x11223344 into 0x3344.
    const uint32_t values[6] = {0x11223344, 0x55667788, 0x55667788,
                                0x55667788, 0x0A0B0C0D, 0x01020304};
    std::vector<uint32_t> pixels;
    for (uint32_t v : values) pixels.push_back(v & mask);
    return pixels;
}

TEST(TgaTest, ReadsEveryTypeDepthAndRowOrder) {
    struct Case {
        uint8_t type, depth, entrySize;
        uint32_t imageCode, paletteCode;
    };
    // Types 2 and 10 hold colours, types 1 and 9 hold indices into a colour map; 9 and 10 are the
    // run-length forms. An entry size of 0 marks a case without a colour map, for which no palette
    // is checked.
    const Case cases[] = {
        {2, 15, 0, 136, 0},    {2, 16, 0, 136, 0},    {2, 24, 0, 148, 0},   {2, 32, 0, 154, 0},
        {10, 15, 0, 136, 0},   {10, 16, 0, 136, 0},   {10, 24, 0, 148, 0},  {10, 32, 0, 154, 0},
        {1, 8, 15, 132, 136},  {1, 8, 16, 132, 136},  {1, 8, 24, 132, 148}, {1, 8, 32, 132, 154},
        {9, 8, 15, 132, 136},  {9, 8, 16, 132, 136},  {9, 8, 24, 132, 148}, {9, 8, 32, 132, 154},
        {1, 16, 24, 133, 148}, {9, 16, 32, 133, 154}, {1, 8, 8, 132, 134},
    };
    for (const Case& c : cases)
        for (bool topFirst : {true, false}) {
            // Rounds up to whole bytes, so a depth of 15 takes two bytes just as 16 does.
            const uint32_t pixelBytes = (c.depth + 7u) / 8u;
            CTgaWriterPicture picture;
            picture.imageType = c.type;
            picture.pixelDepth = c.depth;
            picture.topFirst = topFirst;
            picture.width = 2;
            picture.height = 3;
            // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined.
            // Three bytes give (1 << 24) - 1 = 0xFFFFFF.
            picture.pixels = SamplePixels(pixelBytes == 4 ? ~0u : (1u << (8 * pixelBytes)) - 1);
            if (c.entrySize) {
                picture.colorMapEntrySize = c.entrySize;
                // Replaces the colours with indices that stay below the four map entries. The run
                // of 3s again crosses a row end.
                picture.pixels = {0, 3, 3, 3, 1, 2};
                // The 64-bit constant lets a 32-bit entry shift by 32 and still give 0xFFFFFFFF;
                // an entry of 15 bits gives 0xFFFF.
                const uint32_t entryMask = (1ull << (8 * ((c.entrySize + 7) / 8))) - 1;
                for (uint32_t v : {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u})
                    picture.colorMap.push_back(v & entryMask);
            }
            std::istringstream stream(BuildTga(picture));
            CMemoryImage image, palette;
            std::string error;
            ASSERT_TRUE(TgaLoad(stream, "sample.tga", image, &palette, &error)) << error;
            const std::string label = std::to_string(c.type) + "/" + std::to_string(c.depth) + "/" +
                                      std::to_string(c.entrySize) + (topFirst ? " top" : " bottom");
            EXPECT_EQ(image.m_Format.GetCode(), c.imageCode) << label;
            // The same pixels are expected for both values of topFirst, so the stored row order
            // must not show in the loaded image.
            EXPECT_EQ(Pixels(image), picture.pixels) << label;
            if (c.entrySize) {
                EXPECT_EQ(palette.m_Format.GetCode(), c.paletteCode) << label;
                EXPECT_EQ(Pixels(palette), picture.colorMap) << label;
            }
        }
}

TEST(TgaTest, BottomFirstRowsAndTheIdField) {
    // Stored rows: blue first, red last; descriptor 0.
    const std::string header("\x05\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x02\x00"
                             "\x18\x00",
                             18);
    // The five letters fill the identification field and must be skipped; read as pixels they
    // would shift all the colours. Each pixel is stored blue, green, red, so FF 00 00 is blue.
    const std::string file = header + "ident" + std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    std::istringstream stream(file);
    CMemoryImage image;
    ASSERT_TRUE(TgaLoad(stream, "red.tga", image));
    // Descriptor 0 puts the bottom row first in the file, so the red pixel stored last lands at y
    // = 0.
    EXPECT_EQ(GetPixel(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(GetPixel(image, 0, 1), 0x0000FFu);
}

TEST(TgaTest, RunLengthAcrossRowEndsMatchesTheRawFile) {
    CTgaWriterPicture picture;
    picture.pixelDepth = 16;
    picture.width = 3;
    picture.height = 4;
    // With three pixels to a row, the five 1s run from row 0 into row 1 and the six 3s fill rows 2
    // and 3.
    picture.pixels = {1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3};
    std::istringstream raw(BuildTga(picture));
    picture.imageType = 10;
    const std::string packed = BuildTga(picture);
    // Uncompressed, the file would take 18 header bytes and 24 pixel bytes. A smaller size shows
    // that runs were really packed, so the comparison below does exercise them.
    EXPECT_LT(packed.size(), 18u + 12 * 2);
    std::istringstream rle(packed);
    CMemoryImage a, b;
    ASSERT_TRUE(TgaLoad(raw, "raw.tga", a));
    ASSERT_TRUE(TgaLoad(rle, "rle.tga", b));
    EXPECT_EQ(Pixels(a), Pixels(b));
    EXPECT_EQ(Pixels(b), picture.pixels);
}

TEST(TgaTest, ShortPixelDataIsReportedAndZeroed) {
    for (uint8_t type : {2, 10}) {
        CTgaWriterPicture picture;
        picture.imageType = type;
        picture.pixelDepth = 32;
        picture.width = 2;
        picture.height = 3;
        picture.pixels = {1, 2, 3, 4, 5, 6};
        std::string file = BuildTga(picture);
        // Removes one and a half 32-bit pixels from the end, so the fifth pixel is cut in the
        // middle and the sixth is gone.
        file.resize(file.size() - 6);
        std::istringstream stream(file);
        CTgaHeader header;
        ASSERT_TRUE(TgaReadHeader(stream, header));
        CMemoryImage image;
        ASSERT_TRUE(image.Create(2, 3, TgaImageFormat(header), 0, 1));
        // Fills the image with a recognisable pattern between the two reading steps, so that
        // pixels the reader leaves untouched can be told from pixels it zeroes.
        FillAll(image, 0xABABABAB);
        std::string error;
        EXPECT_FALSE(TgaReadPixels(stream, header, image, &error)) << int(type);
        EXPECT_EQ(error, "the pixel data ends early");
        const std::vector<uint32_t> pixels = Pixels(image);
        // Pixels that arrived before the cut are kept even though the call fails.
        EXPECT_EQ(pixels[0], 1u);
        EXPECT_EQ(pixels[5], 0u) << int(type);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xABABABABu), 0) << int(type);
    }
}

TEST(TgaTest, BadFilesGiveAnErrorNamingTheFile) {
    // Builds an 18-byte header that is zero apart from type, depth and size. Width and height are
    // stored low byte first: 9000 is 0x2328, written as 28 23.
    auto header = [](uint8_t type, uint8_t depth, uint16_t width, uint16_t height) {
        std::string bytes(18, '\0');
        bytes[2] = char(type);
        bytes[12] = char(width), bytes[13] = char(width >> 8);
        bytes[14] = char(height), bytes[15] = char(height >> 8);
        bytes[16] = char(depth);
        return bytes;
    };
    struct Case {
        std::string file, message;
    };
    // The 9000-pixel case has no pixel data at all, yet must report its size, so that limit is
    // checked before the length. An 8000 x 8000 picture at 32 bits needs 256,000,000 bytes
    // uncompressed, and even full runs of 128 pixels need 2,500,000, so four bytes cannot hold
    // either form. The last case needs 8 bytes and has 6.
    const Case cases[] = {
        {"\x00\x00\x02", "the header is cut short"},
        {header(3, 8, 2, 2) + "abcd", "image type 3 is not read"},
        {header(2, 12, 2, 2) + "abcdef", "pixel depth 12 is not read"},
        {header(2, 32, 9000, 2), "the picture is larger than 8192 pixels on a side"},
        {header(2, 32, 8000, 8000) + "abcd", "the file is shorter than its header says"},
        {header(10, 32, 8000, 8000) + "abcd", "the file is shorter than its header says"},
        {header(2, 16, 2, 2) + "abcdef", "the file is shorter than its header says"},
    };
    for (const Case& c : cases) {
        std::istringstream stream(c.file);
        CMemoryImage image;
        std::string error;
        EXPECT_FALSE(TgaLoad(stream, "bad.tga", image, nullptr, &error));
        // TgaLoad puts the picture's name in front of the reason, whereas TgaReadPixels reports
        // the bare reason.
        EXPECT_EQ(error, "TGA picture \"bad.tga\": " + c.message);
    }
    // A non-seekable stream cannot be measured first: the short read is still caught.
    CTgaWriterPicture picture;
    picture.pixelDepth = 24;
    picture.width = 2;
    picture.height = 2;
    picture.pixels = {1, 2, 3, 4};
    std::string file = BuildTga(picture);
    // The picture needs 12 pixel bytes and now has 11.
    file.resize(file.size() - 1);
    std::stringbuf buffer(file, std::ios::in);
    // Passes characters on one at a time and leaves the seek functions at the std::streambuf
    // defaults, which fail. Having no buffer of its own, it needs both overrides: underflow looks
    // at the next character, uflow also consumes it. The inner buffer is borrowed and must outlive
    // this object.
    struct CForwardOnly : std::streambuf {
        explicit CForwardOnly(std::streambuf* inner) : m_Inner(inner) {}
        int_type underflow() override { return m_Inner->sgetc(); }
        int_type uflow() override { return m_Inner->sbumpc(); }
        std::streambuf* m_Inner;
    } forward(&buffer);
    std::istream stream(&forward);
    CMemoryImage image;
    std::string error;
    EXPECT_FALSE(TgaLoad(stream, "pipe.tga", image, nullptr, &error));
    EXPECT_EQ(error, "TGA picture \"pipe.tga\": the pixel data ends early");
    // An image of the wrong depth is refused rather than overrun.
    std::istringstream again(BuildTga(picture));
    CTgaHeader tga;
    ASSERT_TRUE(TgaReadHeader(again, tga));
    CMemoryImage narrow;
    // Four 16-bit pixels take 8 bytes, while the 24-bit file carries 12.
    ASSERT_TRUE(narrow.Create(2, 2, Format(138), 0, 1));
    EXPECT_FALSE(TgaReadPixels(again, tga, narrow, &error));
}

TEST(TgaTest, WriteConvertsToSixteenOrThirtyTwoBits) {
    CMemoryImage image;
    ASSERT_TRUE(image.Create(2, 2, Format(138), 0, 1));
    FillAll(image, 0xFFFF);
    std::ostringstream out;
    ASSERT_TRUE(TgaWrite(out, image));
    const std::string file = out.str();
    // An 18-byte header and four pixels of two bytes.
    ASSERT_EQ(file.size(), 18u + 8);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[12], 2);
    EXPECT_EQ(file[14], 2);
    EXPECT_EQ(file[16], 16);
    // Bit 0x20 of the descriptor marks the top row as stored first.
    EXPECT_EQ(uint8_t(file[17]), 0x20);
    // White fills all 16 bits in the source but only 15 in the file, so 0xFFFF becomes 0x7FFF, low
    // byte first.
    EXPECT_EQ(uint8_t(file[18]), 0xFF);
    EXPECT_EQ(uint8_t(file[19]), 0x7F);

    CMemoryImage colour;
    ASSERT_TRUE(colour.Create(3, 2, Format(150), 0, 1));
    FillAll(colour, 0x123456);
    // One odd pixel in the last corner would expose swapped rows or columns, which a uniform fill
    // would hide.
    SetPixel(colour, 2, 1, 0xABCDEF);
    std::ostringstream out32;
    ASSERT_TRUE(TgaWrite(out32, colour));
    EXPECT_EQ(out32.str()[16], 32);
    std::istringstream back(out32.str());
    CMemoryImage read;
    ASSERT_TRUE(TgaLoad(back, "thumb.tga", read));
    // The source value has no alpha, and the file is expected to come back fully opaque.
    EXPECT_EQ(GetPixel(read, 0, 0), 0xFF123456u);
    EXPECT_EQ(GetPixel(read, 2, 1), 0xFFABCDEFu);

    // A picture that does not convert is written black, not as stale memory.
    CMemoryImage paletted;
    ASSERT_TRUE(paletted.Create(2, 2, Format(132), 0, 1));
    FillAll(paletted, 7);
    std::ostringstream outPaletted;
    ASSERT_TRUE(TgaWrite(outPaletted, paletted));
    // The write still succeeds and has its full length: 8 zero bytes for four 16-bit pixels follow
    // the header.
    EXPECT_EQ(outPaletted.str().substr(18), std::string(8, '\0'));
}

// Pictures made by a common image tool read to the right colours.
TEST(TgaTest, ReadsPicturesMadeByImageMagick) {
    const char* tool = "/usr/bin/convert";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "ImageMagick is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("gfx2d-tga-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / "in.ppm";
    {
        // The enclosing block closes the stream, so the whole picture is on disk before the tool
        // opens it.
        std::ofstream ppm(source);
        ppm << "P3\n2 3\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n0 0 0  255 0 0\n";
    }
    const uint32_t top[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                             0xFFFFFFFF, 0xFF000000, 0xFFFF0000};
    // The same rows of two pixels in reverse order; the colours within a row keep their places.
    const uint32_t bottom[6] = {0xFF000000, 0xFFFF0000, 0xFF0000FF,
                                0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
    // The tool stores rows as they are and marks their order in the descriptor; a source without
    // an orientation is marked bottom row first, so it reads upside down.
    struct Case {
        const char* options;
        uint8_t type;
        bool upsideDown;
    };
    const Case cases[] = {
        {"", 2, true},
        {"-compress RLE", 10, true},
        {"-type Palette", 1, true},
        {"-type Palette -compress RLE", 9, true},
        {"-alpha on", 2, true},
        {"-orient TopLeft", 2, false},
        {"-orient TopLeft -compress RLE", 10, false},
        {"-orient TopLeft -type Palette -compress RLE", 9, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::filesystem::path target = folder / ("out" + std::to_string(index++) + ".tga");
        // The paths are quoted for the shell, but the options are not, so that they split into
        // separate arguments.
        const std::string command = std::string(tool) + " '" + source.string() + "' " + c.options +
                                    " '" + target.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(target, std::ios::binary);
        CMemoryImage image, palette;
        std::string error;
        ASSERT_TRUE(TgaLoad(file, target.filename().c_str(), image, &palette, &error))
            << c.options << ": " << error;
        CMemoryImage colours;
        ASSERT_TRUE(colours.Create(2, 3, Format(154), 0, 1));
        // The starting value matches none of the expected colours, so a pixel missed by the copy
        // shows up.
        FillAll(colours, 0x12345678);
        const uint32_t* picture = c.upsideDown ? bottom : top;
        std::vector<uint32_t> expected(picture, picture + 6);
        // Indexed pixels need the loaded palette to become colours; the others convert directly.
        if (image.m_Format.HasFlag(CPixelFormat::Paletted)) {
            CopyImagePal(colours, image, palette);
            // The copy turns index 0, wherever the tool put it, into 0.
            for (uint32_t i = 0; i < 6; ++i)
                if (GetPixel(image, i % 2, i / 2) == 0) expected[i] = 0;
        } else {
            CopyImage(colours, image);
        }
        EXPECT_EQ(Pixels(colours), expected) << c.options;
        // Loading may have left the stream in a failed state, in which seeking would not work.
        // Byte 2 holds the image type, which confirms that the tool really wrote the variant this
        // case is meant to cover.
        file.clear();
        file.seekg(2);
        EXPECT_EQ(file.get(), c.type) << c.options;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
