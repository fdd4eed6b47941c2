#include "world/shadow_map.h"

#include <cmath>
#include <cstring>

#include "foundation/virtual_file.h"
#include "gfx2d/tgp.h"
#include "world/decor_point.h"

namespace {

uint32_t Dword(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// A packed match yields at most 257 bytes from 3 bytes and 2 control bits: a payload this many
// times shorter than the map cannot unpack to it.
constexpr uint64_t kMostUnpackedPerByte = 128;

} // namespace

bool CShadowMap::Load(const char* path) {
    Free();
    CVirtualFile file;
    if (!path || !file.Open(path, kVfRead | kVfShareRead)) return false;
    const int64_t size = file.GetSize();
    if (size < kHeaderSize || size > 0x7FFFFFFF) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.Read(bytes.data(), static_cast<uint32_t>(size))) return false;
    return LoadContent(bytes);
}

bool CShadowMap::LoadContent(std::span<const uint8_t> bytes) {
    Free();
    if (bytes.size() < kHeaderSize) return false;
    m_Width = Dword(bytes.data());
    m_Height = Dword(bytes.data() + 4);
    std::memcpy(m_Reserved, bytes.data() + 8, kReservedSize);
    m_Payload.assign(bytes.begin() + kHeaderSize, bytes.end());
    m_HasPayload = true;
    return true;
}

void CShadowMap::Free() {
    m_Payload.clear();
    m_Payload.shrink_to_fit();
    m_HasPayload = false;
}

std::optional<std::vector<uint32_t>> CShadowMap::Unpack() const {
    if (!m_HasPayload || m_Width > kMaxSide || m_Height > kMaxSide) return std::nullopt;
    const uint64_t cells = uint64_t(m_Width) * m_Height;
    const uint64_t expected = cells / 8;
    if (expected > m_Payload.size() * kMostUnpackedPerByte) return std::nullopt;
    // Room for the last partial byte's cells too, which the packed bytes never reach (they read
    // as shadowed, their bits being clear).
    const uint64_t words = std::max((expected + 3) / 4, (cells + 31) / 32);
    std::vector<uint32_t> bits(static_cast<size_t>(words), 0);
    const std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(bits.data()), bits.size() * 4);
    const CTgpUnpackResult result = TgpUnpack(m_Payload, buffer);
    if (!result || result.count != expected) return std::nullopt;
    // The words are little-endian in the file.
    for (uint32_t& word : bits) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
        word = Dword(bytes);
    }
    return bits;
}

bool CShadowBits::Activate(const CShadowMap& map, const CAxisBox& bounds) {
    Free();
    const float width = bounds.max.x - bounds.min.x;
    const float depth = bounds.max.y - bounds.min.y;
    // A scene without extent (no bounds mesh) has no place for the map.
    if (!(width > 0.0f) || !(depth > 0.0f) || !std::isfinite(width) || !std::isfinite(depth))
        return false;
    m_Bits = map.Unpack();
    if (!m_Bits) return false;
    m_Width = map.GetWidth();
    m_Height = map.GetHeight();
    m_ScaleX = static_cast<float>(m_Width) / width;
    m_ScaleY = static_cast<float>(m_Height) / depth;
    return true;
}

void CShadowBits::Free() {
    m_Bits.reset();
    m_Width = m_Height = 0;
}

bool CShadowBits::Test(CFrame& sceneFrame, const CVector3& point) const {
    if (!m_Bits) return false;
    const CVector3 q = PointInFrame(sceneFrame, point);
    const float u = q.x * m_ScaleX + static_cast<float>(m_Width / 2);
    const float v =
        static_cast<float>(m_Height) - (q.y * m_ScaleY + static_cast<float>(m_Height / 2));
    // Written so that a point that is no number falls outside too.
    if (!(u >= 0.0f && v >= 0.0f && u < static_cast<float>(m_Width) &&
          v < static_cast<float>(m_Height)))
        return false;
    const uint64_t index = uint64_t(m_Width) * uint64_t(v) + uint64_t(u);
    const std::vector<uint32_t>& bits = *m_Bits;
    if (index / 32 >= bits.size()) return false;
    return (bits[index / 32] >> (index % 32) & 1) == 0;
}
