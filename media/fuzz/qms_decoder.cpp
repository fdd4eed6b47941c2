#include "media/adpcm.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The header as the streams read it, then the data decoded in parts of varying sizes, as the
// streams' reads split it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Adpcm_Init(kAdpcmLibraryVersion);
    if (size < sizeof(QmsHeader)) return 0;
    QmsHeader header;
    std::memcpy(&header, data, sizeof header);
    int pcmSize = 0;
    int rate = 0;
    int stereo = 0;
    if (Adpcm_GetInfo(&header, &pcmSize, &rate, &stereo) != 0) return 0;
    AdpcmStream stream;
    if (Adpcm_OpenStream(&header, &stream) != 0) return 0;
    const uint8_t* compressed = data + sizeof header;
    size_t left = size - sizeof header;
    std::vector<int16_t> out;
    size_t part = 1;
    while (left > 0 && stream.remainingFrames > 0) {
        const size_t bytes = part < left ? part : left;
        // Whole bytes: two frames each when mono (less the pending nibble), one when stereo.
        const int frames = static_cast<int>(stereo ? bytes : 2 * bytes + (stream.phase ? 1 : 0));
        out.assign(2 * static_cast<size_t>(frames) + 2, 0);
        int16_t* cursor = out.data();
        stream.data = compressed;
        int shortBy = 0;
        if (Adpcm_Decode(&cursor, &stream, frames, &shortBy) != 0) return 0;
        compressed = stream.data;
        left = size - static_cast<size_t>(compressed - data);
        part = part * 3 % 61 + 1;
    }
    return 0;
}
