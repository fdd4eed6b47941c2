#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/decoder_library.h"

// The video pictures are decoded by a per-width decoder library with three entry points. The
// original libraries are not ours to have: the built-in library that LoadDLL gives under their
// names has the same entry points and reads pictures in encodings of our own. Key pictures:
//   "OVK1", u16 width, u16 height, then packets until width x height r5g6b5 pixels are given:
//   a byte n < 128 is followed by n + 1 literal u16 pixels; n >= 128 by one u16 pixel repeated
//   n - 126 times. Numbers are little-endian. A 15-bit decoder drops green's lowest bit; a 24-bit
//   one writes three bytes a pixel, blue, green, red, each channel shifted up to 8 bits.
// Any other payload is reported as undecodable (the caller names the file).
namespace ZqvKeyPicture {
inline constexpr char kTag[4] = {'O', 'V', 'K', '1'};
inline constexpr size_t kHeaderSize = 8;
// True when the payload starts like one of our key pictures.
bool IsOurs(std::span<const uint8_t> payload);
// Encodes a picture of r5g6b5 pixels, rows from the top.
std::vector<uint8_t> Encode(uint32_t width, uint32_t height, std::span<const uint16_t> pixels);
// Decodes into width x height pixels of 15, 16 or 24 bits, rows one after the other. False,
// writing nothing past the picture, for another depth, a payload of another size or encoding or
// one that ends early.
bool Decode(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
            uint32_t bitsPerPixel, void* destination);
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
            uint32_t bitsPerPixel, const void* reference, void* destination);
} // namespace ZqvDeltaPicture

// The module-wide record of one width's decoder library, shared by every user of the width.
struct CZqvDllRecord {
    CDllModule* module = nullptr;
    ZqvInitProc init = nullptr;
    ZqvDecodeFrameProc decodeFrame = nullptr;
    ZqvCleanupProc cleanup = nullptr;
    int useCount = 0;
};

// One width's decoder library as the panoramas use it. The libraries are loaded by their file
// names ("KX6_512.dll", ...); every failure is thrown as the domain error.
class CZqvDll {
public:
    virtual ~CZqvDll() = default;
    // Decodes one picture without a previous one; true when the library reports success.
    virtual bool Decode(const void* payload, size_t payloadSize, void* destination) = 0;

protected:
    // Loads the library into the record and looks up its three entry points. A missing one
    // unloads it again before the exception leaves; the messages name the loading constructor.
    static void Load(const char* fileName, CZqvDllRecord& record);
    // Cleanup (when known), then the library freed and the record's handle and addresses cleared.
    static void Unload(CZqvDllRecord& record);
};

// The decoder of one picture width (the panoramas make one of 512 x 512 for each panorama).
// Widths other than 512, 640, 800 and 1024 throw
// "CZqvDll::CZqvDll (): taille décompression non supportée ()..." and load nothing.
class CZqvDecoder {
public:
    CZqvDecoder(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    CZqvDecoder(const CZqvDecoder&) = delete;
    CZqvDecoder& operator=(const CZqvDecoder&) = delete;
    ~CZqvDecoder();

    // Decodes one key picture into width x height pixels of the library's depth; true on success.
    bool Decode(const void* payload, size_t payloadSize, void* destination);
    void Release();
    uint32_t BitsPerPixel() const { return m_BitsPerPixel; }

private:
    CZqvDll* m_pDll = nullptr;
    uint32_t m_BitsPerPixel = 0;
};

// A copy of a width's record (an empty one for another width), for tests.
CZqvDllRecord GetZqvDllRecord(uint32_t width);
