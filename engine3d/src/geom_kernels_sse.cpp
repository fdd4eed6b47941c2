// The SSE set for rigid meshes: eight vertices per step from the mesh's vertex blocks, four face
// planes per comparison, block-form camera-space and screen results turned back into per-vertex
// records by the projection. Divisions are exact (no reciprocal estimates).
#include <emmintrin.h>

#include <array>
#include <cstring>

#include "engine3d/camera.h"
#include "engine3d/frame.h"
#include "foundation/task.h"
#include "geom_kernels.h"

namespace GeomKernels {

namespace {

// Byte k of entry i is bit k of i: eight lane masks become eight 0/1 code bytes.
constexpr std::array<uint64_t, 256> kBitSpread = [] {
    // Entry 5 (bits 0 and 2) becomes 0x10001, so bytes 0 and 2 are 1. With byte 0 lowest in
    // memory, lane 0 lands on the first code when the word is copied out.
    std::array<uint64_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t k = 0; k < 8; ++k)
            if (i & (1u << k)) table[i] |= uint64_t(1) << (8 * k);
    return table;
}();

float Reciprocal(float x) {
    return 1.0f / x;
}

// A corner exactly at the near plane is not hidden either.
constexpr COcclusionRules kOcclusionSSE{true, Reciprocal, TestBoxSSE};

// Integer division drops the remainder after the step less one is added: 9 with step 8 gives 16 /
// 8 * 8 = 16, while 8 stays 8 and 0 stays 0. The step must not be zero.
uint32_t RoundUp(uint32_t n, uint32_t step) {
    return (n + step - 1) / step * step;
}

// Gives a flat float view of the records, so that the same storage can hold block-form data first
// and x, y, z, w records later.
float* Floats(CAlignedArray<CVector4f>& array) {
    return &array[0].x;
}

// Holds each matrix and translation element copied into four lanes, so that one Row call
// transforms one coordinate of four vertices.
struct CBlockTransform {
    __m128 m[3][3];
    __m128 t[3];
    explicit CBlockTransform(const CSetup& s) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = _mm_set1_ps(s.m[i][j]);
            t[i] = _mm_set1_ps(s.t[i]);
        }
    }
    // The terms are summed x, y, z, then translation. Float addition is not associative, so
    // another order can change the last bits of the result.
    __m128 Row(int i, __m128 x, __m128 y, __m128 z) const {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[i][0], x), _mm_mul_ps(m[i][1], y)),
                                     _mm_mul_ps(m[i][2], z)),
                          t[i]);
    }
};

// Turns a block (four x, four y, four z, optionally four w) into four 16-byte records.
void BlockToRecords(const float* block, float* records, bool fourRows) {
    // All rows are loaded before the first store, so block and records may be the same address.
    __m128 x = _mm_loadu_ps(block), y = _mm_loadu_ps(block + 4), z = _mm_loadu_ps(block + 8);
    // With three rows the block ends after 12 floats, so the fourth load must not happen; the
    // records then get 0 as their last component.
    __m128 w = fourRows ? _mm_loadu_ps(block + 12) : _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_storeu_ps(records, x);
    _mm_storeu_ps(records + 4, y);
    _mm_storeu_ps(records + 8, z);
    _mm_storeu_ps(records + 12, w);
}

// Tests bit 0x80 of four codes in one word. It reads four bytes even for a partly filled last
// group, so the code array must reach a multiple of four.
bool GroupUsed(const uint8_t* codes, uint32_t group) {
    uint32_t word;
    std::memcpy(&word, codes + 4 * size_t(group), 4);
    return (word & 0x80808080u) != 0;
}

// Projects group g of camera blocks into screen block g.
void ProjectGroup(const CCamera& camera, const float* block, float* screen) {
    // The four lanes are projected together, whatever their clip codes. With centre 320, focal
    // 400, x = 2 and z = 8, w is 0.125 and the screen x is 320 + 400 * 2 * 0.125 = 420.
    const __m128 x = _mm_loadu_ps(block), y = _mm_loadu_ps(block + 4), z = _mm_loadu_ps(block + 8);
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), z);
    _mm_storeu_ps(screen, _mm_add_ps(_mm_set1_ps(camera.m_CentreX),
                                     _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(camera.m_FocalX), x), w)));
    _mm_storeu_ps(screen + 4,
                  _mm_add_ps(_mm_set1_ps(camera.m_CentreY),
                             _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(camera.m_FocalY), y), w)));
    _mm_storeu_ps(screen + 8, _mm_sub_ps(_mm_set1_ps(camera.m_DepthA),
                                         _mm_mul_ps(_mm_set1_ps(camera.m_DepthB), w)));
    _mm_storeu_ps(screen + 12, w);
}

template <bool Unclipped>
void CullBlocks(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    // The eye goes into the pipeline and not just into a local, because LightSpecular reads it
    // later for rigid meshes.
    p.m_EyePosition = EyeInMesh(camera, frame);
    const __m128 ex = _mm_set1_ps(p.m_EyePosition.x), ey = _mm_set1_ps(p.m_EyePosition.y),
                 ez = _mm_set1_ps(p.m_EyePosition.z);
    uint8_t* codes = p.m_VertexCodes.data();
    // Five faces make two blocks. The spare lanes of the last block are compared and get flags
    // like the others, so m_FaceFlags needs room for the count rounded up to four.
    const uint32_t blocks = (mesh.m_FaceCount + 3) / 4;
    for (uint32_t b = 0; b < blocks; ++b) {
        const CPlaneBlock& block = mesh.m_PlaneBlocks[b];
        const __m128 dot = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(block.x), ex), _mm_mul_ps(_mm_load_ps(block.y), ey)),
            _mm_mul_ps(_mm_load_ps(block.z), ez));
        // A face passes when its normal dotted with the eye is strictly greater than d; an eye
        // lying exactly in the plane fails. The aligned loads need plane blocks on 16-byte
        // boundaries.
        const uint32_t pass = uint32_t(_mm_movemask_ps(_mm_cmpgt_ps(dot, _mm_load_ps(block.d))));
        uint8_t* flags = &p.m_FaceFlags[4 * size_t(b)];
        // 0 for a passing lane in the inside mode, 0x40 otherwise; four flags at once.
        const uint32_t spread = uint32_t(kBitSpread[~pass & 0xF]);
        // With pass = 0101 the complement is 1010, the spread word 0x01000100 and the product
        // 0x40004000: lanes 0 and 2 get 0, lanes 1 and 3 get 0x40. In the clipped mode all four
        // start at 0x40.
        const uint32_t four = Unclipped ? spread * 0x40u : 0x40404040u;
        std::memcpy(flags, &four, 4);
        for (uint32_t lane = 0; lane < 4; ++lane) {
            // A failing lane keeps the flag just written, and its vertices get no mark from this
            // face.
            if (!(pass & (1u << lane))) continue;
            KeepFace(flags[lane], codes, &mesh.m_FaceIndices[3 * (4 * size_t(b) + lane)],
                     Unclipped);
        }
    }
}

} // namespace

// Runs the box tests first and leaves before the timer starts if they fail. After that m_ClipUnion
// picks the path: non-zero means per-vertex codes and camera blocks, zero means culling and
// projecting right here.
void TransformMeshSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh,
                      uint32_t& flags) {
    const CSetup s = MakeSetup(camera, frame, &mesh);
    if (!PassesBoxTests(p, camera, s, flags,
                        [&] { return BoxHidden(p, camera, s, kOcclusionSSE); }))
        return;
    p.m_TransformTimer.start = GetClockTime();
    const CBlockTransform x(s);
    // Work goes in steps of eight, so 9 vertices are handled as 16. The vertex blocks must exist,
    // and the code and output arrays must have room, up to that rounded count.
    const uint32_t v8 = RoundUp(mesh.m_VertexCount, 8);
    const CVertexBlock* blocks = mesh.m_VertexBlocks.data();
    float* camera4 = Floats(p.m_CameraVertices);
    if (p.m_ClipUnion != 0) {
        const __m128 ls = _mm_set1_ps(camera.m_LeftSlope), ts = _mm_set1_ps(camera.m_TopSlope),
                     rs = _mm_set1_ps(camera.m_RightSlope), bs = _mm_set1_ps(camera.m_BottomSlope),
                     nearZ = _mm_set1_ps(camera.m_Near), farZ = _mm_set1_ps(camera.m_Far);
        // All ones and zero are the neutral starting values for the AND and the OR below.
        uint64_t inter = ~uint64_t(0), uni = 0;
        for (uint32_t first = 0; first < v8; first += 8) {
            uint32_t masks[6] = {};
            for (uint32_t half = 0; half < 2; ++half) {
                const CVertexBlock& b = blocks[first / 4 + half];
                const __m128 bx = _mm_load_ps(b.x), by = _mm_load_ps(b.y), bz = _mm_load_ps(b.z);
                const __m128 cx = x.Row(0, bx, by, bz), cy = x.Row(1, bx, by, bz),
                             cz = x.Row(2, bx, by, bz);
                // A camera block takes 12 floats, not the 16 of four records. Until
                // ProjectVerticesSSE spreads them, m_CameraVertices cannot be read vertex by
                // vertex.
                float* out = camera4 + 12 * size_t(first / 4 + half);
                _mm_storeu_ps(out, cx);
                _mm_storeu_ps(out + 4, cy);
                _mm_storeu_ps(out + 8, cz);
                // Comparing with z times the slope avoids a division per vertex. The order fixes
                // the code bits 0 to 5: left, top, right, bottom, near, far. All six are strict,
                // so a vertex on a plane counts as inside.
                const __m128 tests[6] = {_mm_cmplt_ps(cx, _mm_mul_ps(cz, ls)),
                                         _mm_cmplt_ps(cy, _mm_mul_ps(cz, ts)),
                                         _mm_cmpgt_ps(cx, _mm_mul_ps(cz, rs)),
                                         _mm_cmpgt_ps(cy, _mm_mul_ps(cz, bs)),
                                         _mm_cmplt_ps(cz, nearZ),
                                         _mm_cmpgt_ps(cz, farZ)};
                // The shift puts the second block's lanes into bits 4 to 7, giving one eight-lane
                // mask per plane.
                for (int k = 0; k < 6; ++k)
                    masks[k] |= uint32_t(_mm_movemask_ps(tests[k])) << (4 * half);
            }
            uint64_t codes = 0;
            // If masks[2] is 0x81, lanes 0 and 7 are beyond the right plane and bytes 0 and 7 get
            // 0x04. Shifts of at most 5 keep each bit inside its own byte.
            for (int k = 0; k < 6; ++k) codes |= kBitSpread[masks[k]] << k;
            // Overwriting the whole byte also removes an old 0x80 mark, so this must come before
            // the faces are culled.
            std::memcpy(&p.m_VertexCodes[first], &codes, 8);
            inter &= codes;
            uni |= codes;
        }
        // Fold the eight lanes: the extra lanes repeat real vertices.
        uint32_t i32 = 0xFF, u32 = 0;
        for (int lane = 0; lane < 8; ++lane) {
            i32 &= uint32_t(inter >> (8 * lane)) & 0xFF;
            u32 |= uint32_t(uni >> (8 * lane)) & 0xFF;
        }
        // An empty mesh reports all ones, the same value the deformable transforms leave when they
        // have no vertices.
        p.m_ClipIntersection = mesh.m_VertexCount == 0 ? 0xFFFFFFFFu : i32;
        p.m_ClipUnion = u32;
    } else {
        p.m_ClipIntersection = 0;
        // The codes must be zero before the cull, since the loop at the end takes a set 0x80 bit
        // as a mark left by that cull.
        std::memset(p.m_VertexCodes.data(), 0, v8);
        flags |= GeomPass::VerticesProjected;
        CullFacesUnclippedSSE(p, camera, frame, mesh);
        flags |= GeomPass::FacesCulled;
        float* screen = Floats(p.m_ScreenVertices);
        const uint32_t groups = (mesh.m_VertexCount + 3) / 4;
        // Each group goes through a local block straight to the screen array; m_CameraVertices is
        // not written on this path.
        for (uint32_t g = 0; g < v8 / 4; ++g) {
            const CVertexBlock& b = blocks[g];
            const __m128 bx = _mm_load_ps(b.x), by = _mm_load_ps(b.y), bz = _mm_load_ps(b.z);
            alignas(16) float block[12];
            _mm_store_ps(block, x.Row(0, bx, by, bz));
            _mm_store_ps(block + 4, x.Row(1, bx, by, bz));
            _mm_store_ps(block + 8, x.Row(2, bx, by, bz));
            ProjectGroup(camera, block, screen + 16 * size_t(g));
        }
        // Projection ran before for all groups, but just the marked ones are turned into records.
        // The others stay in block form and must not be read per vertex.
        for (uint32_t g = groups; g-- > 0;)
            if (GroupUsed(p.m_VertexCodes.data(), g)) {
                alignas(16) float block[16];
                std::memcpy(block, screen + 16 * size_t(g), sizeof(block));
                BlockToRecords(block, screen + 16 * size_t(g), true);
            }
    }
    p.m_TransformTimer.total += GetClockTime() - p.m_TransformTimer.start;
}

// Clipped mode: expects the codes that the transform pass wrote, which KeepFace receives for each
// passing face.
void CullFacesSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    CullBlocks<false>(p, camera, frame, mesh);
}

// TransformMeshSSE calls this itself when the clip union is zero, after clearing the codes.
void CullFacesUnclippedSSE(CGeomPipeline& p, CCamera& camera, CFrame& frame, const CMesh& mesh) {
    CullBlocks<true>(p, camera, frame, mesh);
}

void ProjectVerticesSSE(CGeomPipeline& p, const CCamera& camera, const CMesh& mesh) {
    const uint32_t groups = (mesh.m_VertexCount + 3) / 4;
    float* camera4 = Floats(p.m_CameraVertices);
    float* screen = Floats(p.m_ScreenVertices);
    const uint8_t* codes = p.m_VertexCodes.data();
    // Projection of all marked groups must finish before the loop below, which overwrites the
    // packed camera blocks it reads from.
    for (uint32_t g = 0; g < groups; ++g)
        if (GroupUsed(codes, g))
            ProjectGroup(camera, camera4 + 12 * size_t(g), screen + 16 * size_t(g));
    // Backwards, so that no block is overwritten before it is read.
    for (uint32_t g = groups; g-- > 0;) {
        if (!GroupUsed(codes, g)) continue;
        alignas(16) float block[12];
        // The copy is needed because source and target overlap: group 1 is read from floats 12 to
        // 23 and written to 16 to 31.
        std::memcpy(block, camera4 + 12 * size_t(g), sizeof(block));
        // Group 3 writes floats 48 to 63, which covers packed block 4 and the start of block 5.
        // Both have already been handled, because the loop runs downwards.
        BlockToRecords(block, camera4 + 16 * size_t(g), false);
        alignas(16) float rows[16];
        std::memcpy(rows, screen + 16 * size_t(g), sizeof(rows));
        BlockToRecords(rows, screen + 16 * size_t(g), true);
    }
}

void RebuildVertexNormalsSSE(CGeomPipeline& p, const CMesh& mesh) {
    // The estimate of the SSE set is the reference's FastInvSqrt: the x87 walk gives it.
    RebuildVertexNormalsX87(p, mesh);
}

} // namespace GeomKernels
