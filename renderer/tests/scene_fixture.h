#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/transform.h"
#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "panorama/warp_scene.h"
#include "platform/display.h"
#include "renderer/scene_renderer.h"
#include "testing/demo_panorama.h"
#include "testing/pinned_cpu_word.h"
#include "testing/renderer_fakes.h"
#include "testing/tga_writer.h"

// A software display of 320 x 240 in "r5g6b5" with the generated panorama (a room around the
// view point: walls at x = +-6, y = +-3, z = +-8) and a camera looking along +z.
class CSceneFixture : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 320, kHeight = 240;

    void SetUp() override {
        m_Saved = {SoftwareWarpFlag, SoftwareDisplayFlag, ScreenPixelFormat, DisplayWidth,
                   DisplayHeight};
        SoftwareWarpFlag = true;
        SoftwareDisplayFlag = true;
        ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        DisplayWidth = kWidth;
        DisplayHeight = kHeight;
        char pattern[] = "/tmp/oathvale-renderer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/warps");
        for (const auto& [name, bytes] : BuildDemoPanorama("room", "packed")) {
            std::ofstream out(m_Root + "/warps/" + name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        GetDataRoots().Add((m_Root + "\\").c_str());
        ASSERT_TRUE(m_Target.Create(kWidth, kHeight, ScreenPixelFormat, 0, 1));
        m_Camera.m_Camera.SetCentre(160, 120);
        m_Camera.m_Camera.SetViewport(CRect(0, 0, kWidth - 1, kHeight - 1));
        m_Camera.m_Camera.SetFov(1.3264503f, kWidth, kHeight, 4, 3);
        m_Camera.m_Camera.SetNear(1.0f);
        m_Camera.m_Camera.SetFar(100.0f);
        m_Camera.m_Module = 7;
    }
    void TearDown() override {
        m_Renderer.reset();
        m_Panorama.reset();
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        SoftwareWarpFlag = m_Saved.warp;
        SoftwareDisplayFlag = m_Saved.display;
        ScreenPixelFormat = m_Saved.format;
        DisplayWidth = m_Saved.width;
        DisplayHeight = m_Saved.height;
    }

    // The panorama scene with the room shown, and a renderer attached to it.
    void Open(int32_t shadowMode) {
        m_Panorama =
            std::make_unique<CWarpScene>("warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32),
                                         true, false, nullptr, 512, 512);
        ASSERT_TRUE(m_Panorama->SetWarp("room", m_Camera.m_Camera));
        m_Renderer = std::make_unique<CSceneRenderer>(nullptr, &m_Objects, &m_Decor, nullptr,
                                                      shadowMode, &m_Loader);
        m_Renderer->AttachPanorama(m_Panorama.get());
        m_Renderer->SetMaterialSource(&m_Materials);
    }

    // An entity of one rigid mesh node standing at a world position.
    CFakeRenderEntity& AddEntity(CMesh& mesh, const CVector3& position, float half) {
        auto entity = std::make_unique<CFakeRenderEntity>();
        entity->Place(position, {half, half, half});
        entity->m_Module = 7;
        entity->m_pModel = &m_Model;
        entity->m_Nodes.push_back({&entity->m_Position, &mesh, false});
        m_Objects.m_Entities.push_back(entity.get());
        m_Entities.push_back(std::move(entity));
        return *m_Entities.back();
    }

    // Two draws into the image: the first of a newly shown panorama only copies its faces.
    void DrawFrames(CImage& image) {
        m_Renderer->Draw(&m_Camera, &image, nullptr);
        m_Renderer->Draw(&m_Camera, &image, nullptr);
    }

    // Projected shadows: the shadow light stands high behind the scene and a little to the left,
    // and the view looks down on the floor (y = 3). The caster's mesh hangs on a frame of its
    // own 0.8 above the floor; its feet, the position frame, where its shadow's ground plane
    // lies, stand on the floor below.
    const CVector3 kShadowLight{-1.5f, -14.0f, 11.0f};
    CFakeRenderEntity& AddLiftedCaster(CMesh& mesh) {
        m_Decor.m_HasShadowLight = true;
        m_Decor.m_FramePosition = kShadowLight;
        m_Camera.m_Camera.m_Frame.SetOrientation(RootFrame(),
                                                 CQuat::FromAxisAngle({1, 0, 0}, -0.5f));
        CFakeRenderEntity& caster = AddEntity(mesh, {}, 0.5f);
        caster.m_HasShadow = true;
        caster.m_Nodes[0].frame = &caster.m_Body;
        return caster;
    }
    // Hangs the caster's centre over (x, 3, z); returns where the ray from the light through that
    // centre meets the floor.
    CVector3 HangCaster(CFakeRenderEntity& caster, float x, float z) {
        const CVector3 centre{x, 1.7f, z};
        caster.Place(centre, {0.5f, 0.5f, 0.5f});
        caster.m_Body.SetPosition(RootFrame(), centre);
        caster.m_Position.SetPosition(RootFrame(), {x, 3.0f, z});
        const CVector3& l = kShadowLight;
        const float t = (3.0f - l.y) / (centre.y - l.y);
        return {l.x + (x - l.x) * t, 3.0f, l.z + (z - l.z) * t};
    }
    // A pixel halved by a projected shadow: each channel shifted down one bit.
    static uint16_t Halved(uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); }

    // Where the view camera of the renderer's frames sees a world point, and the pixel there.
    CPoint ScreenAt(const CVector3& world) {
        const CCamera view = m_Renderer->MakeViewCamera(m_Camera);
        CFrame spot, eye = view.m_Frame;
        spot.SetPosition(RootFrame(), world);
        CTransform toView;
        toView.SetRelative(eye, spot, CTransform::kAll);
        const CVector4 s = ProjectPoint(view, toView.Apply({0, 0, 0}));
        return {int32_t(s.x), int32_t(s.y)};
    }
    uint16_t PixelAt(CImage& image, const CVector3& world) {
        const CPoint p = ScreenAt(world);
        return Pixel(image, p.x, p.y);
    }
    // The channels of an "r5g6b5" pixel summed at 8 bits each.
    static uint32_t Brightness(uint16_t p) {
        return ((p >> 11) & 31) * 8 + ((p >> 5) & 63) * 4 + (p & 31) * 8;
    }
    uint16_t Pixel(CImage& image, int32_t x, int32_t y) {
        return *reinterpret_cast<uint16_t*>(image.PixelAddress(x, y));
    }
    void Fill(CImage& image, uint16_t value) {
        for (uint32_t y = 0; y < image.m_Height; ++y)
            for (uint32_t x = 0; x < image.m_Width; ++x)
                reinterpret_cast<uint16_t*>(image.Row(int32_t(y)))[x] = value;
    }

    // Compares the image with the golden picture of that name (24-bit TGA made by our writer);
    // OATHVALE_WRITE_GOLDEN=1 writes a missing one. A mismatch leaves the picture in /tmp.
    void ExpectGolden(CImage& image, const std::string& name) {
        CTgaWriterPicture picture;
        picture.imageType = 10;
        picture.pixelDepth = 24;
        picture.width = uint16_t(image.m_Width);
        picture.height = uint16_t(image.m_Height);
        for (uint32_t y = 0; y < image.m_Height; ++y)
            for (uint32_t x = 0; x < image.m_Width; ++x) {
                const uint32_t p = Pixel(image, int32_t(x), int32_t(y));
                const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                picture.pixels.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 |
                                         (b << 3 | b >> 2));
            }
        const std::string bytes = BuildTga(picture);
        const std::string path = "golden/" + name + ".tga";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            const char* write = std::getenv("OATHVALE_WRITE_GOLDEN");
            ASSERT_TRUE(write != nullptr && std::string(write) == "1")
                << "no golden picture " << path;
            std::filesystem::create_directories("golden");
            std::ofstream(path, std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
            return;
        }
        const std::string stored((std::istreambuf_iterator<char>(in)), {});
        if (stored != bytes) {
            std::ofstream("/tmp/" + name + ".tga", std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
            ADD_FAILURE() << "the picture differs from " << path << " (see /tmp/" << name
                          << ".tga)";
        }
    }

    struct {
        bool warp, display;
        CPixelFormat format;
        uint32_t width, height;
    } m_Saved;
    // The scenes are compared with pictures drawn on this word.
    CPinnedCpuWord m_CpuWord;
    std::string m_Root;
    CMemoryImage m_Target;
    CRenderCamera m_Camera;
    CFakeRenderObjects m_Objects;
    CFakeRenderDecor m_Decor;
    CFakeTextureLoader m_Loader;
    CFakeRenderModel m_Model;
    CFakeMaterialSource m_Materials;
    std::vector<std::unique_ptr<CFakeRenderEntity>> m_Entities;
    std::unique_ptr<CWarpScene> m_Panorama;
    std::unique_ptr<CSceneRenderer> m_Renderer;
};
