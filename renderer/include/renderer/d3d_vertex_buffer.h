#pragma once

#include <cstdint>
#include <vector>

#include "platform/direct3d_device.h"
#include "renderer/render_values.h"

// One pre-transformed, pre-lit vertex as the device reads it (format D3DFVF_XYZRHW | DIFFUSE |
// SPECULAR | TEX2).
struct CD3DVertex {
    float x = 0.0f, y = 0.0f; // screen pixels
    float z = 0.0f;           // depth, 0 near to 1 far
    float rhw = 0.0f;         // 1 / camera depth
    uint32_t diffuse = 0;     // 0xAARRGGBB
    uint32_t specular = 0;
    float tu0 = 0.0f, tv0 = 0.0f;
    float tu1 = 0.0f, tv1 = 0.0f;
};
static_assert(sizeof(CD3DVertex) == 40);

constexpr uint32_t kD3DVertexFormat =
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// Collects polygons as independent triangles and sends them to the current Direct3D device as one
// triangle list per flush. Callers write a vertex's fields into the current slot, then add it;
// from a polygon's fourth vertex on, each vertex becomes the triangle (previous, first, new).
// Render states are the flushing caller's business.
class CD3DVertexBuffer {
public:
    // The most vertices one draw takes.
    static constexpr uint32_t kCapacity = 65535;

    CD3DVertexBuffer();

    void BeginPolygon() { m_PolygonStart = m_Write; }
    void SetColor(uint32_t argb) {
        m_Color = argb;
        m_Alpha = argb & 0xFF000000;
    }
    void SetTexCoord(const CVector2& uv) {
        Current().tu0 = uv.u;
        Current().tv0 = uv.v;
    }
    void SetTexCoord2(const CVector2& uv) {
        Current().tu1 = uv.u;
        Current().tv1 = uv.v;
    }
    void SetDiffuse(const CVector4& rgba) { Current().diffuse = PackColor(rgba); }
    void SetSpecular(const CVector4& rgba) { Current().specular = PackColor(rgba); }
    // (x, y, z, rhw).
    void AddVertex(const CVector4& position);
    // (x, y, q): z = 1 - q, rhw = q.
    void AddScreenVertex(const CVector3& point);
    // Draws what the buffer holds, if anything, and rewinds it.
    void Flush();
    // Forgets what the buffer holds without drawing it (the start of a scene).
    void Rewind();

    // The slot the next vertex goes into. Its diffuse starts white and its other fields 0, so a
    // caller that writes no colour or coordinates gets those.
    CD3DVertex& Current() { return m_Vertices[m_Write]; }
    uint32_t GetCount() const { return m_Write; }
    const CD3DVertex* GetVertices() const { return m_Vertices.data(); }

    uint32_t m_Color = 0;
    uint32_t m_Alpha = 0;
    uint8_t m_UseColor = 0; // every added vertex takes m_Color
    uint8_t m_UseAlpha = 0; // every added vertex keeps its RGB and takes m_Alpha

private:
    void Draw(uint32_t count);
    // Frees room for the next vertex: draws the polygons before the current one and moves the
    // current one to the front, so no draw passes kCapacity vertices.
    void MakeRoom();
    void StartSlot() { m_Vertices[m_Write] = CD3DVertex{0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0}; }

    // One slot more than a draw takes: the current slot of a full buffer.
    std::vector<CD3DVertex> m_Vertices;
    uint32_t m_Write = 0;
    uint32_t m_PolygonStart = 0;
};
