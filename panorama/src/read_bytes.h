/*
 * Assembles 32-bit fields byte by byte, lowest byte first, so neither host byte order nor buffer
 * alignment matters.
 */
#pragma once

#include <cstdint>
#include <cstring>

// Little-endian fields of a panorama's files.
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float GetFloat(const uint8_t* p) {
    const uint32_t bits = Get32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
