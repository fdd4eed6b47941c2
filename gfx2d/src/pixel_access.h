#pragma once

#include <cstdint>
#include <cstring>

// Loads and stores one pixel of 1 to 4 bytes, low byte first, at any alignment.
template <int Bytes> inline uint32_t LoadPixel(const uint8_t* address) {
    if constexpr (Bytes == 1) {
        return *address;
    } else if constexpr (Bytes == 2) {
        uint16_t value;
        std::memcpy(&value, address, 2);
        return value;
    } else if constexpr (Bytes == 3) {
        return uint32_t(address[0]) | uint32_t(address[1]) << 8 | uint32_t(address[2]) << 16;
    } else {
        uint32_t value;
        std::memcpy(&value, address, 4);
        return value;
    }
}

template <int Bytes> inline void StorePixel(uint8_t* address, uint32_t value) {
    if constexpr (Bytes == 1) {
        *address = static_cast<uint8_t>(value);
    } else if constexpr (Bytes == 2) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(address, &narrow, 2);
    } else if constexpr (Bytes == 3) {
        address[0] = static_cast<uint8_t>(value);
        address[1] = static_cast<uint8_t>(value >> 8);
        address[2] = static_cast<uint8_t>(value >> 16);
    } else {
        std::memcpy(address, &value, 4);
    }
}

// Calls f.template operator()<Bytes>() for a storage size of 1 to 4 bytes; false for others.
template <typename F> inline bool DispatchBytes(uint32_t bytes, F&& f) {
    switch (bytes) {
    case 1:
        f.template operator()<1>();
        return true;
    case 2:
        f.template operator()<2>();
        return true;
    case 3:
        f.template operator()<3>();
        return true;
    case 4:
        f.template operator()<4>();
        return true;
    default:
        return false;
    }
}

// Image bytes per pixel when the depth is 8, 16, 24 or 32 bits, else 0.
inline uint32_t StoredBytes(uint32_t bpp) {
    return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 ? bpp / 8 : 0;
}
