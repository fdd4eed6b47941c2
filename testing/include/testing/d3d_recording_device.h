#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/direct3d_device.h"

// A texture that the device only records by its address.
class CFakeD3DTexture : public IDirect3DTexture2 {};

// A Direct3D device that draws nothing: it records every call in order, keeps the states as they
// stand after the calls, and copies the vertices of every draw, so the back end's tests can check
// calls, states and vertices exactly. Every call answers `m_Result`.
class CRecordingD3DDevice : public IDirect3DDevice3 {
public:
    struct Call {
        std::string text;              // e.g. "SetRenderState 27 1", "DrawPrimitive 4 0x2c4 6 0x18"
        std::vector<uint8_t> vertices; // DrawPrimitive: the vertices' bytes
        uint32_t count = 0;            // DrawPrimitive: the number of vertices
    };

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    // Recorded as "GetRenderState 14"; answers the value set last, 0 for a state never set.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                 uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DTexture2* texture) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertexFormat, const void* vertices,
                          uint32_t count, uint32_t flags) override;
    HRESULT SetViewport(const CRect& rect) override;
    HRESULT Clear(uint32_t flags, uint32_t colour, float depth) override;
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;

    // The bytes one vertex of a format takes (position, colours, texture pairs).
    static uint32_t VertexSize(uint32_t vertexFormat);

    // The texts of the calls, in order, and the draws alone.
    std::vector<std::string> Texts() const;
    std::vector<const Call*> Draws() const;
    void Forget() { m_Calls.clear(); }

    // The value a state holds now; `missing` when it was never set.
    uint32_t RenderState(D3DRENDERSTATETYPE state, uint32_t missing = 0xDEADBEEF) const;
    uint32_t StageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                        uint32_t missing = 0xDEADBEEF) const;
    IDirect3DTexture2* Texture(uint32_t stage) const;

    std::vector<Call> m_Calls;
    std::map<uint32_t, uint32_t> m_RenderStates;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_StageStates;
    std::map<uint32_t, IDirect3DTexture2*> m_Textures;
    D3DDEVICEDESC m_Hardware;
    D3DDEVICEDESC m_Software;
    HRESULT m_Result = DD_OK;
};

// Installs a device as the platform's current Direct3D device for a scope.
class CScopedD3DDevice {
public:
    explicit CScopedD3DDevice(IDirect3DDevice3* device) : m_pPrevious(GetDirect3DDevice()) {
        SetDirect3DDevice(device);
    }
    ~CScopedD3DDevice() { SetDirect3DDevice(m_pPrevious); }
    CScopedD3DDevice(const CScopedD3DDevice&) = delete;
    CScopedD3DDevice& operator=(const CScopedD3DDevice&) = delete;

private:
    IDirect3DDevice3* m_pPrevious;
};
