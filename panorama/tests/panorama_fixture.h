/*
 * Gives panorama tests their surroundings: display globals that are restored afterwards, a
 * temporary data root, pictures to load faces into, and panoramas written as loose files or as
 * packed frames. Put writes below m_Root, so a derived fixture must run PanoramaFiles::SetUp
 * before it adds files. Colours and depths come from small static functions of the face number,
 * which the writers use and a test can call again to get the value it should read back.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "media/zqv_decoder.h"
#include "panorama/warp.h"
#include "panorama/warp_depth.h"
#include "platform/display.h"
#include "testing/panorama_writer.h"

// The display state a panorama scene reads, set for a test and put back when it goes.
class CTestDisplay {
public:
    // The initialisers read the globals before the body overwrites them. Objects that overlap in
    // time must be destroyed in reverse order, or the wrong state is left behind.
    CTestDisplay(bool softwareWarp, bool softwareDisplay, uint32_t width, uint32_t height)
        : m_Warp(SoftwareWarpFlag), m_Display(SoftwareDisplayFlag), m_Format(ScreenPixelFormat),
          m_Width(DisplayWidth), m_Height(DisplayHeight) {
        SoftwareWarpFlag = softwareWarp;
        SoftwareDisplayFlag = softwareDisplay;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        DisplayWidth = width;
        DisplayHeight = height;
    }
    ~CTestDisplay() {
        SoftwareWarpFlag = m_Warp;
        SoftwareDisplayFlag = m_Display;
        ScreenPixelFormat = m_Format;
        DisplayWidth = m_Width;
        DisplayHeight = m_Height;
    }
    // A copy would restore the saved state a second time, perhaps over values set since.
    CTestDisplay(const CTestDisplay&) = delete;
    CTestDisplay& operator=(const CTestDisplay&) = delete;

private:
    bool m_Warp, m_Display;
    CPixelFormat m_Format;
    uint32_t m_Width, m_Height;
};

// A data root in a fresh folder with a "warps" folder, and the staging pictures of a scene.
class PanoramaFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-panorama-XXXXXX";
        // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
        // array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/warps");
        // The root ends in a backslash, the separator that targets.directory uses as well, while
        // Put and Remove reach the same folder through the plain path.
        GetDataRoots().Add((m_Root + "\\").c_str());
    }
    void TearDown() override {
        // Cleared before the folder goes, so no root is left naming a deleted folder for the next
        // test.
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }

    void Put(const std::string& name, const std::string& bytes) {
        // A second Put under the same name replaces the file. The stream closes on return, so the
        // bytes are on disk before a test loads them.
        std::ofstream out(m_Root + "/warps/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Remove(const std::string& name) { std::filesystem::remove(m_Root + "/warps/" + name); }

    // Staging pictures in the given face format and "z32", with their pyramids.
    struct CStaging {
        CMemoryImage faces[6], depths[6];
        CImage* faceList[6];
        CImage* depthList[6];
        CWarpDepth pyramids[6];
        // Refers to the arrays above, so the CStaging object must stay in place and outlive
        // whatever uses targets.
        CWarpTargets targets;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor. A failed Create is reported and the loop goes on.
        explicit CStaging(uint32_t faceCode) {
            for (int i = 0; i < 6; ++i) {
                EXPECT_TRUE(faces[i].Create(512, 512, CPixelFormat::FromCode(faceCode), 0, 1));
                EXPECT_TRUE(depths[i].Create(512, 512,
                                             CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1));
                faceList[i] = &faces[i];
                depthList[i] = &depths[i];
                EXPECT_TRUE(pyramids[i].Setup(128));
                // 128 depth pixels across 512 face pixels: each stands for a 4 x 4 block.
                pyramids[i].SetScale(512, 512);
            }
            targets.faceImages = faceList;
            targets.depthImages = depthList;
            targets.faceDepths = pyramids;
            targets.faceFormat = CPixelFormat::FromCode(faceCode);
            targets.depthFormat = CPixelFormat::FromCode(CPixelFormat::CodeZ32);
            targets.directory = "warps\\";
        }
        uint32_t FacePixel(int face, int x, int y) {
            // Zeroed first because a 16-bit format fills only two of the four bytes; on a
            // little-endian machine v is then the pixel's value.
            uint32_t v = 0;
            EXPECT_TRUE(faces[face].Lock(0));
            std::memcpy(&v, faces[face].PixelAddress(x, y), faces[face].BytesPerPixel());
            faces[face].Unlock();
            return v;
        }
        int32_t Depth(int face, int x, int y) {
            int32_t v = 0;
            EXPECT_TRUE(depths[face].Lock(0));
            std::memcpy(&v, depths[face].PixelAddress(x, y), 4);
            depths[face].Unlock();
            return v;
        }
    };

    // Loose files of a panorama: face f's pixel (x, y) is Colour(f, x, y) (x1r5g5b5), its depth
    // is 1 / (2 + f).
    static uint32_t Colour(int face, int x, int y) {
        // For example face 2, pixel (5, 1): 0x2222 + 15 + 0x40 = 0x2271. At the same pixel two
        // faces always differ, and so do a picture and its mirror image either way, so a swapped
        // or flipped face shows.
        return uint32_t((face * 0x1111 + x * 3 + y * 0x40) & 0x7FFF);
    }
    void PutLooseFaces(const std::string& name, uint8_t bits = 16, bool topFirst = true) {
        for (int f = 0; f < 6; ++f) {
            std::vector<uint32_t> pixels(512 * 512);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    const uint32_t c = Colour(f, x, y);
                    // For 24 bits each five-bit channel goes to the top of its byte, red 31
                    // becoming 0xF80000. The low three bits stay 0, so cutting back to five bits
                    // returns the same colour.
                    pixels[size_t(y) * 512 + size_t(x)] =
                        bits == 16 ? c
                                   : ((c >> 10) & 31) << 19 | ((c >> 5) & 31) << 11 | (c & 31) << 3;
                }
            Put(name + kWarpFaceTags[f] + ".tga",
                BuildFacePicture(512, 512, bits, topFirst, pixels));
            // The first of the three floats is the face number, which tells the six files apart.
            Put(name + kWarpFaceTags[f] + ".zbf",
                BuildDepthFile({1.0f * f, 2.0f, 3.0f}, 512, 512,
                               std::vector<float>(512 * 512, 1.0f / float(2 + f))));
        }
    }

    // A packed panorama: face f's colour is the r5g6b5 value 0x0841 * (f + 1) everywhere, its
    // depth a flat "ZB3" at depth 2^31 / (4 + f) - 512.
    static uint16_t PackedColour(int face) { return uint16_t(0x0841 * (face + 1)); }
    // A value v that the format holds exactly (a multiple of 64), between A = 1 and B = 64.
    static int32_t PackedDepth(int face) {
        // Face 0: v = 640000, v x 63 / 64 = 630000, and 512 x (65535 + 630000) = 356113920. Face 5
        // gives 1968913920, which still fits in int32_t; one more step of v would not.
        const double v = 64.0 * 10000.0 * (face + 1);
        return int32_t(std::nearbyint(512.0 * (4194304.0 / 64.0 - 1.0 - v * (1.0 / 64.0 - 1.0))));
    }
    static std::array<std::vector<CZqvChunk>, 6> PackedFrames() {
        std::array<std::vector<CZqvChunk>, 6> frames;
        for (int k = 0; k < 6; ++k) {
            // Frames are stored in packed order, not face order: frames[k] holds face
            // kWarpPackedOrder[k]. As each face has its own colour and depth, a reader that takes
            // k for the face gets wrong values.
            const int face = kWarpPackedOrder[k];
            const std::vector<uint16_t> pixels(512 * 512, PackedColour(face));
            const std::vector<uint8_t> ix = ZqvKeyPicture::Encode(512, 512, pixels);
            // 1 and 64 must match the A and B worked into PackedDepth, or its values are no longer
            // exact in this format.
            const CZB3Data zb3 =
                EncodeZB3(512, 512, 1.0f, 64.0f, std::vector<int32_t>(512 * 512, PackedDepth(face)),
                          {7.0f, 8.0f, 9.0f});
            // Each frame carries its colour chunk first and its depth chunk second.
            frames[size_t(k)].push_back({"IX", std::string(ix.begin(), ix.end())});
            frames[size_t(k)].push_back({"ZB", BuildZB3ChunkBody(zb3)});
        }
        return frames;
    }

    // Has no trailing separator, so Put and Remove add their own; empty until SetUp has made the
    // folder.
    std::string m_Root;
};
