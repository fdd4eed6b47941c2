#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarrok {

// Result codes of the movie player: 0 success, negative failure.
enum : int {
    kMovieOk = 0,
    kMovieWord28Zero = -2,
    kMovieBadTag = -3,
    kMovieNotZqv6 = -4,
    kMovieNoMemory = -5,
    kMovieNoSurface = -6,
    kMovieCannotOpen = -7,
    kMovieDataEnd = -11,
    kMovieCutShort = -12, // internal: a payload cut short by the end of the file
    kMovieBadDepth = -13,
    kMovieBadWidth = -14,
    kMovieNoRing = -15,
    kMovieStopped = -16,
    kMovieNoThread = -17,
    kMovieNoEvent = -18,
    kMovieNoLibrary = -19,
    kMovieLibraryKept = -20,
    kMovieNoEntryPoint = -21,
    kMovieNothingLoaded = -22,
    kMovieDirectDraw = -23,
    kMovieNoWindow = -24,
    kMovieDirectSound = -25,
    kMovieNoSoundBuffer = -27,
    kMovieBadPriority = -28,
    kMovieSoundDecoding = -29,
    kMovieNoPictureSize = -30,
    kMovieNoInstance = -31,
    kMovieNoClass = -32,
    kMovieNoDirectDraw = -33,
    kMovieBadOffset = -34,
    kMovieNoEnvironment = -35,
    kMovieBadWindowLong = -36,
    kMovieWindowLongFailed = -37,
    kMovieNoDirectSound = -38,
    kMovieInitFailed = -46,
};

// The ".zqv" container: a 64-byte little-endian header, then frames (a size word, then chunks);
// a chunk is an 8-byte header (size, two tag characters, an unread byte, a signed padding count)
// and its payload padded to a multiple of 4.
constexpr size_t kMovieHeaderSize = 64;
constexpr uint16_t kTagSoundA = 0x4141;   // "AA"
constexpr uint16_t kTagSoundB = 0x4242;   // "BB"
constexpr uint16_t kTagPictureV = 0x5649; // "IV"
constexpr uint16_t kTagPictureX = 0x5849; // "IX"

struct CMovieHeaderFields {
    char tag[4] = {};
    uint8_t sound = 0;
    uint8_t bitsPerPixel = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint32_t totalSize = 0;
    uint32_t frameCount = 0;
    uint32_t word28 = 0;
};
CMovieHeaderFields ReadMovieHeader(const uint8_t* header);

// The header check in its order: -4 neither "ZQV6" nor "UBB2", -2 word 28 is 0, -14 width (or a
// height of 0, negative or above 1024), -13 depth. "UBB2" passes here; the player refuses it.
int CheckMovieHeader(const uint8_t* header);

// The sound byte: 0 no sound; bit 7 stereo; bits 5 and 6 the rate in steps of 22050 Hz.
inline int MovieChannels(uint8_t sound) {
    return (sound & 0x80) ? 2 : 1;
}
inline int MovieSampleRate(uint8_t sound) {
    return ((sound >> 4) & 6) * 11025;
}

// Frames a second of a movie with sound: 2 x rate x channels / (4 x floor((p - 32) / 32)) for a
// first sound payload of p bytes; 0 when the payload is too short to give one.
double SoundFramesPerSecond(int rate, int channels, uint32_t firstPayload);

// A chunk's span is its size minus the 8 header bytes; the payload is the span, less the padding
// count when the span is a multiple of 4; the file holds the span rounded up to 4.
inline uint32_t PaddedSize(uint32_t span) {
    return (span + 3) & ~3u;
}
inline uint32_t PayloadSize(uint32_t span, int8_t padding) {
    return span % 4 == 0 ? span - uint32_t(padding) : span;
}
// A chunk size below 8, or a padding count that is used and negative or above the span, is
// refused like an unknown tag.
inline bool ChunkSizeUsable(uint32_t size, int8_t padding) {
    if (size < 8) return false;
    const uint32_t span = size - 8;
    return span % 4 != 0 || (padding >= 0 && uint32_t(padding) <= span);
}
inline bool IsMovieTag(uint16_t tag) {
    return tag == kTagSoundA || tag == kTagSoundB || tag == kTagPictureV || tag == kTagPictureX;
}

} // namespace Tarrok
