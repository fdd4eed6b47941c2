#include "testing/demo_panorama.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "media/zqv_decoder.h"
#include "panorama/warp.h"
#include "panorama/warp_cameras.h"
#include "testing/panorama_writer.h"

namespace {

constexpr int kSide = 512;

struct CFacePixel {
    uint32_t rgb; // 0xRRGGBB
    double depth; // along the face's axis
};

// What a panorama shows: the room about the point `at` the rays leave from (its walls from low
// to high), the view position its files record, and whether its colours follow the faces of the
// panorama (the plain room) or the walls of the room (the ground room, in the world's
// coordinates).
struct CView {
    float at[3];
    float low[3], high[3];
    std::array<float, 3> eye;
    float groundX, groundZ;
    bool byWall;
    std::span<const CPanoramaBlock> blocks;
};

// Where the ray from the view position along d enters the block (slabs), or a negative value.
double EnterBlock(const CPanoramaBlock& block, const float (&d)[3], const float (&at)[3]) {
    const float low[3] = {block.low.x - at[0], block.low.y - at[1], block.low.z - at[2]};
    const float high[3] = {block.high.x - at[0], block.high.y - at[1], block.high.z - at[2]};
    double enter = 0.0, leave = 1e30;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-9f) {
            if (low[a] > 0.0f || high[a] < 0.0f) return -1.0;
            continue;
        }
        const double t1 = low[a] / double(d[a]), t2 = high[a] / double(d[a]);
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
    }
    return enter <= leave && enter > 0.0 ? enter : -1.0;
}

uint32_t WallTint(int axis, bool positive, const double p[3], const CView& view) {
    if (axis == 1 && positive) {
        // The floor: the walkable ground, and the earth around it.
        const bool ground = std::fabs(p[0]) <= view.groundX && std::fabs(p[2]) <= view.groundZ;
        return ground ? 0x60A050 : 0x705838;
    }
    static constexpr uint32_t kWalls[3][2] = {
        {0x908070, 0x988878}, {0x88B0E0, 0x88B0E0}, {0x807060, 0xA89070}};
    return kWalls[axis][positive ? 1 : 0];
}

CFacePixel Shade(int face, const CVector3& direction, const CView& view) {
    // The ray from the view position meets the nearest wall of the box.
    double t = 1e30;
    int axis = 0;
    const float d[3] = {direction.x, direction.y, direction.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-9f) continue;
        // In floats, as the plain room always was.
        const double hit = ((d[a] > 0 ? view.high[a] : view.low[a]) - view.at[a]) / d[a];
        if (hit < t) t = hit, axis = a;
    }
    const CPanoramaBlock* nearest = nullptr;
    for (const CPanoramaBlock& block : view.blocks) {
        const double hit = EnterBlock(block, d, view.at);
        if (hit > 0.0 && hit < t) t = hit, nearest = &block;
    }
    if (nearest != nullptr) return {nearest->rgb, t};
    const double p[3] = {view.at[0] + t * d[0], view.at[1] + t * d[1], view.at[2] + t * d[2]};
    // The ground room's checks are two units wide, the plain room's one.
    const double check = view.byWall ? 2.0 : 1.0;
    const int u = int(std::floor(p[(axis + 1) % 3] / check)),
              v = int(std::floor(p[(axis + 2) % 3] / check));
    const bool dark = ((u + v) & 1) != 0;
    static constexpr uint32_t kTints[6] = {0xC08040, 0x4080C0, 0xE0E0E0,
                                           0x806040, 0x60A060, 0xA060A0};
    uint32_t rgb = view.byWall ? WallTint(axis, d[axis] > 0, p, view) : kTints[face];
    if (dark) rgb = (rgb >> 1) & 0x7F7F7F;
    return {rgb, t};
}

std::map<std::string, std::string> Build(const std::string& name, const std::string& packedName,
                                         const CView& view) {
    std::map<std::string, std::string> files;
    CWarpCameras cameras(kSide);
    std::array<std::vector<CZqvChunk>, 6> frames;
    for (int face = 0; face < 6; ++face) {
        CCamera& camera = cameras.GetFaceCamera(face);
        const CQuat orientation = camera.m_Frame.GetOrientation(RootFrame());
        std::vector<uint32_t> rgb(kSide * kSide);
        std::vector<uint16_t> r5g6b5(kSide * kSide);
        std::vector<float> inverse(kSide * kSide);
        std::vector<int32_t> packedDepth(kSide * kSide);
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                const CVector3 local((c + 0.5f - camera.m_CentreX) / camera.m_FocalX,
                                     (r + 0.5f - camera.m_CentreY) / camera.m_FocalY, 1.0f);
                const CFacePixel pixel = Shade(face, orientation.Rotate(local), view);
                const size_t i = size_t(r) * kSide + size_t(c);
                rgb[i] = pixel.rgb;
                r5g6b5[i] = uint16_t(((pixel.rgb >> 19) & 31) << 11 |
                                     ((pixel.rgb >> 10) & 63) << 5 | ((pixel.rgb >> 3) & 31));
                inverse[i] = float(1.0 / pixel.depth);
                packedDepth[i] = int32_t(2147483648.0 / pixel.depth) - 512;
            }
        const std::string tag = kWarpFaceTags[face];
        files[name + tag + ".tga"] = BuildFacePicture(kSide, kSide, 24, false, rgb);
        files[name + tag + ".zbf"] = BuildDepthFile(view.eye, kSide, kSide, inverse);
        const std::vector<uint8_t> picture = ZqvKeyPicture::Encode(kSide, kSide, r5g6b5);
        const CZB3Data depth = EncodeZB3(kSide, kSide, 1.0f, 64.0f, packedDepth, view.eye);
        const size_t slot =
            size_t(std::find(std::begin(kWarpPackedOrder), std::end(kWarpPackedOrder), face) -
                   std::begin(kWarpPackedOrder));
        frames[slot].push_back({"IX", std::string(picture.begin(), picture.end())});
        frames[slot].push_back({"ZB", BuildZB3ChunkBody(depth)});
    }
    files[packedName + ".zqv"] = BuildZqvFile(frames);
    return files;
}

} // namespace

std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     std::span<const CPanoramaBlock> blocks,
                                                     const CDemoRoom& room) {
    // The plain room's rays, checks and blocks are reckoned from its middle, wherever its eye.
    const float* w = room.walls;
    return Build(
        name, packedName,
        {{0, 0, 0}, {-w[0], -w[1], -w[2]}, {w[0], w[1], w[2]}, room.eye, 0, 0, false, blocks});
}

std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     const CVector3& view,
                                                     const CDemoGroundRoom& room) {
    return Build(name, packedName,
                 {{view.x, view.y, view.z},
                  {room.low.x, room.low.y, room.low.z},
                  {room.high.x, room.high.y, room.high.z},
                  {view.x, view.y, view.z},
                  room.groundX,
                  room.groundZ,
                  true,
                  {}});
}
