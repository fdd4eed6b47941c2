/*
 * Decodes the fixed movie header from raw bytes and judges whether the player can show it.
 * ReadMovieHeader copies the fields without judging them, CheckMovieHeader reads through it and
 * returns the first check that fails, and SoundFramesPerSecond derives the picture rate from the
 * first sound chunk.
 */
#include "media/movie_format.h"

#include <cstring>

#include "read_bytes.h"

namespace Tarrok {

namespace {
// The low byte comes first, and the cast makes 0xFFFF read as -1, which the height check then
// refuses.
int16_t GetSigned16(const uint8_t* p) {
    return int16_t(p[0] | (p[1] << 8));
}
} // namespace

CMovieHeaderFields ReadMovieHeader(const uint8_t* header) {
    CMovieHeaderFields fields;
    std::memcpy(fields.tag, header, 4);
    fields.sound = header[6];
    fields.bitsPerPixel = header[7];
    fields.width = GetSigned16(header + 8);
    fields.height = GetSigned16(header + 10);
    fields.totalSize = Get32(header + 12);
    fields.frameCount = Get32(header + 16);
    fields.word28 = Get32(header + 28);
    return fields;
}

int CheckMovieHeader(const uint8_t* header) {
    const CMovieHeaderFields fields = ReadMovieHeader(header);
    const bool zqv6 = std::memcmp(fields.tag, "ZQV6", 4) == 0;
    const bool ubb2 = std::memcmp(fields.tag, "UBB2", 4) == 0;
    if (!zqv6 && !ubb2) return kMovieNotZqv6;
    if (fields.word28 == 0) return kMovieWord28Zero;
    // Pictures are width x height pixels in every buffer: a height nothing can hold is refused
    // with the width.
    if (fields.height <= 0 || fields.height > 1024) return kMovieBadWidth;
    if (ubb2) {
        if (fields.width != 320 && fields.width != 500 && fields.width != 640)
            return kMovieBadWidth;
        if (fields.bitsPerPixel != 8) return kMovieBadDepth;
        return kMovieOk;
    }
    if (fields.width != 512 && fields.width != 640 && fields.width != 800 && fields.width != 1024)
        return kMovieBadWidth;
    if (fields.bitsPerPixel != 15 && fields.bitsPerPixel != 16) return kMovieBadDepth;
    return kMovieOk;
}

// The rate takes the sound after the 32-byte header to span 32 pictures. At 22050 Hz mono, 23552
// bytes give 735 blocks and 44100 / 2940 = 15 pictures a second; 0 means no rate.
double SoundFramesPerSecond(int rate, int channels, uint32_t firstPayload) {
    if (firstPayload < 32) return 0;
    const uint32_t blocks = (firstPayload - 32) / 32;
    if (blocks == 0) return 0;
    return 2.0 * rate * channels / (4.0 * blocks);
}

} // namespace Tarrok
