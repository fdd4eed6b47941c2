// The Direct3D back end into a device that draws nothing: vertices per second through the face
// loops (1,000 faces of diffuse colours and coordinates), through the near and far clipper (every
// face crossing the near plane), and the deferred flush sorting 20,000 translucent faces; against
// a copy of the vertex bytes the face loop writes.
#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "renderer/d3d_render_state.h"
#include "renderer/d3d_vertex_buffer.h"
#include "renderer/mesh_drawer.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Answers each call with DD_OK and draws nothing, so a timed Draw holds only the renderer's own
// work. The one thing it keeps is the number of vertices handed to DrawPrimitive.
class CNullDevice : public IDirect3DDevice3 {
public:
    HRESULT BeginScene() override { return DD_OK; }
    HRESULT EndScene() override { return DD_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, uint32_t) override { return DD_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, uint32_t* value) override {
        // Callers that read a state back get a defined zero, not the value they set; a null
        // pointer is skipped.
        if (value) *value = 0;
        return DD_OK;
    }
    HRESULT SetTextureStageState(uint32_t, D3DTEXTURESTAGESTATETYPE, uint32_t) override {
        return DD_OK;
    }
    HRESULT SetTexture(uint32_t, IDirect3DTexture2*) override { return DD_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, uint32_t, const void* vertices, uint32_t count,
                          uint32_t) override {
        benchmark::DoNotOptimize(vertices);
        // Adds up over all draws and is never reset, so the total read after a timing loop already
        // covers every iteration.
        m_Vertices += count;
        return DD_OK;
    }
    HRESULT SetViewport(const CRect&) override { return DD_OK; }
    HRESULT Clear(uint32_t, uint32_t, float) override { return DD_OK; }
    HRESULT GetCaps(D3DDEVICEDESC*, D3DDEVICEDESC*) override { return DD_OK; }
    uint64_t m_Vertices = 0;
};

// The mesh indices are 16-bit and no vertex is shared, so 3 * kFaces has to stay within 65,536;
// here it is 3,000.
constexpr uint32_t kFaces = 1000;

// A drawer whose pipeline results are written by hand: a strip of faces in front of the camera,
// or (clipped) with every third vertex nearer than the near plane.
struct CBench {
    CNullDevice device;
    CCamera camera;
    CMeshDrawer drawer{3 * kFaces, kFaces, 4};
    std::unique_ptr<CD3DVertexBuffer> buffer = std::make_unique<CD3DVertexBuffer>();
    CD3DRenderState state;
    CRenderTexture texture;
    CRenderMaterial opaque, glass;
    CMesh mesh;
    std::vector<uint8_t> clip;
    std::vector<uint32_t> diffuse;
    std::vector<CDbUv> uv;

    explicit CBench(bool crossing) {
        // Installs a device that is shared outside this object, so only one CBench should exist at
        // a time.
        SetDirect3DDevice(&device);
        camera.SetCentre(400.0f, 300.0f);
        camera.SetFov(1.3264503f, 800, 600, 4, 3);
        camera.SetNear(1.0f);
        camera.SetFar(1000.0f);
        drawer.m_pVertexBuffer = buffer.get();
        drawer.m_pD3DState = &state;
        state.m_Modulate = true;
        // Static, so it outlives each CBench whose texture points to it. It needs no content
        // because CNullDevice ignores SetTexture.
        static class : public IDirect3DTexture2 {
        } deviceTexture;
        texture.m_pDirect3DTexture = &deviceTexture;
        opaque.texture = glass.texture = &texture;
        glass.flags = MaterialFlag::Translucent;
        const uint32_t vertices = 3 * kFaces;
        drawer.m_CameraVertices.resize(vertices);
        drawer.m_ScreenVertices.resize(vertices);
        drawer.m_VertexCodes.resize(vertices);
        for (uint32_t i = 0; i < vertices; ++i) {
            // Faces take three consecutive vertices, so i % 3 == 0 is the first corner of each.
            // With crossing, face 0 gets depths 0.5, 6 and 7: one corner before the near plane at
            // 1, two behind it. Otherwise depths run from 5 to 11, well inside the far plane at
            // 1,000.
            const float z = crossing && i % 3 == 0 ? 0.5f : 5.0f + float(i % 7);
            const float x = float(i % 17) - 8.0f, y = float(i % 13) - 6.0f;
            drawer.m_CameraVertices[i] = {x, y, z, 0.0f};
            // The 1.0 repeats the distance given to SetNear; change both together, or the codes no
            // longer agree with the camera.
            drawer.m_VertexCodes[i] = z < 1.0f ? 0x10 : 0;
            const CVector4 s = ProjectPoint(camera, {x, y, z});
            drawer.m_ScreenVertices[i] = {s.x, s.y, s.z, s.w};
            // Corner n of face f is vertex 3 * f + n in both lists, so positions, colours and
            // coordinates share one index.
            mesh.m_FaceIndices.push_back(uint16_t(i));
            mesh.m_CornerRenderVertices.push_back(uint16_t(i));
            // The product outgrows 24 bits for large i, but the OR still forces the top byte to
            // 0xFF, so every colour stays opaque.
            diffuse.push_back(0xFF000000 | (i * 0x010203));
            uv.push_back({float(i % 5), float(i % 3)});
        }
        mesh.m_FaceCount = kFaces;
        mesh.m_GroupCount = 1;
        mesh.m_GroupFaceCounts = {uint16_t(kFaces)};
        // One code per face, matching the vertex codes above: with crossing, every face has a
        // corner marked 0x10.
        for (uint32_t f = 0; f < kFaces; ++f) clip.push_back(crossing ? 0x10 : 0);
    }
    // Runs before the members are destroyed, so the shared pointer is cleared while the device
    // still exists.
    ~CBench() { SetDirect3DDevice(nullptr); }

    // Sets the drawer's inputs anew before each call, so every iteration starts alike. The drawer
    // gets bare pointers into this object's vectors, which must not be resized while it uses them.
    void Draw(CRenderMaterial& material) {
        drawer.m_MaterialList = {&material};
        drawer.m_pResult = clip.data();
        drawer.m_pDiffuseColours = diffuse.data();
        drawer.m_pStageUv[0] = uv.data();
        drawer.DrawFacesDirect3D(camera, mesh, 0x20001);
    }
};

void BM_FaceLoop(benchmark::State& state) {
    CBench bench(false);
    for (auto _ : state) bench.Draw(bench.opaque);
    // No multiplication by the iteration count: the device has counted every vertex since this
    // bench was built.
    state.SetItemsProcessed(int64_t(bench.device.m_Vertices));
}
BENCHMARK(BM_FaceLoop);

void BM_FaceLoopClipped(benchmark::State& state) {
    CBench bench(true);
    for (auto _ : state) bench.Draw(bench.opaque);
    state.SetItemsProcessed(int64_t(bench.device.m_Vertices));
}
BENCHMARK(BM_FaceLoopClipped);

// The bytes the unclipped face loop hands to the device, copied.
void BM_CopyVertices(benchmark::State& state) {
    std::vector<CD3DVertex> from(3 * kFaces), to(3 * kFaces);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(CD3DVertex));
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_CopyVertices);

// 20,000 queued faces of two materials in random depth order, sorted and drawn.
void BM_SortDeferred(benchmark::State& state) {
    CBench bench(false);
    // A fixed seed gives the same depth order in every run, which keeps timings comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> depth(0.001f, 1.0f);
    std::vector<CDeferredFace> faces;
    // A copy has the same flags and texture but another address, so the queue alternates between
    // two distinct materials.
    CRenderMaterial other = bench.glass;
    for (uint32_t i = 0; i < 20000; ++i) {
        CDeferredFace face;
        face.count = 3;
        face.depth = depth(random);
        face.material = (i & 1) ? &bench.glass : &other;
        face.attributes = 5;
        // The 20,000 faces reuse 1,000 triangles: faces 0 and 1,000 both start at vertex 0, and
        // the highest start, 2,997, still leaves three vertices in the array.
        face.first = 3 * (i % kFaces);
        faces.push_back(face);
    }
    std::vector<CClipVertex> vertices(3 * kFaces);
    for (auto _ : state) {
        // Both lists are refilled so that each flush meets the same unsorted queue; the copying is
        // part of the measured time.
        bench.drawer.m_DeferredFaces = faces;
        bench.drawer.m_DeferredVertices = vertices;
        bench.drawer.FlushDeferredDirect3D();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 20000);
}
BENCHMARK(BM_SortDeferred);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_FaceLoop", "BM_CopyVertices");
    // Both loops submit 1,000 faces per iteration, so this ratio shows what the near-plane
    // crossing costs.
    reporter.PrintRatio("BM_FaceLoopClipped", "BM_FaceLoop");
    return 0;
}
