#pragma once

#include <cstdint>

// QMS: 16-bit PCM coded as 4-bit IMA ADPCM behind a 32-byte header ("DRAL_QMS", "1.20", frames,
// rate, the two initial predictors, flags with bit 0 stereo). Mono bytes hold two samples, high
// nibble first; stereo bytes one frame, left in the high nibble. Functions return 0 or one of the
// codes below.

enum : int {
    kAdpcmOk = 0,
    kAdpcmWrongVersion = 1,
    kAdpcmNotInitialised = 2,
    kAdpcmPcmSizeOdd = 3,
    kAdpcmPcmSizeZero = 4,
    kAdpcmPcmSizeNull = 5,
    kAdpcmBufNull = 6,
    kAdpcmFrequencyNull = 7,
    kAdpcmSizeZero = 8,
    kAdpcmSizeNull = 9,
    kAdpcmInBufNull = 10,
    kAdpcmStereoNull = 11,
    kAdpcmStreamNull = 12,
    kAdpcmNotQms = 13,
    kAdpcmBadQmsVersion = 14,
    kAdpcmUnknownCode = 15,
    kAdpcmOutStrNull = 16,
};

constexpr int kAdpcmLibraryVersion = 180;

// The IMA ADPCM step sizes by step index, and the index change by code (without the sign bit).
extern const int16_t kAdpcmStepTable[89];
extern const int kAdpcmIndexTable[8];
constexpr int kQmsHeaderSize = 32;

struct QmsHeader {
    char magic[8];   // "DRAL_QMS"
    char version[4]; // "1.20"
    uint32_t frames;
    uint32_t rate;
    int32_t leftPredictor;
    int32_t rightPredictor;
    uint32_t flags; // bit 0 stereo
};
static_assert(sizeof(QmsHeader) == kQmsHeaderSize);

struct AdpcmStream {
    uint32_t stereo;
    // The next compressed byte; callers that read the data in parts point it at their buffer.
    const uint8_t* data;
    uint32_t phase; // 1: the low nibble of the saved byte is due next (mono)
    uint32_t rate;
    uint32_t totalFrames;
    uint32_t remainingFrames;
    int32_t leftPredictor;
    int32_t rightPredictor;
    int32_t leftIndex;
    int32_t rightIndex;
    int32_t leftStep;
    int32_t rightStep;
    uint8_t saved;
};

int Adpcm_Init(int version);
int Adpcm_GetInfo(const QmsHeader* AdpcmBuf, int* PcmSize, int* Frequency, int* fStereo);
int Adpcm_OpenStream(const QmsHeader* AdpcmBuf, AdpcmStream* StreamDatas);
// Decodes min(frames, remaining) frames at *output and moves *output past them; shortBy gets
// the frames asked for beyond the remaining ones.
int Adpcm_Decode(int16_t** output, AdpcmStream* StreamDatas, int frames, int* shortBy);
// The code's text (15's text for an unknown code).
const char* Adpcm_GetErrorText(int code);
// The codec's version text, "1.20".
const char* Adpcm_GetVersionText();
