#pragma once

#include <cstdint>

// The header of a WAVE sample as the sound banks read it: "RIFF", its size, "WAVEFMT " (case
// ignored), the format chunk (18 bytes read, then moved by its size less 18), chunks skipped up
// to the first "DATA" chunk. The format tag is not examined.
class CWaveSource {
public:
    virtual ~CWaveSource() = default;
    virtual bool Read(void* buffer, uint32_t count) = 0;
    // Moves from the current position; false when the position would leave the file.
    virtual bool Skip(int64_t distance) = 0;
    // Bytes from the current position to the end.
    virtual int64_t Remaining() = 0;
};

struct CWaveInfo {
    uint32_t bytes = 0;
    uint32_t claimedBytes = 0; // what the DATA chunk's size says
    int rate = 0;
    int bits = 0;
    int channels = 0;
    int formatTag = 0;
};

// False when a check fails or the file ends before a "DATA" chunk. A DATA size beyond the end
// of the file is cut to what the file holds (claimedBytes keeps the size it gave).
bool ReadWaveHeader(CWaveSource& source, CWaveInfo& info);
