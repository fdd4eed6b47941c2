// Writes a movie of our own ("write <file.zqv> [frames] [sound]": moving colour bars, with a
// stereo tone when asked), or lists a movie's frames and chunks ("dump <file.zqv>").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "media/movie_options.h"
#include "media/movie_reader.h"
#include "testing/zqv_movie_writer.h"

namespace {

// A failed open leaves the stream in its failed state, so the write does nothing and the single
// test at the end still gives 1.
int Write(const char* path, int frames, bool sound) {
    const CZqvMovie movie = BuildDemoLogoMovie(frames, sound);
    std::ofstream out(path, std::ios::binary);
    out.write(movie.file.data(), std::streamsize(movie.file.size()));
    return out ? 0 : 1;
}

int Dump(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return 1;
    }
    Tarrok::CMovieReader reader;
    const int code = reader.OpenMovieStream(file, Tarrok::CMovieOptions{});
    if (code != 0) {
        std::fprintf(stderr, "%s: refused (%d)\n", path, code);
        // The file is closed here on both the refused and the normal path, since this function
        // opened it.
        std::fclose(file);
        return 1;
    }
    const uint8_t* h = reader.Header();
    // The size fields are little-endian byte pairs: 0x40 then 0x01 gives 0x0140, or 320. The
    // "%.4s" stops after four bytes, as no terminator follows the signature.
    std::printf("%.4s %dx%d %d bits, sound byte 0x%02X, %u frames\n",
                reinterpret_cast<const char*>(h), h[8] | h[9] << 8, h[10] | h[11] << 8, h[7], h[6],
                reader.FrameCount());
    // A tag's low byte is its first letter, so 0x4241 prints as "AB".
    const int end = Tarrok::WalkMovieChunks(reader, [](uint16_t tag, const uint8_t*, size_t n) {
        std::printf("  %c%c %zu\n", char(tag), char(tag >> 8), n);
    });
    // The walk's result is only printed; the exit code is 0 whatever it is.
    std::printf("end %d after %llu bytes\n", end,
                static_cast<unsigned long long>(reader.Consumed()));
    reader.Close();
    std::fclose(file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Arguments go by position, so "sound" counts only after a frame count: "write a.zqv sound"
    // asks for atoi("sound"), 0 frames, and no tone.
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2], argc > 3 ? std::atoi(argv[3]) : 30,
                     argc > 4 && std::strcmp(argv[4], "sound") == 0);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
    std::fprintf(stderr, "usage: zqv_movie write <file.zqv> [frames] [sound] | dump <file.zqv>\n");
    return 2;
}
