/*
 * Builds movie files from pictures and optional sound, at two levels. BuildZqvMovie is the
 * container writer: it lays out the header, frames and chunks it is given, and lets explicit size
 * and count fields override the computed ones. BuildPlayableMovie sits above it, encoding sound
 * and pictures into chunks and spreading the sound over the frames. MoviePictures and
 * DemoLogoPictures generate picture sequences, and BuildDemoLogoMovie joins the latter with a tone
 * into a complete movie.
 */
#include "testing/zqv_movie_writer.h"

#include "media/zqv_decoder.h"
#include "testing/qms_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void Put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}
// Overwrites four bytes already in the string, so at + 3 must lie inside it.
void Set32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(value >> (8 * i));
}

} // namespace

std::string BuildZqvMovie(const CZqvMovieHeader& header,
                          const std::vector<CZqvMovieFrame>& frames) {
    // The header has a fixed 64 bytes, and fields not set below stay zero.
    std::string out(64, '\0');
    std::memcpy(out.data(), header.tag.data(), std::min<size_t>(4, header.tag.size()));
    out[6] = char(header.sound);
    out[7] = char(header.bitsPerPixel);
    out[8] = char(header.width);
    out[9] = char(header.width >> 8);
    out[10] = char(header.height);
    out[11] = char(header.height >> 8);
    Set32(out, 28, header.word28);
    uint32_t pictures = 0;
    for (const CZqvMovieFrame& frame : frames) {
        const size_t start = out.size();
        // Placeholder for the frame's size, filled in once its chunks are written.
        Put32(out, 0);
        for (const CZqvMovieChunk& chunk : frame.chunks) {
            const size_t length = chunk.payload.size();
            const size_t padded = (length + 3) & ~size_t(3);
            // By default the size covers the 8-byte chunk header and the unpadded payload. Five
            // payload bytes give 13, and three zero bytes follow them in the file.
            Put32(out, chunk.sizeWord >= 0 ? uint32_t(chunk.sizeWord) : uint32_t(8 + length));
            out.push_back(chunk.tag.size() > 0 ? chunk.tag[0] : ' ');
            out.push_back(chunk.tag.size() > 1 ? chunk.tag[1] : ' ');
            out.push_back('\0');
            // This byte is only what the chunk header claims; the padding really stored comes from
            // the length and storedPad.
            out.push_back(char(chunk.padding.value_or(0)));
            out += chunk.payload;
            out.append(padded - length + chunk.storedPad, '\0');
            // Only picture chunks count towards the frame count, so a frame holding just sound
            // adds nothing.
            if (chunk.tag == "IV" || chunk.tag == "IX") ++pictures;
        }
        // The size includes its own four bytes, because start was taken before the placeholder.
        Set32(out, start,
              frame.sizeWord >= 0 ? uint32_t(frame.sizeWord) : uint32_t(out.size() - start));
    }
    // The totals are known only now that the frames are written.
    Set32(out, 12, header.totalSize >= 0 ? uint32_t(header.totalSize) : uint32_t(out.size()));
    Set32(out, 16, header.frameCount >= 0 ? uint32_t(header.frameCount) : pictures);
    return out;
}

uint8_t MovieSoundByte(int rate, bool stereo) {
    // Bit 7 marks stereo and the rate's multiple of 22050 starts at bit 5: 22050 mono gives 0x20,
    // 44100 stereo gives 0xC0, and 11025 adds nothing.
    return uint8_t((stereo ? 0x80 : 0) | ((rate / 22050) << 5));
}

std::vector<std::vector<uint16_t>> MoviePictures(int width, int height, int count, uint32_t seed) {
    std::vector<std::vector<uint16_t>> pictures;
    std::vector<uint16_t> pixels(size_t(width) * size_t(height));
    // Sixteen neighbouring pixels share a value, which gives flat runs, and the seed makes the
    // sequence repeatable.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t((i / 16 + seed) * 0x9E37u >> 3);
    for (int n = 0; n < count; ++n) {
        // A band of each picture changes, the rest stays as the picture before.
        for (size_t i = size_t(n * 37) % pixels.size(), k = 0; k < 48 && i < pixels.size();
             ++i, ++k)
            pixels[i] = uint16_t((n + 1) * 0x0841u + k * 3 + seed);
        pictures.push_back(pixels);
    }
    return pictures;
}

CZqvMovie BuildPlayableMovie(const CZqvMovieContent& content) {
    CZqvMovie movie;
    CZqvMovieHeader header;
    header.width = content.width;
    header.height = content.height;
    header.bitsPerPixel = content.bitsPerPixel;
    const bool hasSound = !content.pcm.empty();
    // The header can announce sound even though no frame carries any.
    if (hasSound || content.soundByteWithoutChunks)
        header.sound = MovieSoundByte(content.rate, content.stereo);
    std::string adpcm;
    const int channels = content.stereo ? 2 : 1;
    if (hasSound) {
        const CQmsEncoded encoded = EncodeQms(content.pcm, content.rate, content.stereo);
        // Callers get the encoder's reconstructed samples rather than the PCM they passed in.
        movie.sound = encoded.reconstructed;
        adpcm = encoded.file.substr(32);
        // One frame's worth of ADPCM: rate / fps sample frames, one byte a stereo frame and
        // half a byte a mono one.
        const size_t perFrame =
            size_t(content.rate / content.framesPerSecond) * size_t(channels) / 2;
        const size_t first = perFrame * size_t(content.firstSoundFrames);
        std::string data = adpcm;
        // Short sound is zero-filled so that the first chunk has its full length.
        if (data.size() < first) data.resize(first, '\0');
        movie.firstSoundPayload = uint32_t(32 + first);
        // The 32 bytes that open the encoded file go back in front, as the first sound chunk
        // carries them too.
        adpcm = encoded.file.substr(0, 32) + data;
        std::vector<CZqvMovieFrame> frames;
        // Read position in adpcm, counted with those 32 bytes. The first frame takes everything
        // before it.
        size_t at = 32 + first;
        for (size_t n = 0; n < content.pictures.size(); ++n) {
            CZqvMovieFrame frame;
            if (n == 0) {
                frame.chunks.push_back({"AA", adpcm.substr(0, at)});
            } else if (at < adpcm.size()) {
                // Each later frame takes perFrame bytes, and substr shortens the last piece. Sound
                // still left after the last picture is not written.
                frame.chunks.push_back({n % 2 ? "BB" : "AA", adpcm.substr(at, perFrame)});
                at += perFrame;
            } else if (content.soundInEveryFrame) {
                // Once the sound has run out, zero-filled chunks keep sound in the remaining
                // frames.
                frame.chunks.push_back({"AA", std::string(perFrame, '\0')});
            }
            frames.push_back(std::move(frame));
        }
        for (size_t n = 0; n < content.pictures.size(); ++n) {
            const auto& picture = content.pictures[n];
            // The first picture stands alone and each later one is encoded against its
            // predecessor, so the order matters.
            const std::vector<uint8_t> bytes =
                n == 0 ? ZqvKeyPicture::Encode(uint32_t(content.width), uint32_t(content.height),
                                               picture)
                       : ZqvDeltaPicture::Encode(uint32_t(content.width), uint32_t(content.height),
                                                 picture, content.pictures[n - 1]);
            // Added after the sound loop, so a frame's sound chunk precedes its picture. Pictures
            // 2, 5, 8 and so on take the IX tag.
            frames[n].chunks.push_back(
                {n % 3 == 2 ? "IX" : "IV", std::string(bytes.begin(), bytes.end())});
        }
        movie.file = BuildZqvMovie(header, frames);
        return movie;
    }
    std::vector<CZqvMovieFrame> frames;
    for (size_t n = 0; n < content.pictures.size(); ++n) {
        const auto& picture = content.pictures[n];
        const std::vector<uint8_t> bytes =
            n == 0
                ? ZqvKeyPicture::Encode(uint32_t(content.width), uint32_t(content.height), picture)
                : ZqvDeltaPicture::Encode(uint32_t(content.width), uint32_t(content.height),
                                          picture, content.pictures[n - 1]);
        // Without sound, a frame holds a single IV chunk.
        frames.push_back({{{"IV", std::string(bytes.begin(), bytes.end())}}});
    }
    movie.file = BuildZqvMovie(header, frames);
    return movie;
}

std::vector<std::vector<uint16_t>> DemoLogoPictures(int frames) {
    std::vector<std::vector<uint16_t>> pictures;
    for (int n = 0; n < frames; ++n) {
        std::vector<uint16_t> pixels(640u * 480u);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // Bars are 80 pixels wide and move left by 8 pixels a picture, so ten pictures
                // shift them by one whole bar.
                const int bar = ((x + n * 8) / 80) % 8;
                const bool band = y >= 200 && y < 280;
                // The three bits of bar switch red, green and blue in r5g6b5: bar 3 gives 0xFFE0,
                // yellow.
                pixels[size_t(y) * 640 + size_t(x)] =
                    band ? uint16_t(0xFFFF)
                         : uint16_t(((bar & 1) ? 0xF800 : 0) | ((bar & 2) ? 0x07E0 : 0) |
                                    ((bar & 4) ? 0x001F : 0));
            }
        pictures.push_back(std::move(pixels));
    }
    return pictures;
}

CZqvMovie BuildDemoLogoMovie(int frames, bool sound) {
    CZqvMovieContent content;
    content.width = 640;
    content.height = 480;
    content.pictures = DemoLogoPictures(frames);
    if (sound) {
        // Sound as long as the pictures at 15 a second: 30 frames give 44100 samples, two seconds.
        const int samples = 22050 * frames / 15;
        for (int i = 0; i < samples; ++i) {
            const auto value = int16_t(6000 * std::sin(i * 2 * 3.14159265358979 * 440 / 22050));
            // The same value goes to left and right. Rate, stereo and frame rate stay at the
            // defaults of CZqvMovieContent, which must agree with the numbers used here.
            content.pcm.push_back(value);
            content.pcm.push_back(value);
        }
    }
    return BuildPlayableMovie(content);
}
