/*
 * Feeds arbitrary bytes to the movie timing reader and, when they are accepted, steps a subtitle
 * cursor over the resulting entries.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CMovieSubtitle> entries;
    if (!ReadMovieTiming(std::string_view(reinterpret_cast<const char*>(data), size), entries))
        return 0;
    // Whatever reads can be followed frame by frame.
    CSubtitleCursor cursor;
    cursor.Reset(std::move(entries));
    // Frame numbers advance by 7, from 0 to 441.
    for (int frame = 0; frame < 64; ++frame) cursor.OnFrame(frame * 7);
    return 0;
}
