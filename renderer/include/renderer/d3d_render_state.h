#pragma once

#include <cstdint>

// The Direct3D drawer's material settings, owned by the scene renderer.
class CD3DRenderState {
public:
    // Logs (on the debug stream) the device's blend capabilities, decides whether MODULATE2X is
    // usable and puts the current Direct3D device into the renderer's default states. Without a
    // device it only clears m_Modulate2x.
    void SetupDirect3DDevice();

    // The running colour of material-less groups: each advances it by 0x00102030.
    uint32_t m_GroupColor = 0;
    // The device combines by MODULATE2X and takes textures wider than 256 texels.
    bool m_Modulate2x = false;
    // Opaque textured faces are the texture times the vertex colour, else the texture alone.
    bool m_Modulate = false;
    // The faces of the batch use the depth buffer.
    bool m_Depth = false;
};
