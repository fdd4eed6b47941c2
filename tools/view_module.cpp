// Draws the start area of an installation as the game shows it, headless: builds the world,
// loads a decor script and enters its start area, puts the hero on an entry box and an object
// on a position box, lets the tracker choose the camera, stands both on the panorama's floor
// ahead of that camera (the demo's camera does not face its boxes) and draws the module with its
// entities over its panorama into "<prefix>.tga". The same view without the entities goes to
// "<prefix>_panorama.tga", and the number of pixels the entities change is printed; a picture
// of one colour, or one the entities do not change, fails.
// Usage: view_module <folder> <output prefix> [shadow mode 0, 1 or 2]
//        view_module --write-demo <folder>   (only the parts of the demo the viewer reads)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "entities/entity.h"
#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/tga.h"
#include "platform/display.h"
#include "testing/demo_decor.h"
#include "testing/demo_entities.h"
#include "testing/demo_panorama.h"
#include "testing/demo_render.h"
#include "world/camera_fixed.h"
#include "world/decor_manager.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"

namespace {

// The demo's start: decor script 1 enters landscape 10; the hero stands on entry box 1 of
// module 1, the crate on position box 5.
constexpr int kDecorScript = 1;
constexpr int kHeroBox = 1;
constexpr int kCrateBox = 5;
using DemoEntities::kCrate;
using DemoEntities::kHero;
constexpr uint32_t kWidth = 640, kHeight = 480;
// Where the entities stand: to the side and ahead of the camera along its heading, at a height
// (y down) that puts them on the generated panorama's floor, three units below the camera.
constexpr float kHeroAhead[3] = {0.8f, 2.0f, 6.0f};
constexpr float kCrateAhead[3] = {-1.5f, 2.5f, 5.0f};

bool Save(const std::string& path, CImage& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const bool ok = TgaWrite(out, image) && static_cast<bool>(out);
    if (!ok) std::fprintf(stderr, "view_module: cannot write %s\n", path.c_str());
    return ok;
}

uint16_t Pixel(CImage& image, uint32_t x, uint32_t y) {
    uint16_t value;
    std::memcpy(&value, image.PixelAddress(int32_t(x), int32_t(y)), 2);
    return value;
}

bool OneColour(CImage& image) {
    const uint16_t first = Pixel(image, 0, 0);
    for (uint32_t y = 0; y < image.m_Height; ++y)
        for (uint32_t x = 0; x < image.m_Width; ++x)
            if (Pixel(image, x, y) != first) return false;
    return true;
}

int Differences(CImage& a, CImage& b) {
    int count = 0;
    for (uint32_t y = 0; y < a.m_Height; ++y)
        for (uint32_t x = 0; x < a.m_Width; ++x) count += Pixel(a, x, y) != Pixel(b, x, y);
    return count;
}

void StandInView(CEntite& entity, CFrame& camera, const float (&ahead)[3]) {
    camera.UpdateWorld();
    CVector3 forward = camera.GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f});
    forward.y = 0.0f;
    const float length = std::sqrt(forward.LengthSq());
    forward = length > 0.0f ? forward.Scale(1.0f / length) : CVector3(0.0f, 0.0f, 1.0f);
    const CVector3 right(forward.z, 0.0f, -forward.x);
    CFrame spot;
    spot.SetPosition(RootFrame(), camera.GetWorldPosition()
                                      .Add(right.Scale(ahead[0]))
                                      .Add(CVector3(0.0f, ahead[1], 0.0f))
                                      .Add(forward.Scale(ahead[2])));
    entity.PlaceAt(spot, false);
    entity.InvalidateBounds();
}

void SetEntitiesVisible(ObjMan& objects, bool visible) {
    for (int list = 0; list < ObjMan::kEntityListCount; ++list)
        for (CNamedObject* node : objects.GetList(list))
            static_cast<CEntite*>(node)->m_Visible = visible ? 1 : 0;
}

// Two draws: the first frame of a newly shown panorama only copies its faces.
void DrawTwice(CWorld& world, CImage& target) {
    world.DrawDirect3D(&target, nullptr, 0);
    world.DrawDirect3D(&target, nullptr, 0);
}

int Run(const std::string& prefix, int shadowMode) {
    CWorld world("Decor\\", "Modules\\", "Entities\\", "Warps\\", "", "Events.txt", shadowMode,
                 false, false, false);
    if (!world.Open()) {
        std::fprintf(stderr, "view_module: the entity base Entities\\Entite.cfg did not load\n");
        return 1;
    }
    if (!world.LoadDecor(kDecorScript, true)) {
        std::fprintf(stderr, "view_module: decor script %d did not load\n", kDecorScript);
        return 1;
    }
    int area = -1;
    world.GetDecorManager().GetAreaID(area);
    ObjMan& objects = world.GetObjectManager();
    if (!objects.LoadPerso(kHero, kHeroBox, area, -1) ||
        !objects.LoadObjet(kCrate, kCrateBox, area)) {
        std::fprintf(stderr, "view_module: the entities did not load in area %d\n", area);
        return 1;
    }
    if (!world.TrackEntity(world.GetPlayerID())) {
        std::fprintf(stderr, "view_module: no hero to follow\n");
        return 1;
    }
    world.Step();
    if (!world.HasCamera()) {
        std::fprintf(stderr, "view_module: the tracker found no camera in area %d\n", area);
        return 1;
    }

    CFrame& eye = world.GetTracker()->m_pCurrentCamera->m_Camera.m_Frame;
    StandInView(*objects.FindEntity(kHero), eye, kHeroAhead);
    StandInView(*objects.FindEntity(kCrate), eye, kCrateAhead);

    CMemoryImage frame, panorama;
    const CPixelFormat format = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    if (!frame.Create(kWidth, kHeight, format, 0, 1) ||
        !panorama.Create(kWidth, kHeight, format, 0, 1))
        return 1;
    DrawTwice(world, frame);
    SetEntitiesVisible(objects, false);
    DrawTwice(world, panorama);
    SetEntitiesVisible(objects, true);

    bool ok = Save(prefix + ".tga", frame) && Save(prefix + "_panorama.tga", panorama);
    const int changed = Differences(frame, panorama);
    std::printf("view_module: area %d, %d pixels of the entities over the panorama\n", area,
                changed);
    if (OneColour(frame)) {
        std::fprintf(stderr, "view_module: the picture is of one colour\n");
        ok = false;
    }
    if (changed == 0) {
        std::fprintf(stderr, "view_module: the entities changed no pixel\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-demo") == 0) {
        try {
            WriteDemoDecor(argv[2]);
            // The start module's panorama alone, as loose faces.
            const std::string warps = std::string(argv[2]) + "/Warps/";
            std::filesystem::create_directories(warps);
            for (const auto& [file, bytes] : BuildDemoPanorama("plaine01", "plaine01z"))
                if (file.find(".zqv") == std::string::npos)
                    std::ofstream(warps + file, std::ios::binary) << bytes;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "view_module: %s\n", error.what());
            return 1;
        }
        return WriteDemoEntities(argv[2]) && WriteDemoRenderPictures(argv[2]) ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: view_module <folder> <output prefix> [shadow mode]\n");
        return 2;
    }
    const int shadowMode = argc > 3 ? std::atoi(argv[3]) : 1;
    GetDataRoots().Add((std::string(argv[1]) + "\\").c_str());
    SoftwareWarpFlag = true;
    SoftwareDisplayFlag = true;
    ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    DisplayWidth = kWidth;
    DisplayHeight = kHeight;
    try {
        const int result = Run(argv[2], shadowMode);
        ClearDataRoots();
        return result;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "view_module: %s\n", error.what());
        return 1;
    }
}
