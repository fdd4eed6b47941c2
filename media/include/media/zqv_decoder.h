#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The video pictures are decoded by a per-width decoder library with three entry points. The
// original libraries are not ours to have: the built-in library below has the same entry points
// and reads key pictures in an encoding of our own:
//   "OVK1", u16 width, u16 height, then packets until width x height r5g6b5 pixels are given:
//   a byte n < 128 is followed by n + 1 literal u16 pixels; n >= 128 by one u16 pixel repeated
//   n - 126 times. Numbers are little-endian. A 15-bit decoder drops green's lowest bit.
// Any other payload is reported as undecodable (the caller names the file).
namespace ZqvKeyPicture {
inline constexpr char kTag[4] = {'O', 'V', 'K', '1'};
inline constexpr size_t kHeaderSize = 8;
// True when the payload starts like one of our key pictures.
bool IsOurs(std::span<const uint8_t> payload);
// Encodes a picture of r5g6b5 pixels, rows from the top.
std::vector<uint8_t> Encode(uint32_t width, uint32_t height, std::span<const uint16_t> pixels);
// Decodes into width x height 16-bit pixels (r5g5b5 when bitsPerPixel is 15). False, writing
// nothing past the picture, for a payload of another size or encoding or one that ends early.
bool Decode(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
            uint32_t bitsPerPixel, uint16_t* destination);
} // namespace ZqvKeyPicture

// Movie pictures after the first may be delta pictures, which take runs from the previous
// decoded picture (the reference) so that a decoder given the wrong reference shows it:
//   "OVD1", u16 width, u16 height, then packets until width x height pixels are given:
//   a byte n < 128 is followed by n + 1 literal u16 pixels; 128 <= n < 192 by one u16 pixel
//   repeated n - 126 times; n >= 192 copies n - 191 pixels from the reference at the same place.
// Literal and repeated pixels are r5g6b5 (converted for a 15-bit decoder); copied ones are taken
// as the reference holds them.
namespace ZqvDeltaPicture {
inline constexpr char kTag[4] = {'O', 'V', 'D', '1'};
bool IsOurs(std::span<const uint8_t> payload);
// Encodes pixels against the reference (both r5g6b5, rows from the top).
std::vector<uint8_t> Encode(uint32_t width, uint32_t height, std::span<const uint16_t> pixels,
                            std::span<const uint16_t> reference);
// False for another size or encoding, a payload that ends early or a missing reference; nothing
// is written past the picture.
bool Decode(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
            uint32_t bitsPerPixel, const uint16_t* reference, uint16_t* destination);
} // namespace ZqvDeltaPicture

// The three entry points of a decoder library as the built-in one provides them. The payload
// size travels beside the address, which the original entry points did not need to know.
extern "C" {
int ZQVPI_Init(int bitsPerPixel, int height, int width, const void* header);
int ZQVPI_DecodeFrame(const void* payload, size_t payloadSize, const void* previous,
                      void* destination);
int ZQVPI_Cleanup();
}

// One width's shared decoder library: every object of a width uses the same instance, loaded
// with the first and freed with the last.
class CZqvDll {
public:
    virtual ~CZqvDll() = default;
    virtual bool Decode(const void* payload, size_t payloadSize, void* destination) = 0;
};

// The decoder of one picture width, as the panoramas use it (512 x 512 faces). Widths other than
// 512, 640, 800 and 1024 throw "CZqvDll::CZqvDll (): taille décompression non supportée ()...".
class CZqvDecoder {
public:
    CZqvDecoder(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    CZqvDecoder(const CZqvDecoder&) = delete;
    CZqvDecoder& operator=(const CZqvDecoder&) = delete;
    ~CZqvDecoder();

    // Decodes one key picture into width x height 16-bit pixels; true on success.
    bool Decode(const void* payload, size_t payloadSize, void* destination);
    void Release();
    uint32_t BitsPerPixel() const { return m_BitsPerPixel; }

private:
    CZqvDll* m_pDll = nullptr;
    uint32_t m_BitsPerPixel = 0;
};

// Test view of a width's shared library: how many objects use it and how often it was set up.
struct CZqvLibraryStats {
    int useCount = 0;
    int initCalls = 0;
    int cleanupCalls = 0;
};
CZqvLibraryStats GetZqvLibraryStats(uint32_t width);
