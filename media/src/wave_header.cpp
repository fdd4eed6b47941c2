/*
 * Reads the header of a RIFF wave file and leaves the source at the first byte of the sample data.
 * ReadWaveHeader takes the format fields from fixed offsets, then walks the chunks until it meets
 * the data chunk; false means a failed read or skip, or a wrong identifier.
 */
#include "media/wave_header.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool SameId(const uint8_t* bytes, const char* id, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        char d = id[i];
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
        if (c != d) return false;
    }
    return true;
}

} // namespace

bool ReadWaveHeader(CWaveSource& source, CWaveInfo& info) {
    uint8_t bytes[18];
    if (!source.Read(bytes, 4) || !SameId(bytes, "RIFF", 4)) return false;
    if (!source.Skip(4)) return false;
    if (!source.Read(bytes, 8) || !SameId(bytes, "WAVEFMT ", 8)) return false;
    if (!source.Read(bytes, 4)) return false;
    const int64_t formatSize = U32(bytes);
    if (!source.Read(bytes, 18)) return false;
    info.formatTag = U16(bytes);
    info.channels = U16(bytes + 2);
    info.rate = static_cast<int>(U32(bytes + 4) & 0x7FFFFFFF);
    info.bits = U16(bytes + 14);
    // The 18 bytes read may pass the end of the format chunk: a size of 16 gives -2, so Skip must
    // also step back.
    if (!source.Skip(formatSize - 18)) return false;
    // Every pass reads 8 bytes and skips forward: the scan ends with the file.
    while (true) {
        if (!source.Read(bytes, 8)) return false;
        const uint32_t size = U32(bytes + 4);
        if (SameId(bytes, "DATA", 4)) {
            info.claimedBytes = size;
            // A header may claim more than the file holds: 1000 claimed with 600 left gives bytes
            // 600, while claimedBytes stays 1000.
            const int64_t remaining = source.Remaining();
            info.bytes =
                remaining < size ? static_cast<uint32_t>(remaining < 0 ? 0 : remaining) : size;
            return true;
        }
        if (!source.Skip(size)) return false;
    }
}
