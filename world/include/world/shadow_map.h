#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine3d/bounds.h"
#include "engine3d/frame.h"

// A module's shadow map (".smc"), little-endian: width W and height H in cells (uint32 each), 36
// reserved bytes, then W x H bits packed as TGP data. Bit W * v + u is bit (index mod 32) of
// 32-bit word index / 32; a clear bit marks a shadowed cell.
class CShadowMap {
public:
    static constexpr uint32_t kHeaderSize = 44;
    static constexpr uint32_t kReservedSize = 36;
    // Larger sides are no map: the cell index then always fits 32 bits.
    static constexpr uint32_t kMaxSide = 65535;

    // A missing file, or one shorter than the header, leaves the map without payload.
    bool Load(const char* path);
    bool LoadContent(std::span<const uint8_t> bytes);
    // The unpacked bits, W x H / 8 bytes (rounded down) of them and room for every cell; none
    // without payload, with a side past the bound, or when the payload does not unpack to
    // exactly W x H / 8 bytes.
    std::optional<std::vector<uint32_t>> Unpack() const;
    void Free();

    bool HasPayload() const { return m_HasPayload; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    const uint8_t* GetReserved() const { return m_Reserved; }

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint8_t m_Reserved[kReservedSize] = {};
    std::vector<uint8_t> m_Payload;
    bool m_HasPayload = false;
};

// The bits of a module's map while the module is active, laid over its collision scene: the
// map is centred on the origin of the scene's frame and stretched over the width and depth of
// the scene's bounds.
class CShadowBits {
public:
    // Unpacks the map and sets the scales from the bounds (corners in the scene's frame). A map
    // that does not unpack, or bounds without width or depth, give no bits.
    bool Activate(const CShadowMap& map, const CAxisBox& bounds);
    void Free();
    bool IsUnpacked() const { return m_Bits.has_value(); }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }

    // True when the world point stands on a shadowed cell; false without bits and outside the
    // map.
    bool Test(CFrame& sceneFrame, const CVector3& point) const;

private:
    std::optional<std::vector<uint32_t>> m_Bits;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    float m_ScaleX = 0.0f;
    float m_ScaleY = 0.0f;
};
