#include <cstddef>
#include <cstdint>
#include <span>

#include "engine3d/frame.h"
#include "world/shadow_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CShadowMap map;
    if (!map.LoadContent(std::span<const uint8_t>(data, size))) return 0;
    CAxisBox bounds;
    bounds.Grow({-3.0f, -2.0f, 0.0f});
    bounds.Grow({5.0f, 2.5f, 1.0f});
    CShadowBits bits;
    if (!bits.Activate(map, bounds)) return 0;
    // A sweep over the map and past its edges, as the renderer's entities would stand.
    for (float x = -6.0f; x <= 6.0f; x += 0.37f)
        for (float y = -4.0f; y <= 4.0f; y += 0.41f) bits.Test(RootFrame(), {x, y, 0.0f});
    return 0;
}
