/*
 * Feeds polygons to a CD3DVertexBuffer and checks the vertices that reach a recording Direct3D
 * device. A polygon opens with BeginPolygon; the setters fill the vertex about to be added and
 * AddVertex commits it, so that a fan comes out as a triangle list. Flush hands the batch to the
 * device and rewinds, which lets one buffer serve several cases within a test. The device keeps
 * its calls until Forget, so a count of draws covers everything since then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "renderer/d3d_vertex_buffer.h"
#include "testing/d3d_recording_device.h"

namespace {

// The vertices of one recorded draw.
std::vector<CD3DVertex> DrawnVertices(const CRecordingD3DDevice::Call& call) {
    std::vector<CD3DVertex> vertices(call.count);
    // The byte count comes from the recording, so it must not exceed count * sizeof(CD3DVertex).
    // An empty draw skips the copy because the data pointers may then be null.
    if (call.count) std::memcpy(vertices.data(), call.vertices.data(), call.vertices.size());
    return vertices;
}

class D3DVertexBufferTest : public testing::Test {
protected:
    // A polygon whose vertex i sits at (i, 10 * polygon + i) with stage-0 u = i.
    void AddPolygon(int vertices, int polygon = 0) {
        buffer->BeginPolygon();
        for (int i = 0; i < vertices; ++i) {
            buffer->SetTexCoord({float(i), 0.5f});
            buffer->AddVertex({float(i), float(10 * polygon + i), 0.25f, 2.0f});
        }
    }
    // Forgets earlier calls so that the one draw expected is this flush's. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value; the test
    // for empty keeps Draws()[0] from being read when it fails.
    std::vector<CD3DVertex> FlushAndRead() {
        device.Forget();
        buffer->Flush();
        EXPECT_EQ(device.Draws().size(), 1u);
        return device.Draws().empty() ? std::vector<CD3DVertex>{}
                                      : DrawnVertices(*device.Draws()[0]);
    }

    // Members are destroyed in reverse order: the buffer goes first, then the installation, and
    // last the device it points to.
    CRecordingD3DDevice device;
    CScopedD3DDevice installed{&device};
    std::unique_ptr<CD3DVertexBuffer> buffer = std::make_unique<CD3DVertexBuffer>();
};

TEST_F(D3DVertexBufferTest, PolygonsBecomeTrianglesOfPreviousFirstAndNewVertex) {
    struct Case {
        int vertices;
        std::vector<int> order; // which polygon vertex fills each slot
    };
    // A polygon of n vertices fills 3 * (n - 2) slots: 3, 6 and 9 here. Vertex 3 of the quad adds
    // (2, 0, 3), that is previous, first, new.
    const Case cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 0, 3}},
        {5, {0, 1, 2, 2, 0, 3, 3, 0, 4}},
    };
    for (const Case& c : cases) {
        AddPolygon(c.vertices);
        const std::vector<CD3DVertex> drawn = FlushAndRead();
        ASSERT_EQ(drawn.size(), c.order.size()) << c.vertices;
        for (size_t slot = 0; slot < drawn.size(); ++slot) {
            // Copies carry every field: position and coordinates agree.
            EXPECT_EQ(drawn[slot].x, float(c.order[slot])) << c.vertices << " slot " << slot;
            EXPECT_EQ(drawn[slot].y, float(c.order[slot]));
            EXPECT_EQ(drawn[slot].tu0, float(c.order[slot]));
            EXPECT_EQ(drawn[slot].tv0, 0.5f);
            EXPECT_EQ(drawn[slot].z, 0.25f);
            EXPECT_EQ(drawn[slot].rhw, 2.0f);
        }
    }
}

TEST_F(D3DVertexBufferTest, FlushDrawsOneTriangleListAndRewinds) {
    AddPolygon(4);
    buffer->Flush();
    // The 6 is the slot count: a quad makes two triangles of three vertices each.
    ASSERT_EQ(device.Texts(), std::vector<std::string>{"DrawPrimitive 4 0x2c4 6 0x18"});
    EXPECT_EQ(buffer->GetCount(), 0u);
    // An empty buffer calls nothing, and a failed draw still rewinds.
    device.Forget();
    buffer->Flush();
    EXPECT_TRUE(device.m_Calls.empty());
    // A result with the top bit set is a failed HRESULT. The failed call is still recorded, hence
    // the one draw below.
    device.m_Result = MakeResult(0x88760000);
    AddPolygon(3);
    buffer->Flush();
    EXPECT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(buffer->GetCount(), 0u);
}

TEST_F(D3DVertexBufferTest, SecondPolygonFansFromItsOwnFirstVertex) {
    AddPolygon(3, 0);
    AddPolygon(4, 1);
    const std::vector<CD3DVertex> drawn = FlushAndRead();
    // The triangle takes slots 0 to 2 and the quad slots 3 to 8. A fan that kept the first
    // polygon's A would show y = 0 in slot 7.
    ASSERT_EQ(drawn.size(), 9u);
    // (C, A, D) of the second polygon: its A is at y = 10.
    EXPECT_EQ(drawn[7].y, 10.0f);
    EXPECT_EQ(drawn[6].y, 12.0f);
    EXPECT_EQ(drawn[8].y, 13.0f);
}

TEST_F(D3DVertexBufferTest, ColourFlagsDecideTheDiffuse) {
    struct Case {
        uint8_t useColor, useAlpha;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x80336699}, // as written
        {1, 0, 0x11223344}, // the current colour, whatever was written
        {1, 1, 0x11223344}, // use-colour wins
        {0, 1, 0x11336699}, // written RGB, current alpha
    };
    for (const Case& c : cases) {
        buffer->SetColor(0x11223344);
        buffer->m_UseColor = c.useColor;
        buffer->m_UseAlpha = c.useAlpha;
        buffer->BeginPolygon();
        for (int i = 0; i < 3; ++i) {
            // Current() is the slot that the next AddVertex commits, so this write must come
            // before it. The flags take effect later, or the use-colour cases would still show
            // 0x80336699.
            buffer->Current().diffuse = 0x80336699;
            buffer->AddVertex({0, 0, 0, 1});
        }
        for (const CD3DVertex& v : FlushAndRead())
            EXPECT_EQ(v.diffuse, c.expected) << int(c.useColor) << int(c.useAlpha);
    }
    // The alpha stays in its place in the top byte, ready to join a written RGB: 0x11000000 |
    // 0x00336699 gives 0x11336699.
    EXPECT_EQ(buffer->m_Alpha, 0x11000000u);
}

TEST_F(D3DVertexBufferTest, PacksColoursClampingEveryChannelOutsideTheByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        CVector4 rgba;
        uint32_t packed;
    };
    // Packed as 0xAARRGGBB from (r, g, b, a). Channels in range are scaled by 255 and truncated:
    // 0.5 gives 127.5, so 0x7F. A channel out of range on either side becomes 0xFF, so -0.1 in
    // blue gives 0xFF and not 0.
    const Case cases[] = {
        {{1.2f, 0.5f, -0.1f, 1.0f}, 0xFFFF7FFF},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
        // NaN and values past the integer range pack to 255, without undefined conversions.
        {{nan, 1e30f, -1e30f, 0.5f}, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        buffer->BeginPolygon();
        for (int i = 0; i < 3; ++i) {
            buffer->SetDiffuse(c.rgba);
            buffer->SetSpecular(c.rgba);
            buffer->AddVertex({0, 0, 0, 1});
        }
        const std::vector<CD3DVertex> drawn = FlushAndRead();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].diffuse, c.packed) << std::hex << c.packed;
        EXPECT_EQ(drawn[0].specular, c.packed);
    }
}

TEST_F(D3DVertexBufferTest, ScreenVertexTakesDepthAndRhwFromQ) {
    buffer->BeginPolygon();
    for (int i = 0; i < 3; ++i) buffer->AddScreenVertex({10.0f, 20.0f, 0.99999f});
    const std::vector<CD3DVertex> drawn = FlushAndRead();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].x, 10.0f);
    EXPECT_EQ(drawn[0].y, 20.0f);
    // Written as a subtraction because 1.0f - 0.99999f rounds to about 0.0000100136, which is not
    // equal to the literal 0.00001f.
    EXPECT_EQ(drawn[0].z, 1.0f - 0.99999f);
    EXPECT_EQ(drawn[0].rhw, 0.99999f);
}

TEST_F(D3DVertexBufferTest, FieldsNoCallerWritesAreWhiteDiffuseAndZero) {
    // Even in slots an earlier batch filled.
    buffer->BeginPolygon();
    // The values set here differ from the defaults, so one left behind would show in the second
    // batch.
    for (int i = 0; i < 3; ++i) {
        buffer->SetTexCoord2({3.0f, 4.0f});
        buffer->SetSpecular({1, 1, 1, 1});
        buffer->SetDiffuse({0, 0, 0, 0});
        buffer->AddVertex({1, 2, 3, 4});
    }
    buffer->Flush();
    buffer->BeginPolygon();
    // The flush rewound the buffer, so these vertices land in the slots written above, and they
    // set nothing but their position.
    for (int i = 0; i < 3; ++i) buffer->AddVertex({5, 6, 0.5f, 1});
    for (const CD3DVertex& v : FlushAndRead()) {
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(v.specular, 0u);
        EXPECT_EQ(v.tu0, 0.0f);
        EXPECT_EQ(v.tv1, 0.0f);
    }
}

TEST_F(D3DVertexBufferTest, LargeGroupsGoInSeveralDrawsThatSplitBetweenPolygons) {
    // Quads take six slots, which do not divide the capacity; 70,000 vertices in all.
    const int quads = 70000 / 6 + 1;
    // 11,667 quads make 70,002 slots, more than one batch may hold, so the group has to split
    // without the caller asking.
    for (int q = 0; q < quads; ++q) AddPolygon(4, q);
    buffer->Flush();
    const std::vector<const CRecordingD3DDevice::Call*> draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    uint32_t total = 0;
    // Runs on across the draws, so the y check also shows that no quad is lost, repeated or out of
    // order at the split.
    int quad = 0;
    for (const CRecordingD3DDevice::Call* draw : draws) {
        EXPECT_LE(draw->count, CD3DVertexBuffer::kCapacity);
        EXPECT_EQ(draw->count % 6, 0u);
        total += draw->count;
        // Every quad arrives whole: (A, B, C), (C, A, D) of its own vertices.
        const std::vector<CD3DVertex> drawn = DrawnVertices(*draw);
        for (size_t first = 0; first < drawn.size(); first += 6, ++quad) {
            const float y = float(10 * quad);
            const float expected[] = {0, 1, 2, 2, 0, 3};
            for (int k = 0; k < 6; ++k) ASSERT_EQ(drawn[first + k].y, y + expected[k]) << quad;
        }
    }
    EXPECT_EQ(total, uint32_t(6 * quads));
    EXPECT_EQ(quad, quads);
}

TEST_F(D3DVertexBufferTest, PolygonLargerThanABatchGoesOnInTheNextDraw) {
    // 32,769 vertices take 98,301 slots: the fan carries on from its first and last vertices.
    const int vertices = 32769;
    buffer->BeginPolygon();
    // y alone names the vertex; a float holds whole numbers of this size exactly.
    for (int i = 0; i < vertices; ++i) buffer->AddVertex({0.0f, float(i), 0, 1});
    buffer->Flush();
    std::vector<std::vector<float>> triangles;
    for (const CRecordingD3DDevice::Call* draw : device.Draws()) {
        EXPECT_LE(draw->count, CD3DVertexBuffer::kCapacity);
        // A batch may end inside this fan but only between triangles; the reads of t + 1 and t + 2
        // below rely on it.
        ASSERT_EQ(draw->count % 3, 0u);
        const std::vector<CD3DVertex> drawn = DrawnVertices(*draw);
        for (size_t t = 0; t < drawn.size(); t += 3) {
            std::vector<float> ys{drawn[t].y, drawn[t + 1].y, drawn[t + 2].y};
            // Later triangles arrive as (i - 1, 0, i) but the first as (0, 1, 2). Sorting gives
            // both the form (0, i - 1, i), so slot order within a triangle is not compared here.
            std::sort(ys.begin(), ys.end());
            triangles.push_back(ys);
        }
    }
    // The same triangles as one fan: (0, i - 1, i) for every i from 2.
    ASSERT_EQ(triangles.size(), size_t(vertices - 2));
    for (int i = 2; i < vertices; ++i) {
        const std::vector<float> expected{0.0f, float(i - 1), float(i)};
        ASSERT_EQ(triangles[size_t(i - 2)], expected) << i;
    }
}

TEST_F(D3DVertexBufferTest, WithoutADeviceFlushOnlyRewinds) {
    // The buffer was built while the recording device was installed, so this test passes only if
    // the device is looked up after construction.
    SetDirect3DDevice(nullptr);
    AddPolygon(4);
    buffer->Flush();
    EXPECT_EQ(buffer->GetCount(), 0u);
    EXPECT_TRUE(device.m_Calls.empty());
}

} // namespace
