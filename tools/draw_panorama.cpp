// Draws a panorama of an installation from a few view angles into TGA pictures, colour and depth,
// through the panorama scene's software path. Usage: draw_panorama <folder> <name> [output prefix]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine3d/camera.h"
#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/tga.h"
#include "panorama/warp_scene.h"
#include "platform/display.h"

namespace {

// Reports a failure and returns false instead of throwing, so main can go on to the remaining
// pictures.
bool Save(const std::string& path, CImage& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const bool ok = TgaWrite(out, image) && static_cast<bool>(out);
    if (!ok) std::fprintf(stderr, "draw_panorama: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

// Exits with 2 on wrong usage, 1 when loading, drawing or saving fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: draw_panorama <folder> <name> [output prefix]\n");
        return 2;
    }
    const std::string prefix = argc > 3 ? argv[3] : std::string(argv[2]);
    // The data root and the global display settings must be in place before the scene is built and
    // loads its panorama.
    GetDataRoots().Add((std::string(argv[1]) + "\\").c_str());
    SoftwareWarpFlag = true;
    SoftwareDisplayFlag = true;
    ScreenPixelFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    DisplayWidth = 800;
    DisplayHeight = 600;
    try {
        CWarpScene scene("Warps\\", CPixelFormat::FromCode(CPixelFormat::CodeZ32), false, true,
                         nullptr, 512, 512);
        CCamera camera;
        // Centre, viewport and field of view describe the same 800 by 600 picture as DisplayWidth
        // and DisplayHeight; a change of size has to reach them all, the depth picture and its
        // loops included.
        camera.SetCentre(400, 300);
        camera.SetViewport(CRect(0, 0, 799, 599));
        camera.SetFov(1.3264503f, 800, 600, 4, 3);
        if (!scene.SetWarp(argv[2], camera)) {
            std::fprintf(stderr, "draw_panorama: %s did not load\n", argv[2]);
            return 1;
        }
        const float yaws[] = {0.0f, 0.8f, 2.4f, -1.6f};
        CMemoryImage depthPicture;
        depthPicture.Create(800, 600, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            // Yaw is paired with a pitch that rises by 0.25 a view: -0.25, 0, 0.25 and 0.5.
            camera.m_Frame.SetOrientation(
                RootFrame(), CQuat::FromAxisAngle(CVector3(0, 1, 0), yaws[i]) *
                                 CQuat::FromAxisAngle(CVector3(1, 0, 0), 0.25f * float(i - 1)));
            scene.Draw(camera, nullptr); // the first draw only shows the new faces
            scene.Draw(camera, nullptr);
            // The &= still calls Save after an earlier failure, so one bad file does not stop the
            // others.
            ok &= Save(prefix + "_" + std::to_string(i) + ".tga", scene.m_OwnSurface);
            // The depth over the whole view, shown as grey: nearer is brighter.
            scene.m_ScreenMask.Clear();
            scene.m_ScreenMask.AddRect(scene.GetViewport());
            scene.DrawDepth(camera, nullptr);
            // Both images stay locked while their pixel addresses are used, and are unlocked
            // before saving.
            scene.m_DepthBuffer.Lock(0);
            depthPicture.Lock(0);
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    uint32_t z;
                    // Copying the bytes avoids reading the pixel through a pointer of another
                    // type.
                    std::memcpy(&z, scene.m_DepthBuffer.PixelAddress(x, y), 4);
                    // Keeps the top nine bits and clamps them to 31, so values from 0x0F800000 up
                    // are white. A depth of 0x08000000 gives 16 and the pixel 0x8410; green is
                    // doubled because it has six bits.
                    const uint32_t g = std::min<uint32_t>(31, z >> 23);
                    const uint16_t grey = uint16_t(g << 11 | (g * 2) << 5 | g);
                    std::memcpy(depthPicture.PixelAddress(x, y), &grey, 2);
                }
            depthPicture.Unlock();
            scene.m_DepthBuffer.Unlock();
            ok &= Save(prefix + "_" + std::to_string(i) + "_depth.tga", depthPicture);
        }
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "draw_panorama: %s\n", error.what());
        return 1;
    }
}
