#pragma once

#include "gfx2d/pixel_format.h"
#include "platform/direct3d_device.h"
#include "platform/gl_context.h"
#include "platform/surface.h"

#include <memory>
#include <string>
#include <vector>

// The Direct3D device of this platform, drawn with OpenGL 3.3. It renders into the screen's
// surface and its depth surface as a card renders into video memory: before it draws, it takes
// whatever the program changed in either surface since, and at every EndScene (or after a draw
// or a clear outside a scene) it writes the frame back, so that 2D drawing, captures and Flip
// see what it drew. What Direct3D leaves to a device, this one does so:
//  - pre-transformed vertices: w = 1/rhw (1 when rhw is not a positive finite number), so that
//    colours and texture coordinates interpolate perspective-correctly; pixel centres lie on
//    integer coordinates; only triangle lists are drawn;
//  - texture stage 0 alone: SELECTARG1, SELECTARG2, MODULATE, MODULATE2X (saturating) and
//    DISABLE (the diffuse colour); any other operation modulates. Arguments are the diffuse
//    colour (CURRENT too) and the texture; a stage without a texture samples opaque white;
//  - the alpha test compares the alpha byte with ALPHAREF's low byte; blends ZERO to
//    BOTHINVSRCALPHA; depth comparisons as ZFUNC, test and write enabled apart, z clamped
//    to 0..1 before the test;
//  - point or linear filters, the surface's own mip levels, the four address modes;
//  - culling, fog and specular are off whatever the states say;
//  - the depth surface's values are the depth z = zA - zB / z_view the callers pass (0 on the
//    near plane, 1 on the far one). A 16-bit surface holds z x 65536, truncated, the scale in
//    which the panorama writes its depth there in software (its camera's depth offset x 65536
//    less depth factor x 65536 / z_view, kept to 16 bits): a value v stands for v / 65536. The
//    top value 0xFFFF stands for 1 itself, the far plane, so that a surface cleared to 1 reads
//    back as 1. With a 16-bit surface the device's depth buffer is 16-bit too: each depth it
//    draws is rounded to the nearest 1/65536 before it is tested and written, so that a depth
//    written back and taken again tests equal to the same triangle drawn again.
// The frame is kept at 8 bits a channel until it is written back, truncated to the surface's
// format as the 2D drawing truncates colours.
class CGLDirect3DDevice final : public IDirect3DDevice3 {
public:
    // A device drawing into `colour` (16- or 32-bit RGB) and, when given, `depth` (a depth
    // format). Null, with the reason, when the context lacks what the device needs.
    static std::unique_ptr<CGLDirect3DDevice> Create(std::unique_ptr<CGLContext> context,
                                                     CSurfacePointer colour, CSurfacePointer depth,
                                                     std::string& why);
    ~CGLDirect3DDevice() override;
    CGLDirect3DDevice(const CGLDirect3DDevice&) = delete;
    CGLDirect3DDevice& operator=(const CGLDirect3DDevice&) = delete;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state,
                                 uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DTexture2* texture) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertexFormat, const void* vertices,
                          uint32_t count, uint32_t flags) override;
    HRESULT SetViewport(const CRect& rect) override;
    HRESULT Clear(uint32_t flags, uint32_t colour, float depth) override;
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;

    // What this device offers: blend, alpha-comparison, texture-operation caps, 16-bit depth and
    // 1024-texel textures.
    static D3DDEVICEDESC Description();
    // The texture formats it samples, in the order it lists them.
    static std::vector<CPixelFormat> TextureFormats();

    // The frame as the device holds it, 0xAARRGGBB from the top row down, and its depths.
    std::vector<uint32_t> ReadColour();
    std::vector<float> ReadDepth();
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;

    struct CImpl;

private:
    explicit CGLDirect3DDevice(std::unique_ptr<CImpl> impl);
    std::unique_ptr<CImpl> m;
};
