#pragma once

// What the scene benchmarks share: a software display of their size and the generated room
// written into a folder of its own, a data root for as long as the object lives. Declared first
// in a benchmark's world, it goes last, after the panorama that reads from it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "foundation/virtual_file.h"
#include "platform/display.h"
#include "testing/demo_panorama.h"
#include "testing/renderer_fakes.h"

struct CBenchRoom {
    std::string root;

    // The room's panorama is "room" (loose faces) and "packed" (.zqv) under "warps\".
    CBenchRoom(int32_t width, int32_t height, std::span<const CPanoramaBlock> blocks = {}) {
        SoftwareWarpFlag = SoftwareDisplayFlag = true;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        DisplayWidth = uint32_t(width);
        DisplayHeight = uint32_t(height);
        char pattern[] = "/tmp/oathvale-bench-room-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/warps");
        for (const auto& [name, bytes] : BuildDemoPanorama("room", "packed", blocks))
            std::ofstream(root + "/warps/" + name, std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        GetDataRoots().Add((root + "\\").c_str());
    }
    CBenchRoom(const CBenchRoom&) = delete;
    CBenchRoom& operator=(const CBenchRoom&) = delete;
    ~CBenchRoom() {
        ClearDataRoots();
        std::filesystem::remove_all(root);
    }
};

// A lit material with a checkered 64 x 64 texture, and the module's lamps: a dim ambient one and
// a point lamp above the view.
struct CBenchLights {
    CRenderTexture texture;
    CRenderMaterial material;
    CLight ambient, lamp;

    explicit CBenchLights(CFakeRenderDecor& decor) {
        MakeTexture16(texture.m_Image, 64, 64, [](uint32_t x, uint32_t y) {
            return ((x / 8 + y / 8) & 1) ? 0xFFE0C040 : 0xFF2040A0;
        });
        material.texture = &texture;
        material.lighting.diffuse = {1, 1, 1, 1};
        material.lighting.ambient = {1, 1, 1, 1};
        ambient.m_Kind = CLight::kAmbient;
        ambient.m_ColourA = {0.3f, 0.3f, 0.3f, 1};
        lamp.m_Kind = CLight::kPoint;
        lamp.m_ColourB = {1, 1, 1, 1};
        lamp.m_Range = 1.0f;
        lamp.m_Frame.SetPosition(RootFrame(), {0, -2, 1});
        decor.m_pAmbient = &ambient;
        decor.m_Lamps = {&lamp};
    }
    CBenchLights(const CBenchLights&) = delete;
    CBenchLights& operator=(const CBenchLights&) = delete;
};
