// Opens arbitrary bytes as a movie through the player's reader (header check, then the frame
// and chunk walk of the demultiplexer), with a small read-ahead ring.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "media/movie_options.h"
#include "media/movie_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream) return 0;
    Tarrok::CMovieOptions options;
    options.readerChunks = 4;
    options.readerChunkKB = 1;
    {
        Tarrok::CMovieReader reader;
        if (reader.OpenMovieStream(stream, options) == 0) {
            size_t total = 0;
            Tarrok::WalkMovieChunks(reader, [&](uint16_t, const uint8_t* payload, size_t length) {
                for (size_t i = 0; i < length; i += 64) total += payload[i];
            });
        }
    }
    std::fclose(stream);
    return 0;
}
