#pragma once

#include "gfx2d/rect.h"
#include "platform/directx.h"
#include "platform/exception.h"

#include <cstdint>

// The Direct3D device the mesh renderer's hardware path draws through: the calls it makes of
// DirectX 6's IDirect3DDevice3, with the same values. The device of this platform is a stand-in
// of our own; what the callers leave to it is fixed here:
//  - pixels whose centre lies inside a triangle are drawn, ties by the top-left rule;
//  - the viewport is also the scissor rectangle (the callers never clip against the sides);
//  - z is clamped to 0..1 before the depth test;
//  - fog and specular are never set by the callers and stay off.

// Primitive types and the one vertex format the callers pass.
enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLELIST = 4 };
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
constexpr uint32_t D3DFVF_TEX2 = 0x200;
constexpr uint32_t D3DDP_DONOTUPDATEEXTENTS = 0x08;
constexpr uint32_t D3DDP_DONOTLIGHT = 0x10;

enum D3DRENDERSTATETYPE : uint32_t {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
};

enum : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
};
enum : uint32_t { D3DTA_DIFFUSE = 0, D3DTA_TEXTURE = 2 };
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_BOTHSRCALPHA = 12,
};
enum : uint32_t { D3DCMP_LESSEQUAL = 4, D3DCMP_GREATEREQUAL = 7 };
enum : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : uint32_t { D3DCULL_NONE = 1 };
enum : uint32_t { D3DTADDRESS_WRAP = 1 };
enum : uint32_t { D3DTFG_LINEAR = 2, D3DTFN_LINEAR = 2, D3DTFP_LINEAR = 3 };

// Capability bits the device set-up reads (D3DDEVICEDESC's triangle and texture caps).
constexpr uint32_t D3DPBLENDCAPS_SRCALPHA = 0x10;
constexpr uint32_t D3DPBLENDCAPS_INVSRCALPHA = 0x20;
constexpr uint32_t D3DPBLENDCAPS_BOTHSRCALPHA = 0x800;
constexpr uint32_t D3DPBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
constexpr uint32_t D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT = 0x80000;
constexpr uint32_t D3DTEXOPCAPS_MODULATE2X = 0x10;

// Flags of Clear.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;

// A texture the device samples: made by the device from a surface's pixels.
class IDirect3DTexture2 {
public:
    virtual ~IDirect3DTexture2() = default;
};

class IDirect3DDevice3 {
public:
    virtual ~IDirect3DDevice3() = default;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) = 0;
    // The value a render state holds now, so that a pass can put back what it changed.
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                         uint32_t value) = 0;
    // Null unbinds the stage.
    virtual HRESULT SetTexture(uint32_t stage, IDirect3DTexture2* texture) = 0;
    // Draws `count` vertices of the given format from `vertices` (pre-transformed: x, y in
    // pixels, z 0..1, rhw the reciprocal of the camera depth).
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertexFormat,
                                  const void* vertices, uint32_t count, uint32_t flags) = 0;
    // The viewport, inclusive screen rectangle; also the scissor rectangle.
    virtual HRESULT SetViewport(const CRect& rect) = 0;
    // Fills the viewport's colour (D3DCLEAR_TARGET, 0xAARRGGBB) and/or depth (D3DCLEAR_ZBUFFER).
    virtual HRESULT Clear(uint32_t flags, uint32_t colour, float depth) = 0;
    // The hardware and software descriptions of the device.
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) = 0;
};

// The device of the open Direct3D display; null on a software display. The window installs it
// when it creates its device and clears it when it releases it; tests install their own.
IDirect3DDevice3* GetDirect3DDevice();
void SetDirect3DDevice(IDirect3DDevice3* device);
