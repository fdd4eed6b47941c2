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

// Where the ray from the view position along d enters the block (slabs), or a negative value.
double EnterBlock(const CPanoramaBlock& block, const float (&d)[3]) {
    const float low[3] = {block.low.x, block.low.y, block.low.z};
    const float high[3] = {block.high.x, block.high.y, block.high.z};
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

CFacePixel Shade(int face, const CVector3& direction, std::span<const CPanoramaBlock> blocks,
                 const float (&walls)[3]) {
    // The ray from the view position meets the nearest wall of the box.
    double t = 1e30;
    int axis = 0;
    const float d[3] = {direction.x, direction.y, direction.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-9f) continue;
        const double hit = walls[a] / std::fabs(d[a]);
        if (hit < t) t = hit, axis = a;
    }
    const CPanoramaBlock* nearest = nullptr;
    for (const CPanoramaBlock& block : blocks) {
        const double hit = EnterBlock(block, d);
        if (hit > 0.0 && hit < t) t = hit, nearest = &block;
    }
    if (nearest != nullptr) return {nearest->rgb, t};
    const double p[3] = {t * d[0], t * d[1], t * d[2]};
    const int u = int(std::floor(p[(axis + 1) % 3])), v = int(std::floor(p[(axis + 2) % 3]));
    const bool dark = ((u + v) & 1) != 0;
    static constexpr uint32_t kTints[6] = {0xC08040, 0x4080C0, 0xE0E0E0,
                                           0x806040, 0x60A060, 0xA060A0};
    uint32_t rgb = kTints[face];
    if (dark) rgb = (rgb >> 1) & 0x7F7F7F;
    return {rgb, t};
}

} // namespace

std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     std::span<const CPanoramaBlock> blocks,
                                                     const CDemoRoom& room) {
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
                const CFacePixel pixel = Shade(face, orientation.Rotate(local), blocks, room.walls);
                const size_t i = size_t(r) * kSide + size_t(c);
                rgb[i] = pixel.rgb;
                r5g6b5[i] = uint16_t(((pixel.rgb >> 19) & 31) << 11 |
                                     ((pixel.rgb >> 10) & 63) << 5 | ((pixel.rgb >> 3) & 31));
                inverse[i] = float(1.0 / pixel.depth);
                packedDepth[i] = int32_t(2147483648.0 / pixel.depth) - 512;
            }
        const std::string tag = kWarpFaceTags[face];
        files[name + tag + ".tga"] = BuildFacePicture(kSide, kSide, 24, false, rgb);
        files[name + tag + ".zbf"] = BuildDepthFile(room.eye, kSide, kSide, inverse);
        const std::vector<uint8_t> picture = ZqvKeyPicture::Encode(kSide, kSide, r5g6b5);
        const CZB3Data depth = EncodeZB3(kSide, kSide, 1.0f, 64.0f, packedDepth, room.eye);
        const size_t slot =
            size_t(std::find(std::begin(kWarpPackedOrder), std::end(kWarpPackedOrder), face) -
                   std::begin(kWarpPackedOrder));
        frames[slot].push_back({"IX", std::string(picture.begin(), picture.end())});
        frames[slot].push_back({"ZB", BuildZB3ChunkBody(depth)});
    }
    files[packedName + ".zqv"] = BuildZqvFile(frames);
    return files;
}
