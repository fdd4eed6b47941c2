/*
 * Loads panoramas through CWarp from both kinds of source, loose face pictures with depth files
 * and a single packed .zqv, and checks what arrives in the images of CStaging. Load writes into
 * those targets and takes the warp to kReady; a warp in kPacked still has its chunks and is
 * decoded without the file. Failures come in two kinds: a std::domain_error whose text gives the
 * path, and a plain false without a message. The error tests write valid files and then spoil one
 * thing at a time, putting new files over those of the case before.
 */
#include "panorama_fixture.h"

#include <functional>
#include <stdexcept>

#include "testing/tga_writer.h"

#include "foundation/errors.h"

namespace {

using WarpTest = PanoramaFiles;

// Gives the text of the domain_error thrown by Load. An empty string means only that nothing was
// thrown, since Load may still have returned false. Exceptions of other types pass through to the
// test.
std::string LoadError(CWarp& warp) {
    try {
        warp.Load();
    } catch (const std::domain_error& error) {
        return error.what();
    }
    return "";
}

TEST_F(WarpTest, LooseFacesInEveryRowOrderAndDepth) {
    struct Case {
        uint8_t bits;
        bool topFirst;
        uint32_t faceCode;
    };
    // 16-bit files go straight into an r5g5b5 face; 24-bit ones are converted.
    const Case cases[] = {{16, true, CPixelFormat::CodeR5G5B5},
                          {16, false, CPixelFormat::CodeR5G5B5},
                          {24, true, CPixelFormat::CodeR5G5B5},
                          {24, false, CPixelFormat::CodeR5G5B5},
                          {16, false, CPixelFormat::CodeR5G6B5}};
    for (const Case& c : cases) {
        PutLooseFaces("room", c.bits, c.topFirst);
        CStaging staging(c.faceCode);
        CWarp warp("room", staging.targets, 16);
        ASSERT_TRUE(warp.Load());
        EXPECT_EQ(warp.GetState(), CWarp::kReady);
        EXPECT_EQ(warp.m_ViewX, 0.0f);
        EXPECT_EQ(warp.m_ViewY, 2.0f);
        // The corners reveal a picture stored with its rows or columns reversed, and (17, 300)
        // reveals x and y exchanged.
        for (int f = 0; f < 6; ++f)
            for (auto [x, y] : {std::pair{0, 0}, {511, 0}, {17, 300}, {511, 511}}) {
                const uint32_t c555 = Colour(f, x, y);
                // In r5g6b5 red and green move up one bit, green gets a 0 as its new lowest bit
                // and blue stays in place: 0x7FFF becomes 0xFFDF.
                const uint32_t expected =
                    c.faceCode == CPixelFormat::CodeR5G5B5
                        ? c555
                        : ((c555 & 0x7C00) << 1) | ((c555 & 0x3E0) << 1) | (c555 & 31);
                EXPECT_EQ(staging.FacePixel(f, x, y), expected)
                    << int(c.bits) << c.topFirst << " face " << f << " " << x << "," << y;
            }
        // d32 1/(2+f) becomes z32 trunc(2^31 / (2+f)); the pyramid holds 32768 / (2+f).
        EXPECT_EQ(staging.Depth(3, 100, 100), int32_t(double(1.0f / 5.0f) * 2147483648.0));
        // For face 3 the divisor is 2 + 3: 32768 / 5 = 6553, or 0x1999, and its low byte 0x99 is
        // the first byte of level 7.
        EXPECT_EQ(staging.pyramids[3].m_LevelPixels[7][0], uint8_t((32768 / 5) & 0xFF));
    }
}

TEST_F(WarpTest, SecondLoadDoesNoWork) {
    PutLooseFaces("room");
    CStaging staging(CPixelFormat::CodeR5G5B5);
    CWarp warp("room", staging.targets, 15);
    ASSERT_TRUE(warp.Load());
    // With the six pictures gone, the second Load can only return true if a ready warp does not
    // open them again.
    for (int f = 0; f < 6; ++f) Remove(std::string("room") + kWarpFaceTags[f] + ".tga");
    EXPECT_TRUE(warp.Load());
}

TEST_F(WarpTest, PackedFileIsPreferredAndDecodedAgainFromMemory) {
    PutLooseFaces("room");
    Put("room.zqv", BuildZqvFile(PackedFrames()));
    CStaging staging(CPixelFormat::CodeR5G6B5);
    CWarp warp("room", staging.targets, 16);
    ASSERT_TRUE(warp.Load());
    EXPECT_EQ(warp.GetState(), CWarp::kReady);
    // The loose files of the same name exist too, so finding the packed colours and depths here
    // shows which source was used.
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(staging.FacePixel(f, 300, 20), PackedColour(f)) << f;
        EXPECT_EQ(staging.Depth(f, 77, 500), PackedDepth(f)) << f;
    }
    EXPECT_EQ(warp.m_ViewX, 7.0f);
    EXPECT_EQ(warp.m_ViewZ, 9.0f);

    // Back in state 2 the chunks decode again without the file.
    Remove("room.zqv");
    // This is the state in which the caching scene leaves a panorama it has moved away from. Face
    // 2 is then cleared, so its colour can only come back from the chunks held in memory.
    warp.SetState(CWarp::kPacked);
    staging.faces[2].Lock(0);
    std::memset(staging.faces[2].m_pPixels, 0, 512 * 512 * 2);
    staging.faces[2].Unlock();
    ASSERT_TRUE(warp.Load());
    EXPECT_EQ(staging.FacePixel(2, 0, 0), PackedColour(2));
}

TEST_F(WarpTest, FrameWithAnUnknownChunkBetweenTheKnownOnes) {
    auto frames = PackedFrames();
    // The unknown chunk goes between picture and depth, so the reader must step over it by its
    // size to find the depth. Its body has an odd length of seven bytes.
    for (auto& frame : frames) frame.insert(frame.begin() + 1, CZqvChunk{"XY", "abcdefg"});
    Put("room.zqv", BuildZqvFile(frames));
    CStaging staging(CPixelFormat::CodeR5G6B5);
    CWarp warp("room", staging.targets, 16);
    ASSERT_TRUE(warp.Load());
    for (int f = 0; f < 6; ++f) {
        EXPECT_NE(warp.PictureChunk(f), nullptr);
        ASSERT_NE(warp.DepthChunk(f), nullptr);
        EXPECT_TRUE(warp.DepthChunk(f)->IsZB3());
    }
}

TEST_F(WarpTest, OlderDepthChunks) {
    auto frames = PackedFrames();
    for (auto& frame : frames) {
        // A grid value holds an exponent in its upper five bits and a fraction in the lower
        // eleven. Here they are 2 and 1024: 2048 is added to the fraction, and 3072 * 4 >> 11
        // gives the 6 expected at the far corner below.
        std::vector<uint16_t> grid(65 * 65, uint16_t(2 << 11 | 0x400)); // (2048 + 1024) * 4 >> 11
        frame[1] = {"ZB", BuildZBChunkBody({1, 2, 3}, 512, 512, BuildZBData(grid, {}))};
    }
    Put("room.zqv", BuildZqvFile(frames));
    CStaging staging(CPixelFormat::CodeR5G6B5);
    CWarp warp("room", staging.targets, 16);
    ASSERT_TRUE(warp.Load());
    EXPECT_FALSE(warp.DepthChunk(0)->IsZB3());
    EXPECT_EQ(staging.Depth(4, 511, 511), 6);
    // The view point comes from the depth chunk, whose {1, 2, 3} put 2 in y.
    EXPECT_EQ(warp.m_ViewY, 2.0f);
}

TEST_F(WarpTest, DamagedPackedFilesGiveClearErrors) {
    struct Case {
        const char* what;
        std::function<void(std::array<std::vector<CZqvChunk>, 6>&)> damage;
        const char* message;
    };
    // A chunk's recorded size includes its 8-byte header, so an adjustment of minus the body less
    // 4 records a size of 4, too small for the header, and one less 8 records 0. A size of 0 must
    // be refused, as stepping by it would never leave the chunk.
    const Case cases[] = {
        {"chunk smaller than its header",
         [](auto& f) { f[2][0].sizeAdjust = -int32_t(f[2][0].body.size()) - 4; }, "face \"ft\""},
        {"chunk past the frame", [](auto& f) { f[0][1].sizeAdjust = 64; }, "face \"bk\""},
        {"zero-sized chunk",
         [](auto& f) { f[1][0].sizeAdjust = -int32_t(f[1][0].body.size()) - 8; },
         "chunk smaller than its header"},
        {"missing depth", [](auto& f) { f[5].pop_back(); }, "face \"up\" has no \"ZB\" chunk"},
        {"missing picture", [](auto& f) { f[3].erase(f[3].begin()); },
         "face \"lf\" has no \"IX\" chunk"},
        {"foreign picture", [](auto& f) { f[4][0].body = std::string(100, 'q'); },
         "face \"rt\" is not in a supported encoding"},
        {"bad depth range", [](auto& f) { f[2][1].body.replace(44, 4, std::string(4, '\0')); },
         "depth of face \"ft\" is damaged"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh set of frames, so the damage of one does not carry over into
        // the next.
        auto frames = PackedFrames();
        c.damage(frames);
        Put("room.zqv", BuildZqvFile(frames));
        CStaging staging(CPixelFormat::CodeR5G6B5);
        CWarp warp("room", staging.targets, 16);
        const std::string error = LoadError(warp);
        EXPECT_NE(error.find("warps\\room.zqv"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(warp.GetState(), CWarp::kReady) << c.what;
    }

    // A file cut inside a frame.
    const std::string whole = BuildZqvFile(PackedFrames());
    Put("room.zqv", whole.substr(0, whole.size() / 2));
    CStaging staging(CPixelFormat::CodeR5G6B5);
    CWarp warp("room", staging.targets, 16);
    EXPECT_NE(LoadError(warp).find("runs past the file's end"), std::string::npos);
}

TEST_F(WarpTest, LooseFileErrors) {
    CStaging staging(CPixelFormat::CodeR5G5B5);
    {
        CWarp warp("none", staging.targets, 15);
        // The face tagged ft is the first picture looked for, so its path is the one in the
        // message.
        EXPECT_EQ(LoadError(warp), "CWarp::LoadTexture (warps\\noneft.tga):\nFile not found...");
    }
    PutLooseFaces("room");
    // Face 3 of the wrong size: every face is checked, not face 0 alone.
    Put("roomdn.tga", BuildFacePicture(256, 512, 16, true, std::vector<uint32_t>(256 * 512)));
    {
        CWarp warp("room", staging.targets, 15);
        EXPECT_EQ(LoadError(warp),
                  "CWarp::LoadTexture (warps\\roomdn.tga):\nles tga ne sont pas dans la bonne "
                  "taille...");
    }
    // Short pixel rows: false, no message.
    const std::string good = BuildFacePicture(512, 512, 16, true, std::vector<uint32_t>(512 * 512));
    Put("roomdn.tga", good.substr(0, good.size() - 100));
    {
        CWarp warp("room", staging.targets, 15);
        EXPECT_FALSE(warp.Load());
        EXPECT_EQ(warp.GetState(), CWarp::kEmpty);
    }
    // The good picture goes back first, so that the depth file with only 256 rows is the one thing
    // left to fail.
    Put("roomdn.tga", good);
    Put("roomrt.zbf", BuildDepthFile({0, 0, 0}, 512, 256, {}));
    {
        CWarp warp("room", staging.targets, 15);
        EXPECT_NE(LoadError(warp).find("CWarp::LoadZBuff (warps\\roomrt.zbf)"), std::string::npos);
    }
}

// Every picture the header maps to a format is read as raw rows; an 8-bit one converts into
// nothing without a palette, so the face keeps what it held. A picture with an ID field or a
// colour map, whose rows would be read shifted, fails as a short read does.
TEST_F(WarpTest, FacePicturesOfEveryHeaderKind) {
    struct Case {
        const char* what;
        uint8_t imageType, pixelDepth;
        const char* id;
        uint8_t colorMapEntrySize;
        bool loads;
    };
    const Case cases[] = {{"greyscale", 3, 8, "", 0, true},
                          {"8-bit without a colour map", 1, 8, "", 0, true},
                          {"ID field", 2, 16, "id", 0, false},
                          {"8-bit with a colour map", 1, 8, "", 16, false},
                          {"16-bit with a colour map", 1, 16, "", 24, false}};
    PutLooseFaces("room");
    for (const Case& c : cases) {
        CTgaWriterPicture picture;
        picture.imageType = c.imageType;
        picture.pixelDepth = c.pixelDepth;
        picture.width = picture.height = 512;
        picture.pixels.assign(512 * 512, 0x55);
        picture.id = c.id;
        picture.colorMapEntrySize = c.colorMapEntrySize;
        if (c.colorMapEntrySize != 0) picture.colorMap.assign(4, 0x1234);
        Put("roomdn.tga", BuildTga(picture));
        CStaging staging(CPixelFormat::CodeR5G5B5);
        // Face 3, the dn picture, is filled beforehand with the bytes 21 43, which read as 0x4321
        // on a little-endian machine. Finding that value afterwards shows that nothing was written
        // into the face, whether Load succeeded or not.
        ASSERT_TRUE(staging.faces[3].Lock(0));
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                std::memcpy(staging.faces[3].PixelAddress(x, y), "\x21\x43", 2);
        staging.faces[3].Unlock();
        CWarp warp("room", staging.targets, 15);
        // Starts as the opposite of the expected result, so that a Load which throws and assigns
        // nothing also fails the comparison.
        bool loaded = !c.loads;
        EXPECT_NO_THROW(loaded = warp.Load()) << c.what;
        EXPECT_EQ(loaded, c.loads) << c.what;
        EXPECT_EQ(warp.GetState(), c.loads ? CWarp::kReady : CWarp::kEmpty) << c.what;
        EXPECT_EQ(staging.FacePixel(3, 100, 200), 0x4321u) << c.what;
        // Face 2 holds its own picture even when face 3 fails: a failed Load does not restore the
        // targets it has already written, so a caller cannot count on their old contents.
        EXPECT_EQ(staging.FacePixel(2, 100, 200), Colour(2, 100, 200)) << c.what;
    }
}

TEST_F(WarpTest, ShortDepthReadZeroFillsAndGoesOn) {
    // The hook lambdas capture nothing and can reach only static objects. Those keep their
    // contents if the test runs again in the same process, hence the clearing.
    static std::vector<std::string> boxes, lines;
    boxes.clear();
    lines.clear();
    SetWarningBoxHook([](const char* text) { boxes.emplace_back(text); });
    SetDebugSink([](const char* text) { lines.emplace_back(text); });
    PutLooseFaces("room");
    const std::string depth =
        BuildDepthFile({0, 0, 0}, 512, 512, std::vector<float>(512 * 512, 0.5f));
    // After 36 bytes of header the file keeps ten whole rows of 512 four-byte floats. Row 9 is
    // thus the last with data, 0.5 x 2^31 = 2^30, and row 10 the first that must be filled with
    // zeros.
    Put("roomlf.zbf", depth.substr(0, 36 + 512 * 4 * 10));
    CStaging staging(CPixelFormat::CodeR5G5B5);
    CWarp warp("room", staging.targets, 15);
    const bool loaded = warp.Load();
    // The hooks are taken down before the first ASSERT, which would leave the test on failure with
    // them still set.
    SetWarningBoxHook(nullptr);
    SetDebugSink(nullptr);
    ASSERT_TRUE(loaded);
    // A short depth file is reported by one line to the debug sink that names the file, and not by
    // a warning box.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("roomlf.zbf"), std::string::npos);
    EXPECT_EQ(staging.Depth(4, 5, 9), int32_t(1u << 30));
    EXPECT_EQ(staging.Depth(4, 5, 10), 0);
}

} // namespace
