#include "media/zqv_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/errors.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// The packets of both picture kinds. Bytes from 128 are runs (up to runLimit) and, for a delta
// picture, copies from the reference above them.
bool DecodePackets(std::span<const uint8_t> payload, const char* tag, uint32_t width,
                   uint32_t height, uint32_t bitsPerPixel, const uint16_t* reference,
                   uint16_t* destination) {
    if (payload.size() < 8 || std::memcmp(payload.data(), tag, 4) != 0 ||
        Get16(payload.data() + 4) != width || Get16(payload.data() + 6) != height)
        return false;
    const size_t count = size_t(width) * height;
    auto convert = [bitsPerPixel](uint16_t p) {
        return bitsPerPixel == 15 ? uint16_t(((p >> 1) & 0x7FE0) | (p & 0x1F)) : p;
    };
    const unsigned copyFrom = reference ? 192 : 256;
    size_t at = 8, written = 0;
    while (written < count) {
        if (at >= payload.size()) return false;
        const uint8_t n = payload[at++];
        if (n < 128) {
            const size_t literal = size_t(n) + 1;
            if (literal > count - written || payload.size() - at < literal * 2) return false;
            for (size_t k = 0; k < literal; ++k, at += 2)
                destination[written++] = convert(Get16(payload.data() + at));
        } else if (n < copyFrom) {
            const size_t run = size_t(n) - 126;
            if (run > count - written || payload.size() - at < 2) return false;
            const uint16_t value = convert(Get16(payload.data() + at));
            at += 2;
            for (size_t k = 0; k < run; ++k) destination[written++] = value;
        } else {
            const size_t copy = size_t(n) - 191;
            if (copy > count - written) return false;
            // The reference may be the destination itself (a decoder with one picture).
            std::memmove(destination + written, reference + written, copy * sizeof(uint16_t));
            written += copy;
        }
    }
    return true;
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
    const size_t count = std::min<size_t>(pixels.size(), size_t(width) * height);
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 129 && pixels[i + run] == pixels[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(126 + run));
            Put16(out, pixels[i]);
            i += run;
            continue;
        }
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
            uint32_t bitsPerPixel, uint16_t* destination) {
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
    auto same = [&](size_t i) { return i < reference.size() && reference[i] == pixels[i]; };
    size_t i = 0;
    while (i < count) {
        size_t copy = 0;
        while (i + copy < count && copy < 64 && same(i + copy)) ++copy;
        if (copy > 0) {
            out.push_back(uint8_t(191 + copy));
            i += copy;
            continue;
        }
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
            uint32_t bitsPerPixel, const uint16_t* reference, uint16_t* destination) {
    return reference != nullptr &&
           DecodePackets(payload, kTag, width, height, bitsPerPixel, reference, destination);
}

} // namespace ZqvDeltaPicture

namespace {

// The built-in library keeps what ZQVPI_Init gave it, as a loaded library would.
struct CBuiltinLibrary {
    int bitsPerPixel = 16;
    int width = 0;
    int height = 0;
};
CBuiltinLibrary* g_pInitialising = nullptr;
CBuiltinLibrary g_LastInit{16, 0, 0};

// The module-wide record of one width.
struct CWidthRecord {
    uint32_t width;
    std::unique_ptr<CBuiltinLibrary> module;
    int useCount = 0;
    int initCalls = 0;
    int cleanupCalls = 0;
};
CWidthRecord g_Records[4] = {
    {512, {}, 0, 0, 0}, {640, {}, 0, 0, 0}, {800, {}, 0, 0, 0}, {1024, {}, 0, 0, 0}};

CWidthRecord* FindRecord(uint32_t width) {
    for (CWidthRecord& record : g_Records)
        if (record.width == width) return &record;
    return nullptr;
}

class CZqvDllWidth final : public CZqvDll {
public:
    explicit CZqvDllWidth(CWidthRecord& record) : m_Record(record) {}
    ~CZqvDllWidth() override {
        if (--m_Record.useCount == 0) Unload();
    }
    bool Decode(const void* payload, size_t payloadSize, void* destination) override {
        CBuiltinLibrary* library = m_Record.module.get();
        if (library == nullptr || payload == nullptr || destination == nullptr) return false;
        return ZqvKeyPicture::Decode(std::span(static_cast<const uint8_t*>(payload), payloadSize),
                                     uint32_t(library->width), uint32_t(library->height),
                                     uint32_t(library->bitsPerPixel),
                                     static_cast<uint16_t*>(destination));
    }
    void Load(uint32_t bitsPerPixel, uint32_t height) {
        m_Record.module = std::make_unique<CBuiltinLibrary>();
        g_pInitialising = m_Record.module.get();
        ZQVPI_Init(int(bitsPerPixel), int(height), int(m_Record.width), "ZQV6");
        g_pInitialising = nullptr;
        ++m_Record.initCalls;
    }

private:
    void Unload() {
        if (!m_Record.module) return;
        ZQVPI_Cleanup();
        ++m_Record.cleanupCalls;
        m_Record.module.reset();
    }
    CWidthRecord& m_Record;
};

} // namespace

extern "C" {
int ZQVPI_Init(int bitsPerPixel, int height, int width, const void* header) {
    if (header == nullptr || width <= 0 || height <= 0) return 0;
    CBuiltinLibrary& library = g_pInitialising != nullptr ? *g_pInitialising : g_LastInit;
    library.bitsPerPixel = bitsPerPixel;
    library.height = height;
    library.width = width;
    g_LastInit = library;
    return 1;
}
int ZQVPI_DecodeFrame(const void* payload, size_t payloadSize, const void* previous,
                      void* destination) {
    // The picture size is the one initialised: a payload of another size is refused.
    if (payload == nullptr || destination == nullptr || g_LastInit.width == 0) return 0;
    const std::span bytes(static_cast<const uint8_t*>(payload), payloadSize);
    const auto width = uint32_t(g_LastInit.width), height = uint32_t(g_LastInit.height);
    const auto depth = uint32_t(g_LastInit.bitsPerPixel);
    auto* out = static_cast<uint16_t*>(destination);
    if (ZqvDeltaPicture::IsOurs(bytes))
        return ZqvDeltaPicture::Decode(bytes, width, height, depth,
                                       static_cast<const uint16_t*>(previous), out)
                   ? 1
                   : 0;
    return ZqvKeyPicture::Decode(bytes, width, height, depth, out) ? 1 : 0;
}
int ZQVPI_Cleanup() {
    return 1;
}
}

CZqvDecoder::CZqvDecoder(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
    : m_BitsPerPixel(bitsPerPixel) {
    CWidthRecord* record = FindRecord(width);
    if (record == nullptr)
        ThrowError("CZqvDll::CZqvDll (): taille décompression non supportée ()...");
    auto dll = std::make_unique<CZqvDllWidth>(*record);
    if (++record->useCount == 1) dll->Load(bitsPerPixel, height);
    m_pDll = dll.release();
}

CZqvDecoder::~CZqvDecoder() {
    Release();
}

bool CZqvDecoder::Decode(const void* payload, size_t payloadSize, void* destination) {
    return m_pDll != nullptr && m_pDll->Decode(payload, payloadSize, destination);
}

void CZqvDecoder::Release() {
    delete m_pDll;
    m_pDll = nullptr;
}

CZqvLibraryStats GetZqvLibraryStats(uint32_t width) {
    const CWidthRecord* record = FindRecord(width);
    if (record == nullptr) return {};
    return {record->useCount, record->initCalls, record->cleanupCalls};
}
