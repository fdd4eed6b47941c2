/*
 * Packs 16-bit pictures into run-length packets and unpacks them at 15, 16 or 24 bits, and also
 * drives external decoder libraries chosen by picture width. A payload is a 4-byte tag, the width
 * and height, then packets until each pixel is covered. A key picture stands alone, while a delta
 * picture can also copy pixels from a reference, and both go through one DecodePackets template.
 * Separately, CZqvDecoder hands payloads to the library for its width through a record shared and
 * counted among the decoders of that width.
 */
#include "media/zqv_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/errors.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Where the decoder writes: 16-bit pixels (r5g5b5 for 15 bits) or 24-bit ones, three bytes
// blue, green, red, each channel of the r5g6b5 pixel shifted up with its low bits clear.
template <uint32_t Depth> struct CPixelOut {
    static constexpr size_t kBytes = Depth == 24 ? 3 : 2;
    static void Put(uint8_t* at, uint16_t p) {
        if constexpr (Depth == 24) {
            // The casts to a byte drop the bits of the higher channels: 0xFFFF gives 0xF8, 0xFC
            // and 0xF8.
            at[0] = uint8_t(p << 3);
            at[1] = uint8_t((p >> 5) << 2);
            at[2] = uint8_t((p >> 11) << 3);
        } else {
            // Red and green move down one bit and green loses its lowest, while blue stays: 0xFFFF
            // becomes 0x7FFF.
            const uint16_t value = Depth == 15 ? uint16_t(((p >> 1) & 0x7FE0) | (p & 0x1F)) : p;
            std::memcpy(at, &value, sizeof value);
        }
    }
};

// The packets of both picture kinds. Bytes from 128 are runs and, for a delta picture, those
// from 192 copies from the reference.
template <uint32_t Depth>
bool DecodePackets(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
                   const uint8_t* reference, uint8_t* destination) {
    using Out = CPixelOut<Depth>;
    const size_t count = size_t(width) * height;
    // No byte reaches 256, so without a reference the values from 192 up are runs as well.
    const unsigned copyFrom = reference ? 192 : 256;
    // Packets start after the 8-byte header, whose presence the caller has checked. Each packet is
    // measured against both the pixels still to write and the bytes still to read before it is
    // used, so a bad payload ends in false without leaving either buffer; the pixels written until
    // then stay in the destination.
    size_t at = 8, written = 0;
    while (written < count) {
        if (at >= payload.size()) return false;
        const uint8_t n = payload[at++];
        if (n < 128) {
            // Lengths follow from the first byte: 0 to 127 mean 1 to 128 literal pixels, 128 and
            // up mean runs from 2 pixels, and 192 to 255 mean 1 to 64 copied ones in a delta
            // picture.
            const size_t literal = size_t(n) + 1;
            if (literal > count - written || payload.size() - at < literal * 2) return false;
            for (size_t k = 0; k < literal; ++k, at += 2, ++written)
                Out::Put(destination + written * Out::kBytes, Get16(payload.data() + at));
        } else if (n < copyFrom) {
            const size_t run = size_t(n) - 126;
            if (run > count - written || payload.size() - at < 2) return false;
            const uint16_t value = Get16(payload.data() + at);
            at += 2;
            for (size_t k = 0; k < run; ++k, ++written)
                Out::Put(destination + written * Out::kBytes, value);
        } else {
            const size_t copy = size_t(n) - 191;
            if (copy > count - written) return false;
            // The reference may be the destination itself (a decoder with one picture).
            std::memmove(destination + written * Out::kBytes, reference + written * Out::kBytes,
                         copy * Out::kBytes);
            written += copy;
        }
    }
    return true;
}

bool DecodePackets(std::span<const uint8_t> payload, const char* tag, uint32_t width,
                   uint32_t height, uint32_t bitsPerPixel, const void* reference,
                   void* destination) {
    // The size in the header must match the caller's, because the destination is sized from the
    // caller's and filled without gaps between rows. The reference must have the same depth as the
    // destination, since copies move finished pixels.
    if (payload.size() < 8 || std::memcmp(payload.data(), tag, 4) != 0 ||
        Get16(payload.data() + 4) != width || Get16(payload.data() + 6) != height)
        return false;
    const auto* from = static_cast<const uint8_t*>(reference);
    auto* to = static_cast<uint8_t*>(destination);
    switch (bitsPerPixel) {
    case 15:
        return DecodePackets<15>(payload, width, height, from, to);
    case 16:
        return DecodePackets<16>(payload, width, height, from, to);
    case 24:
        return DecodePackets<24>(payload, width, height, from, to);
    default:
        return false;
    }
}

} // namespace

namespace ZqvKeyPicture {

bool IsOurs(std::span<const uint8_t> payload) {
    return payload.size() >= kHeaderSize && std::memcmp(payload.data(), kTag, 4) == 0;
}

std::vector<uint8_t> Encode(uint32_t width, uint32_t height, std::span<const uint16_t> pixels) {
    std::vector<uint8_t> out(kTag, kTag + 4);
    Put16(out, width);
    Put16(out, height);
    // Pixels past width * height are ignored. With fewer, the packets end early and Decode refuses
    // the payload.
    const size_t count = std::min<size_t>(pixels.size(), size_t(width) * height);
    size_t i = 0;
    while (i < count) {
        // The limit of 129 makes the largest run byte 126 + 129 = 255.
        size_t run = 1;
        while (i + run < count && run < 129 && pixels[i + run] == pixels[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(126 + run));
            Put16(out, pixels[i]);
            i += run;
            continue;
        }
        // A literal stops before two equal pixels so that they can open a run. For A B B B the
        // literal holds A alone, as byte 0 and A, and the run follows as byte 129 and B.
        size_t literal = 1;
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && pixels[i + literal] == pixels[i + literal + 1]))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        for (size_t k = 0; k < literal; ++k) Put16(out, pixels[i + k]);
        i += literal;
    }
    return out;
}

bool Decode(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
            uint32_t bitsPerPixel, void* destination) {
    return DecodePackets(payload, kTag, width, height, bitsPerPixel, nullptr, destination);
}

} // namespace ZqvKeyPicture

namespace ZqvDeltaPicture {

bool IsOurs(std::span<const uint8_t> payload) {
    return payload.size() >= ZqvKeyPicture::kHeaderSize &&
           std::memcmp(payload.data(), kTag, 4) == 0;
}

std::vector<uint8_t> Encode(uint32_t width, uint32_t height, std::span<const uint16_t> pixels,
                            std::span<const uint16_t> reference) {
    std::vector<uint8_t> out(kTag, kTag + 4);
    Put16(out, width);
    Put16(out, height);
    const size_t count = std::min<size_t>(pixels.size(), size_t(width) * height);
    // A pixel beyond the end of the reference counts as changed, so a short reference leads to
    // runs and literals there.
    auto same = [&](size_t i) { return i < reference.size() && reference[i] == pixels[i]; };
    size_t i = 0;
    while (i < count) {
        // Copies are tried first, as one byte stands for up to 64 pixels; 191 + 64 is 255, the
        // largest byte.
        size_t copy = 0;
        while (i + copy < count && copy < 64 && same(i + copy)) ++copy;
        if (copy > 0) {
            out.push_back(uint8_t(191 + copy));
            i += copy;
            continue;
        }
        // Runs end at 65 pixels because 126 + 65 = 191 is the last byte below the copies. They
        // also end at a pixel that matches the reference, which a copy can then take.
        size_t run = 1;
        while (i + run < count && run < 65 && pixels[i + run] == pixels[i] && !same(i + run)) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(126 + run));
            Put16(out, pixels[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < count && literal < 128 && !same(i + literal) &&
               !(i + literal + 1 < count && pixels[i + literal] == pixels[i + literal + 1]))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        for (size_t k = 0; k < literal; ++k) Put16(out, pixels[i + k]);
        i += literal;
    }
    return out;
}

bool Decode(std::span<const uint8_t> payload, uint32_t width, uint32_t height,
            uint32_t bitsPerPixel, const void* reference, void* destination) {
    // A null reference is refused here, since DecodePackets would read the copy bytes as runs.
    return reference != nullptr &&
           DecodePackets(payload, kTag, width, height, bitsPerPixel, reference, destination);
}

} // namespace ZqvDeltaPicture

namespace {

// The module-wide records, one a width, with the library file each loads.
struct CZqvDllFile {
    uint32_t width;
    const char* fileName;
};
constexpr CZqvDllFile kZqvDllFiles[] = {
    {512, "KX6_512.dll"}, {640, "KX6_640.dll"}, {800, "KX6_800.dll"}, {1024, "KX6_1024.dll"}};
CZqvDllRecord g_ZqvDllRecords[std::size(kZqvDllFiles)];

// The two arrays run in parallel, so the index of the width is also the index of its record. found
// is written on a match and left alone otherwise.
CZqvDllRecord* FindZqvDllRecord(uint32_t width, const CZqvDllFile** found = nullptr) {
    for (size_t i = 0; i < std::size(kZqvDllFiles); ++i) {
        if (kZqvDllFiles[i].width != width) continue;
        if (found) *found = &kZqvDllFiles[i];
        return &g_ZqvDllRecords[i];
    }
    return nullptr;
}

// The object of one width: every object of the width shares its record, so one library instance
// serves them all. The first user loads and initialises it, fixing its depth and height until
// the last one is gone.
class CZqvDllOfWidth final : public CZqvDll {
public:
    CZqvDllOfWidth(const CZqvDllFile& width, CZqvDllRecord& record, uint32_t height,
                   uint32_t bitsPerPixel)
        : m_Record(record) {
        if (record.useCount == 0) {
            // A failure leaves the constructor by its exception: the count is not touched and
            // the object goes away without running the destructor's release.
            Load(width.fileName, record);
            record.init(int(bitsPerPixel), int(height), int(width.width), "ZQV6");
        }
        // Later objects of the same width just add to the count; their height and bitsPerPixel are
        // not used.
        ++record.useCount;
    }
    ~CZqvDllOfWidth() override {
        if (--m_Record.useCount == 0) Unload(m_Record);
    }
    bool Decode(const void* payload, size_t payloadSize, void* destination) override {
        return m_Record.decodeFrame(payload, payloadSize, nullptr, destination) == 1;
    }

private:
    CZqvDllRecord& m_Record;
};

} // namespace

// Each missing function unloads the library before the throw, so a failed Load leaves an empty
// record that can be loaded again.
void CZqvDll::Load(const char* fileName, CZqvDllRecord& record) {
    record.module = LoadDLL(fileName);
    if (record.module == nullptr) ThrowError("CZqvDll::CZqvDll (): échec ::LoadDLL ()...");
    record.init = reinterpret_cast<ZqvInitProc>(GetDLLFuncPtr(record.module, "ZQVPI_Init"));
    if (record.init == nullptr) {
        Unload(record);
        ThrowError("CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_Init)...");
    }
    record.decodeFrame =
        reinterpret_cast<ZqvDecodeFrameProc>(GetDLLFuncPtr(record.module, "ZQVPI_DecodeFrame"));
    if (record.decodeFrame == nullptr) {
        Unload(record);
        ThrowError("CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_DecodeFrame)...");
    }
    // Looked up last, so that an Unload after one of the failures above finds no cleanup function
    // and does not call it on a library that was never initialised.
    record.cleanup =
        reinterpret_cast<ZqvCleanupProc>(GetDLLFuncPtr(record.module, "ZQVPI_Cleanup"));
    if (record.cleanup == nullptr) {
        Unload(record);
        ThrowError("CZqvDll::CZqvDll (): échec ::GetDLLFuncPtr (ZQVPI_Cleanup)...");
    }
}

void CZqvDll::Unload(CZqvDllRecord& record) {
    if (record.module == nullptr) return;
    // Cleanup is code inside the library, so it has to run before FreeDLL.
    if (record.cleanup) record.cleanup();
    FreeDLL(record.module);
    record.module = nullptr;
    record.init = nullptr;
    record.decodeFrame = nullptr;
    record.cleanup = nullptr;
}

CZqvDecoder::CZqvDecoder(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
    : m_BitsPerPixel(bitsPerPixel) {
    const CZqvDllFile* known = nullptr;
    CZqvDllRecord* record = FindZqvDllRecord(width, &known);
    if (record == nullptr)
        ThrowError("CZqvDll::CZqvDll (): taille décompression non supportée ()...");
    m_pDll = new CZqvDllOfWidth(*known, *record, height, bitsPerPixel);
}

CZqvDecoder::~CZqvDecoder() {
    Release();
}

bool CZqvDecoder::Decode(const void* payload, size_t payloadSize, void* destination) {
    return m_pDll != nullptr && m_pDll->Decode(payload, payloadSize, destination);
}

// Clearing the pointer lets the destructor follow an explicit Release without a second delete, and
// makes a later Decode return false.
void CZqvDecoder::Release() {
    delete m_pDll;
    m_pDll = nullptr;
}

// Returns a copy of the record as it stands now; its function pointers are good until the last
// decoder of that width goes. An unknown width gives an empty record.
CZqvDllRecord GetZqvDllRecord(uint32_t width) {
    const CZqvDllRecord* record = FindZqvDllRecord(width);
    return record ? *record : CZqvDllRecord{};
}
