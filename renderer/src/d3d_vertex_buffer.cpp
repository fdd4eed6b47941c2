#include "renderer/d3d_vertex_buffer.h"

#include <algorithm>

CD3DVertexBuffer::CD3DVertexBuffer() : m_Vertices(kCapacity + 1) {
    StartSlot();
}

void CD3DVertexBuffer::AddVertex(const CVector4& position) {
    // The first three vertices of a polygon take a slot each, every later one three.
    while (m_Write + (m_Write - m_PolygonStart < 3 ? 1 : 3) > kCapacity) MakeRoom();

    CD3DVertex& v = m_Vertices[m_Write];
    v.x = position.x;
    v.y = position.y;
    v.z = position.z;
    v.rhw = position.w;
    if (m_UseColor)
        v.diffuse = m_Color;
    else if (m_UseAlpha)
        v.diffuse = (v.diffuse & 0x00FFFFFF) | m_Alpha;
    ++m_Write;
    if (m_Write - m_PolygonStart > 3) {
        const uint32_t added = m_Write - 1;
        m_Vertices[added + 1] = m_Vertices[m_PolygonStart];
        m_Vertices[added + 2] = m_Vertices[added];
        m_Vertices[added] = m_Vertices[added - 1];
        m_Write += 2;
    }
    StartSlot();
}

void CD3DVertexBuffer::AddScreenVertex(const CVector3& point) {
    AddVertex({point.x, point.y, 1.0f - point.z, point.z});
}

void CD3DVertexBuffer::MakeRoom() {
    if (m_PolygonStart > 0) {
        // Whole polygons go now; the one being added moves to the front with its current slot.
        Draw(m_PolygonStart);
        std::copy(m_Vertices.begin() + m_PolygonStart, m_Vertices.begin() + m_Write + 1,
                  m_Vertices.begin());
        m_Write -= m_PolygonStart;
        m_PolygonStart = 0;
        return;
    }
    // One polygon fills the buffer: its triangles go, and it goes on from its first and last
    // vertices, so the next vertex makes the same triangle (in another order).
    Draw(m_Write);
    m_Vertices[1] = m_Vertices[m_Write - 1];
    m_Vertices[2] = m_Vertices[m_Write];
    m_Write = 2;
}

void CD3DVertexBuffer::Draw(uint32_t count) {
    IDirect3DDevice3* device = GetDirect3DDevice();
    if (count == 0 || !device) return;
    device->DrawPrimitive(D3DPT_TRIANGLELIST, kD3DVertexFormat, m_Vertices.data(), count,
                          D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
}

void CD3DVertexBuffer::Flush() {
    Draw(m_Write);
    Rewind();
}

void CD3DVertexBuffer::Rewind() {
    m_Write = 0;
    // A polygon start past the write position would make the next vertex copy slots before it.
    m_PolygonStart = 0;
    StartSlot();
}
