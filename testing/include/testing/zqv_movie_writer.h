#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ".zqv" movies of our own: the 64-byte header, then frames of chunks, each chunk's size 8 plus
// its payload, padded to a multiple of 4. Damaged files are made by hand-set fields.

struct CZqvMovieChunk {
    CZqvMovieChunk(std::string tagText, std::string bytes, std::optional<int8_t> pad = {})
        : tag(std::move(tagText)), payload(std::move(bytes)), padding(pad) {}
    std::string tag; // two characters: "AA"/"BB" sound, "IV"/"IX" picture, anything for tests
    std::string payload;
    std::optional<int8_t> padding; // none: 0
    int64_t sizeWord = -1;         // -1: 8 + payload length
    uint32_t storedPad = 0;        // extra bytes stored after the payload's own padding
};
struct CZqvMovieFrame {
    std::vector<CZqvMovieChunk> chunks;
    int64_t sizeWord = -1; // -1: 4 + the chunks' bytes
};
struct CZqvMovieHeader {
    std::string tag = "ZQV6";
    uint8_t sound = 0; // bit 7 stereo, bits 5 and 6 the rate in steps of 22050 Hz
    uint8_t bitsPerPixel = 16;
    int16_t width = 512;
    int16_t height = 4;
    int64_t totalSize = -1;  // -1: the file's size
    int64_t frameCount = -1; // -1: the number of picture chunks
    uint32_t word28 = 1;
};
std::string BuildZqvMovie(const CZqvMovieHeader& header, const std::vector<CZqvMovieFrame>& frames);

// A playable movie: pictures (r5g6b5, the first a key picture, the others delta pictures
// against the one before) and, optionally, 16-bit sound coded as QMS. The first sound chunk
// holds the QMS header and firstSoundFrames picture frames' worth of sound (32 as the player
// expects: it times the pictures by it); every later frame carries one frame's worth.
struct CZqvMovieContent {
    int16_t width = 512;
    int16_t height = 4;
    uint8_t bitsPerPixel = 16;
    std::vector<std::vector<uint16_t>> pictures;
    std::vector<int16_t> pcm; // interleaved when stereo; empty: no sound
    int rate = 22050;
    bool stereo = true;
    int framesPerSecond = 15;
    int firstSoundFrames = 32;
    bool soundByteWithoutChunks = false; // announce sound but write no sound chunk
    bool soundInEveryFrame = false;      // frames past the stream's end carry zero bytes
};
struct CZqvMovie {
    std::string file;
    std::vector<int16_t> sound; // what the QMS decoder gives back, frame for frame
    uint32_t firstSoundPayload = 0;
};
CZqvMovie BuildPlayableMovie(const CZqvMovieContent& content);
// The sound byte of a rate and channel count (22050, 44100 or 66150 Hz).
uint8_t MovieSoundByte(int rate, bool stereo);
// Pictures that change a little from one to the next.
std::vector<std::vector<uint16_t>> MoviePictures(int width, int height, int count, uint32_t seed);

// The demo's logo movie: 640 x 480 colour bars sliding by, with a stereo tone at 22050 Hz when
// sound is asked for.
CZqvMovie BuildDemoLogoMovie(int frames, bool sound);
// Its pictures, 640 x 480 in R5G6B5.
std::vector<std::vector<uint16_t>> DemoLogoPictures(int frames);
